// The programs with which a deck's input pass draws a decoded picture straight from its planes
// (PicturePlanes), converting to RGB while it scales, so that no full-size RGB copy of the
// picture is drawn first. One program per layout, built on first use; the renderer owns them.
// Render thread with the renderer's context current.
#pragma once

#include "kit/GLSLUtils.h"
#include "render/Geometry.h"
#include "render/RenderSource.h"

namespace prasket {

class PlaneConversionPrograms {
public:
    PlaneConversionPrograms() = default;
    ~PlaneConversionPrograms();
    PlaneConversionPrograms(const PlaneConversionPrograms&) = delete;
    PlaneConversionPrograms& operator=(const PlaneConversionPrograms&) = delete;

    // Makes the layout's program current, set for that picture; false when it cannot be built
    // (the caller then draws the RGB picture instead). pixelOnPixel: the pass draws the picture
    // pixel on pixel (see pixelOnPixel), so the program that converts each pixel alone serves.
    bool use(const PicturePlanes& planes, bool pixelOnPixel = false);
    // Whether a picture of that many pixels, whose texture coordinates span `span` over the
    // rectangle `placement` of the target (in the target's pixels), lies pixel on pixel: not
    // scaled and moved by whole pixels, so every target pixel's centre falls on a picture pixel's.
    static bool pixelOnPixel(Size picture, Rect placement, Size span);
    static void done();
    // Whether the current context's GLSL has texture gathers (4.00), which the 4:2:0 programs use.
    static bool contextGathers();
    // Deletes the programs (the context they were made in is current).
    void release();

private:
    struct Program {
        GLSLAttributes attributes = {};
        GLint pictureSize = -1;
        bool tried = false;
    };
    Program _programs[2][3];  // [pixel on pixel][layout]
};

}  // namespace prasket
