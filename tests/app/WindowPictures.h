// What a window shows on the screen, for the tests of the program's windows: its picture as the
// X server holds it, and whether the middle of a picture is one colour. Header-only.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace prasket::test {

// Whether nine tenths of the middle of the picture are close to `colour` (previews draw a border
// of the background around their picture).
inline bool mostlyColour(const QImage& picture, QColor colour)
{
    if (picture.isNull()) return false;
    int near = 0, total = 0;
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; y += 4)
        for (int x = picture.width() / 4; x < picture.width() * 3 / 4; x += 4) {
            const QColor pixel = picture.pixelColor(x, y);
            ++total;
            if (std::abs(pixel.red() - colour.red()) < 24 && std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24)
                ++near;
        }
    return total > 0 && near * 10 >= total * 9;
}

// The window's picture as the screen shows it; null without a window.
inline QImage grab(const QWindow* window)
{
    if (!window) return {};
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
}

}  // namespace prasket::test
