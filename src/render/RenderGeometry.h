// Plain sizes and rectangles in pixels (or texels) that the GL toolkit passes around: single
// precision, as GL takes them. Values, no behaviour; any thread.
#pragma once

namespace prasket {

struct RenderSize {
    float width = 0.0f;
    float height = 0.0f;
};

struct RenderPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct RenderRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

}  // namespace prasket
