/*
 * Compiles one textured rectangle into an OpenGL display list at construction and replays that
 * list on each draw. Both constructors keep the same order: take the record from the base class's
 * memory block, store the extent, compile the list, derive the aspect ratios. The later steps
 * write through the record pointer, so they are skipped when the block is missing, and draw and
 * the destructor test the pointer and the list name again.
 */
#include "render/OpenGLQuad.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "render/AlertPanelKit.h"

namespace prasket {
namespace {

// The quad size used when a caller hands in an empty texture size.
constexpr Size kFallbackQuadSize = {1920.0f, 820.0f};

// The texture coordinate comes first because glVertex2f emits the vertex with whatever coordinate
// is current.
void vertex(float s, float t, float x, float y)
{
    glTexCoord2f(s, t);
    glVertex2f(x, y);
}

}  // namespace

OpenGLQuad::OpenGLQuad(const Rect& textureRect, const Rect& outputRect)
    : MemObject(kMemoryTypeHeap, sizeof(OpenGLQuadAttributes))
{
    if (!takeRecord()) return;
    initQuadSize({outputRect.width, outputRect.height});
    initQuadDisplayListWithRects(textureRect, outputRect);
    initAspects();
}

OpenGLQuad::OpenGLQuad(const Size& textureSize, const Size& outputSize, bool isFlipped)
    : MemObject(kMemoryTypeHeap, sizeof(OpenGLQuadAttributes)), _isFlipped(isFlipped)
{
    if (!takeRecord()) return;
    // Must run before the list is compiled, which reads the stored width and height as its texture
    // extent.
    initQuadSize(textureSize);
    initQuadDisplayListWithSize(outputSize, isFlipped);
    initAspects();
}

OpenGLQuad::~OpenGLQuad()
{
    if (quad && quad->name != 0) glDeleteLists(quad->name, quad->range);
}

void OpenGLQuad::draw() const
{
    if (quad && quad->name != 0) glCallList(quad->name);
}

bool OpenGLQuad::takeRecord()
{
    if (!isPointerValid()) {
        // Not fatal: the quad exists without a display list and draws nothing.
        AlertPanelKit("OpenGL Quad", "Failure Allocating Memory For OpenGL Quad Attributes using size", false)
            .displayAlertPanel();
        return false;
    }
    quad = static_cast<OpenGLQuadAttributes*>(pointer());
    return true;
}

void OpenGLQuad::initQuadSize(const Size& size)
{
    // One bad side replaces the pair: 0 x 480 becomes 1920 x 820, so initAspects does not divide
    // by zero. NaN fails the comparison too.
    const bool usable = size.width > 0.0f && size.height > 0.0f;
    quad->width = usable ? size.width : kFallbackQuadSize.width;
    quad->height = usable ? size.height : kFallbackQuadSize.height;
}

void OpenGLQuad::initAspects()
{
    quad->aspect = quad->width / quad->height;
    quad->inverseAspect = quad->height / quad->width;
}

void OpenGLQuad::initQuadDisplayListWithSize(const Size& outputSize, bool isFlipped)
{
    const float s = quad->width, t = quad->height;
    const float w = outputSize.width, h = outputSize.height;
    quad->range = 1;
    quad->name = glGenLists(quad->range);
    if (quad->name == 0) return;
    glNewList(quad->name, GL_COMPILE);
    glBegin(GL_QUADS);
    if (isFlipped) {
        // Only y differs between the branches: texture row 0 lands at y = h here and at y = 0
        // below. This also reverses the winding, which matters if face culling is on.
        vertex(0, 0, 0, h);
        vertex(0, t, 0, 0);
        vertex(s, t, w, 0);
        vertex(s, 0, w, h);
    } else {
        vertex(0, 0, 0, 0);
        vertex(0, t, 0, h);
        vertex(s, t, w, h);
        vertex(s, 0, w, 0);
    }
    glEnd();
    glEndList();
}

void OpenGLQuad::initQuadDisplayListWithRects(const Rect& textureRect, const Rect& outputRect)
{
    // Half the texture width in names is reserved (all released with the quad); at least one,
    // so that a texture rectangle narrower than two texels still gets its quad.
    quad->range = std::max(1, static_cast<int32_t>(textureRect.width * 0.5f));
    // A texture 720 wide reserves 360 names, of which only the first gets a list.
    quad->name = glGenLists(quad->range);
    if (quad->name == 0) return;
    const float x = textureRect.x, y = textureRect.y, tw = textureRect.width, th = textureRect.height;
    const float ox = outputRect.x, oy = outputRect.y, ow = outputRect.width, oh = outputRect.height;
    glNewList(quad->name, GL_COMPILE);
    glBegin(GL_QUADS);
    vertex(x, y, ox, oy);
    vertex(x, y + th, ox, oy + oh);
    vertex(x + tw, y + th, ox + ow, oy + oh);
    vertex(x + tw, y, ox + ow, oy);
    glEnd();
    glEndList();
}

}  // namespace prasket
