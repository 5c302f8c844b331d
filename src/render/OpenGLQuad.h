// A textured rectangle compiled once into a display list: texture coordinates of a given
// extent (rectangle-texture texels) mapped onto an output rectangle, optionally upside down.
// The built-in transitions and GLSL units draw their full-frame passes with it, the renderer
// its output correction pass. Made, drawn and destroyed on the thread that has a context of
// the share group current (the display-link thread); immutable after construction.
#pragma once

#include <cstdint>

#include "render/MemObject.h"
#include "render/Geometry.h"

namespace prasket {

class OpenGLQuad : public MemObject {
public:
    // The quad's record. Nested, because the framebuffer kit's quad member has the same name
    // but fewer fields.
    struct OpenGLQuadAttributes {
        uint32_t name;        // first display-list name; 0 when none
        int32_t range;        // consecutive list names reserved; all are released with the quad
        float width;          // horizontal texture extent (texels)
        float height;         // vertical texture extent
        float aspect;         // width / height
        float inverseAspect;  // height / width
    };

    // Texture rectangle onto output rectangle, corner for corner.
    OpenGLQuad(const Rect& textureRect, const Rect& outputRect);
    // Texture extent textureSize onto 0..outputSize; flipped puts texture row 0 at the top.
    // A texture size that is not above 0 in either direction becomes 1920 x 820.
    OpenGLQuad(const Size& textureSize, const Size& outputSize, bool isFlipped);
    ~OpenGLQuad() override;

    // Calls the display list; a quad without one draws nothing.
    void draw() const;
    bool isFlipped() const { return _isFlipped; }
    // The record, or null when its block could not be allocated.
    const OpenGLQuadAttributes* attributes() const { return quad; }

private:
    bool takeRecord();
    void initQuadSize(const Size& size);
    void initAspects();
    void initQuadDisplayListWithSize(const Size& outputSize, bool isFlipped);
    void initQuadDisplayListWithRects(const Rect& textureRect, const Rect& outputRect);

    OpenGLQuadAttributes* quad = nullptr;
    bool _isFlipped = false;
};

}  // namespace prasket
