// The programs with which a deck's input pass draws a decoded picture straight from its planes
// (PicturePlanes), converting to RGB while it scales, so that no full-size RGB copy of the
// picture is drawn first. One program per layout, built on first use; the renderer owns them.
// Render thread with the renderer's context current.
#pragma once

#include "render/GLSLUtils.h"
#include "render/RenderSource.h"

namespace prasket {

class PlaneConversionPrograms {
public:
    PlaneConversionPrograms() = default;
    ~PlaneConversionPrograms();
    PlaneConversionPrograms(const PlaneConversionPrograms&) = delete;
    PlaneConversionPrograms& operator=(const PlaneConversionPrograms&) = delete;

    // Makes the layout's program current, set for that picture; false when it cannot be built
    // (the caller then draws the RGB picture instead).
    bool use(const PicturePlanes& planes);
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
    Program _programs[3];
};

}  // namespace prasket
