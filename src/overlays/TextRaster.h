// Lays out the overlay text with Qt (no wrapping: lines break only at the text's own newlines)
// and rasterises it into premultiplied RGBA pixels, first row at the top, as the overlay texture
// takes them. The font's point size follows the output: width x 0.25 x height setting points,
// drawn at 72 dots per inch so that a point is a pixel. Text larger than the maximum texture
// size is drawn smaller; the caller scales it back up when it draws.
//
// Runs on the render thread; needs a QGuiApplication for the font database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prasket {

struct TextRasterRequest {
    std::string text;
    std::string font;  // a family, or a family and style; unknown names fall back to the default font
    double outputWidth = 320.0;
    double height = 0.4;  // the height setting
    double red = 1.0, green = 1.0, blue = 1.0;
    int maxTextureSize = 0;  // 0 or below: no limit
};

struct RasterisedText {
    int width = 0, height = 0;                 // 0 when there was nothing to draw
    std::vector<uint8_t> pixels;               // RGBA premultiplied, width x 4 bytes per row, top row first
    double fontRenderScale = 1.0;              // the scale the text was drawn at
    double usedWidth = 0.0, usedHeight = 0.0;  // of the layout at that scale, italic widening included
};

// The point size for a scale.
double overlayFontPointSize(double outputWidth, double height, double scale);
RasterisedText rasteriseOverlayText(const TextRasterRequest& request);

}  // namespace prasket
