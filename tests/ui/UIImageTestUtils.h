// Drawing into a QImage at 1x for the interface kit's picture tests, and pixel checks with a
// tolerance of 2/255 per channel.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <functional>
#include <string>

#include "ui/ViewPainter.h"

namespace prasket::test {

// An image of `size` filled with `background`, drawn by `draw` in view coordinates.
inline QImage drawView(QSize size, bool flipped, const std::function<void(ViewPainter&)>& draw,
                       QColor background = Qt::black)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    {
        ViewPainter view(painter, QSizeF(size), flipped);
        draw(view);
    }
    painter.end();
    return image;
}

inline ::testing::AssertionResult pixelIs(const QImage& image, int x, int y, QColor expected, int tolerance = 2)
{
    const QColor actual = image.pixelColor(x, y);
    const int dr = std::abs(actual.red() - expected.red());
    const int dg = std::abs(actual.green() - expected.green());
    const int db = std::abs(actual.blue() - expected.blue());
    const int da = std::abs(actual.alpha() - expected.alpha());
    if (dr <= tolerance && dg <= tolerance && db <= tolerance && da <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

inline QColor greyByte(double white)
{
    return QColor::fromRgbF(white, white, white);
}

}  // namespace prasket::test
