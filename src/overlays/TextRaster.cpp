#include "overlays/TextRaster.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <cstring>
#include <memory>

#include "kit/ConsoleLog.h"
#include "overlays/OverlayFonts.h"

namespace prasket {

namespace {

struct Layout {
    std::unique_ptr<QTextLayout> layout;
    double factor = 1.0;  // from the laid-out pixel size to the asked-for size
    double width = 0.0, height = 0.0;
};

// Font engines round sizes to whole pixels, which would make text shrunk to fit come out at the
// wrong size when scaled back; so the text is laid out at the next whole pixel size and drawn
// scaled by the remaining factor, which keeps every size exactly in proportion.
Layout layOut(const TextRasterRequest& request, double scale)
{
    QFont font = overlayFont(request.font);
    // At 72 dots per inch a point is a pixel.
    const double pixels = double(float(overlayFontPointSize(request.outputWidth, request.height, scale)));
    const int wholePixels = std::max(1, int(std::ceil(pixels)));
    font.setPixelSize(wholePixels);
    font.setHintingPreference(QFont::PreferNoHinting);

    Layout result;
    result.factor = pixels > 0.0 ? pixels / wholePixels : 0.0;
    QString text = QString::fromStdString(request.text);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    result.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    result.layout->setTextOption(option);
    result.layout->beginLayout();
    double y = 0.0;
    QRectF used;
    for (QTextLine line = result.layout->createLine(); line.isValid(); line = result.layout->createLine()) {
        line.setLineWidth(1e7);
        line.setPosition({0.0, y});
        y += line.height();
        used = used.united(QRectF(0.0, line.y(), line.naturalTextWidth(), line.height()));
    }
    result.layout->endLayout();
    const double angle = double(float(overlayFontItalicAngle(font)));
    result.height = used.height() * result.factor;
    // A font leaning right has a negative angle and widens the rect.
    result.width = used.width() * result.factor - result.height * std::tan(angle * double(float(M_PI)) / 180.0);
    return result;
}

}  // namespace

double overlayFontPointSize(double outputWidth, double height, double scale)
{
    return outputWidth * 0.25 * height * scale;
}

RasterisedText rasteriseOverlayText(const TextRasterRequest& request)
{
    RasterisedText result;
    if (request.text.empty()) return result;

    Layout layout = layOut(request, 1.0);
    // Tall text is held to the limit as well as wide text: a texture beyond it cannot be made.
    // Glyphs do not shrink exactly in proportion at small sizes, so the fit is checked again.
    const int limit = request.maxTextureSize;
    for (int attempt = 0; limit > 0 && attempt < 8; ++attempt) {
        const double largest = std::max(layout.width, layout.height);
        if (std::floor(largest) + 1 <= limit) break;
        result.fontRenderScale *= limit / (largest + 32.0);
        layout = layOut(request, result.fontRenderScale);
        ConsoleLog("The String IS TOO BIG %f", result.fontRenderScale);
    }
    if (limit > 0 && std::floor(std::max(layout.width, layout.height)) + 1 > limit) return result;
    result.usedWidth = layout.width;
    result.usedHeight = layout.height;
    result.width = int(std::floor(layout.width)) + 1;
    result.height = int(std::floor(layout.height)) + 1;

    QImage image(result.width, result.height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(layout.factor, layout.factor);
        painter.setPen(QColor::fromRgbF(float(request.red), float(request.green), float(request.blue), 1.0f));
        layout.layout->draw(&painter, {0.0, 0.0});
    }
    result.pixels.resize(size_t(result.width) * size_t(result.height) * 4);
    for (int row = 0; row < result.height; ++row)
        std::memcpy(result.pixels.data() + size_t(row) * size_t(result.width) * 4, image.constScanLine(row),
                    size_t(result.width) * 4);
    return result;
}

}  // namespace prasket
