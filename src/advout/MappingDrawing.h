// The drawing of the advanced output: the output picture warped onto the four corners of a
// projection mapping, for the final output (into the renderer's view) and for the editor's
// preview (into the editor's own GL surface). Both compute the homography on every call, so a
// corner edit shows on the next frame, and draw the picture as one textured quad with the
// homography in the model-view matrix. A twisted or concave quad is not drawn: it shows as two
// dark-red triangles with a red outline. The area of the output around the quad is black, and
// the surface outside that area dark grey.
//
// Display-link thread, with the target's context current and the display lock held. Every GL
// state and matrix that the drawing changes is put back before it returns, so the renderer's
// later stages find theirs.
#pragma once

#include <epoxy/gl.h>

#include <optional>

#include "advout/ProjectionMapping.h"
#include "render/Geometry.h"

namespace prasket {

class OpenGLFBOKit;
class OutputColorFilter;

// The picture to warp: a rectangle texture and its size in texels.
struct MappingPicture {
    GLenum target = GL_TEXTURE_RECTANGLE;
    GLuint name = 0;
    Size quadSize;
    static MappingPicture of(const OpenGLFBOKit& fbo);
};

struct MappingDrawOptions {
    // The GL viewport to set (whole pixels, truncated); none keeps the caller's.
    std::optional<Rect> viewport;
    // The editor without a warper and a refused quad draw no picture.
    bool drawPicture = true;
    bool flipHorizontal = false;
    bool flipVertical = false;
    OutputColorFilter* filter = nullptr;  // around the picture's quad when given
};

// Projection and model-view for the mapping rectangle 0..w x 0..h: a 10-degree perspective
// camera whose view of the plane z = 0 is exactly that rectangle, so that the homogeneous
// coordinate of the homography is divided out with perspective-correct texturing.
void setupMappingView(const std::optional<Rect>& viewport, Size mappingSize);

// Draws `picture` through `mapping` (nothing at all without a picture; only the grey clear
// without a mapping).
void drawProjectionMapping(const MappingPicture* picture, const ProjectionMapping* mapping,
                           const MappingDrawOptions& options);

// The editor's preview: the view's pixel bounds (origin 0, 0), the mapping's aspect fitted at full
// width, the picture drawn only when `withWarper` is set.
void renderEditorMapping(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping, Size viewPixels, bool withWarper);
// The final output: the caller's viewport, mirrored as asked, through `filter` when given.
void renderOutputMapping(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping, bool flipHorizontal,
                         bool flipVertical, OutputColorFilter* filter);

}  // namespace prasket
