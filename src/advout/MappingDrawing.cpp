/*
 * Draws a mapping in painter's order: grey clear, black output rectangle, then either the warped
 * picture or the red shape of a refused quad. The editor and output entry points only turn their
 * arguments into MappingDrawOptions and share drawProjectionMapping, which saves the GL state,
 * sets the camera, has the corners classified and restores the state at its single late exit.
 * Vertices are given in mapping pixels throughout, so the camera from setupMappingView must be in
 * place before anything but the clear is drawn.
 */
#include "advout/MappingDrawing.h"

#include <cmath>
#include <numbers>

#include "advout/MappingGeometry.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLRendererStages.h"
#include "render/OpenGLViewBase.h"

namespace prasket {

namespace {

constexpr float kRefusedFill[4] = {0.25f, 0.0f, 0.0f, 1.0f};
constexpr float kRefusedOutline[4] = {0.75f, 0.0f, 0.0f, 1.0f};

// Vertices must come as bottom-left, top-left, top-right, bottom-right to match the texture
// coordinates. These run to the full width and height instead of 1 because rectangle textures are
// addressed in texels.
void drawTexturedQuadCorners(const Quad& vertices, Size texture)
{
    const float tw = float(texture.width), th = float(texture.height);
    const float coordinates[4][2] = {{0.0f, 0.0f}, {0.0f, th}, {tw, th}, {tw, 0.0f}};
    glBegin(GL_QUADS);
    for (unsigned index = 0; index < 4; ++index) {
        glTexCoord2f(coordinates[index][0], coordinates[index][1]);
        glVertex3d(vertices[index].x, vertices[index].y, 0.0);
    }
    glEnd();
}

void drawFilledTriangle(PlanePoint a, PlanePoint b, PlanePoint c)
{
    glBegin(GL_TRIANGLES);
    glVertex3d(a.x, a.y, 0.0);
    glVertex3d(b.x, b.y, 0.0);
    glVertex3d(c.x, c.y, 0.0);
    glEnd();
}

void drawQuadOutline(const Quad& corners)
{
    glBegin(GL_LINE_STRIP);
    for (const PlanePoint& corner : corners)
        glVertex3d(corner.x, corner.y, 0.0);
    glVertex3d(corners[0].x, corners[0].y, 0.0);
    glEnd();
}

// The program's default GL state, and what else the drawing relies on whatever the caller left;
// then the surface cleared to dark grey.
void setDrawingState()
{
    OpenGLViewBase::prepareOpenGLDefaultStates();
    glDisable(GL_BLEND);
    // glClear ignores the viewport but obeys the scissor box, so a scissor left on by the caller
    // would keep part of the surface from turning grey.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Also reached for a quad that classifies as convex but has no homography. refusedQuadTriangles
// gives nothing for that one, so just the outline appears.
void drawRefusedQuad(const Quad& corners)
{
    glColor4fv(kRefusedFill);
    if (const auto triangles = refusedQuadTriangles(corners)) {
        drawFilledTriangle((*triangles)[0], (*triangles)[1], (*triangles)[2]);
        drawFilledTriangle((*triangles)[3], (*triangles)[4], (*triangles)[5]);
    }
    glColor4fv(kRefusedOutline);
    drawQuadOutline(corners);
}

void drawWarpedPicture(const MappingPicture& picture, const Homography& homography, Size mappingSize,
                       const MappingDrawOptions& options)
{
    const double w = mappingSize.width, h = mappingSize.height;
    // Mirroring swaps the rectangle's vertices while the texture coordinates stay. With w = 1920
    // and flipHorizontal, texel column 0 is placed at x = 1920. This happens before the
    // homography, so the picture is mirrored inside the same four corners.
    const double left = options.flipHorizontal ? w : 0.0, right = options.flipHorizontal ? 0.0 : w;
    const double bottom = options.flipVertical ? h : 0.0, top = options.flipVertical ? 0.0 : h;
    const Quad rectangle{PlanePoint{left, bottom}, PlanePoint{left, top}, PlanePoint{right, top},
                         PlanePoint{right, bottom}};
    const std::array<float, 16> matrix = glMatrixFromHomography(homography);
    glPushMatrix();
    glMultMatrixf(matrix.data());
    glEnable(picture.target);
    glBindTexture(picture.target, picture.name);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The filter is on for this one quad, so the black area and the red shapes never pass through
    // it.
    if (options.filter) options.filter->enable();
    drawTexturedQuadCorners(rectangle, picture.quadSize);
    if (options.filter) options.filter->disable();
    glBindTexture(picture.target, 0);
    glPopMatrix();
}

}  // namespace

MappingPicture MappingPicture::of(const OpenGLFBOKit& fbo)
{
    return {fbo.textureTarget(), fbo.textureName(), fbo.quadSize()};
}

void setupMappingView(const std::optional<Rect>& viewport, Size mappingSize)
{
    if (viewport)
        glViewport(GLint(viewport->x), GLint(viewport->y), GLsizei(viewport->width), GLsizei(viewport->height));
    const double w = mappingSize.width, h = mappingSize.height;
    // Half of 10 degrees, in radians. At distance d the half height seen is d * tan(5 degrees) =
    // h/2: for 1920 x 1080, d is about 6172, the near plane lies at about 617, and top = 54 and
    // right = 96 there, a tenth of 540 and 960.
    const double halfAngle = std::numbers::pi * 10.0 / 360.0;
    const double d = (h / 2.0) / std::tan(halfAngle);
    const double nearPlane = d / 10.0, farPlane = 10.0 * d;
    const double top = nearPlane * std::tan(halfAngle), right = top * (h != 0.0 ? w / h : 1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-right, right, -top, top, nearPlane, farPlane);
    // The eye at (w/2, h/2, d) looking down -z with y up.
    glTranslated(-w / 2.0, -h / 2.0, -d);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void drawProjectionMapping(const MappingPicture* picture, const ProjectionMapping* mapping,
                           const MappingDrawOptions& options)
{
    if (picture == nullptr) return;
    // The attribute stack holds neither the matrices nor the current program, so those are saved
    // separately. It is pushed before the first glMatrixMode so that the caller's matrix mode is
    // saved too.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const GLint program = [] {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        return current;
    }();
    glUseProgram(0);

    setDrawingState();
    const MappingDimensions dimensions = mapping ? mapping->dimensions() : MappingDimensions{};
    const Size size{dimensions.width, dimensions.height};
    if (mapping && size.width > 0.0 && size.height > 0.0) {
        setupMappingView(options.viewport, size);
        const Quad corners = mappingPixelCorners(*mapping);
        // A depth clear obeys the depth mask, so it has to come before glDepthMask(GL_FALSE).
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE);
        glDepthMask(GL_FALSE);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        drawTexturedQuadCorners({PlanePoint{0.0, 0.0}, PlanePoint{0.0, size.height},
                                 PlanePoint{size.width, size.height}, PlanePoint{size.width, 0.0}},
                                picture->quadSize);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // The shape is tested even when no picture is wanted, so the editor without a warper still
        // shows a refused quad in red, while a convex one leaves the black area empty.
        if (classifyQuad(corners) != QuadShape::Convex) {
            drawRefusedQuad(corners);
        } else if (options.drawPicture) {
            // Three corners on one line have no homography: shown like a refused quad.
            if (const auto homography = outputHomography(*mapping))
                drawWarpedPicture(*picture, *homography, size, options);
            else
                drawRefusedQuad(corners);
        }
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    glUseProgram(GLuint(program));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Popped last, because the matrix pops above change the matrix mode that this puts back.
    glPopAttrib();
}

// A 1920 x 1080 mapping in an 800 x 600 view gets the viewport (0, 75, 800, 450). A portrait
// mapping gets a negative y and is cut off at top and bottom.
void renderEditorMapping(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping, Size viewPixels, bool withWarper)
{
    if (fbo == nullptr) return;
    const MappingPicture picture = MappingPicture::of(*fbo);
    MappingDrawOptions options;
    const MappingDimensions dimensions = mapping.dimensions();
    options.viewport = scaledViewportRect(Rect{0.0, 0.0, viewPixels.width, viewPixels.height},
                                          Size{dimensions.width, dimensions.height});
    options.drawPicture = withWarper;
    drawProjectionMapping(&picture, &mapping, options);
}

void renderOutputMapping(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping, bool flipHorizontal,
                         bool flipVertical, OutputColorFilter* filter)
{
    if (fbo == nullptr) return;
    const MappingPicture picture = MappingPicture::of(*fbo);
    MappingDrawOptions options;
    options.flipHorizontal = flipHorizontal;
    options.flipVertical = flipVertical;
    options.filter = filter;
    drawProjectionMapping(&picture, &mapping, options);
}

}  // namespace prasket
