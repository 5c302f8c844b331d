// The three interface themes as a table for tests that draw a window in each, and the measure of
// how far a drawn area stands out from its ground. Header-only: for test programs that link the
// interface kit (main thread).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"

namespace prasket::test {

struct ThemeCase {
    const char* name;
    std::function<std::shared_ptr<UITheme>()> make;
};

inline const ThemeCase kThemes[] = {{"dark", [] { return std::make_shared<UIRetroDarkTheme>(); }},
                                    {"light", [] { return std::make_shared<UIRetroLightTheme>(); }},
                                    {"flat", [] { return std::make_shared<UIPrasket12Theme>(); }}};

inline double lightnessDistance(const QColor& a, const QColor& b)
{
    return std::abs(double(a.lightnessF()) - double(b.lightnessF()));
}

// How far the pixel of `area` that differs most from `ground` lies from it, in lightness (0..1).
inline double furthestFrom(const QImage& picture, const QRect& area, const QColor& ground)
{
    double furthest = 0.0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            furthest = std::max(furthest, lightnessDistance(picture.pixelColor(x, y), ground));
    return furthest;
}

}  // namespace prasket::test
