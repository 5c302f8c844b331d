// Plain sizes and rectangles of the render engine, in pixels (or texels). Values are kept as
// given; operations that need whole pixels truncate them themselves.
#pragma once

namespace prasket {

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

}  // namespace prasket
