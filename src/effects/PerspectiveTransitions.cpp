/*
 * Turns the decks' pictures in 3D, either as one flipping square or as two neighbouring faces of a
 * cube. Both transitions set up the projection, clear if the pictures will not fill the frame,
 * draw squares under a rotation and then restore the matrices. beginPerspective and endPerspective
 * must be paired, because each push on the two matrix stacks is undone only there.
 */
#include "effects/PerspectiveTransitions.h"

#include <epoxy/gl.h>

#include <cmath>
#include <numbers>

#include "effects/TexturedQuad.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace {

constexpr double kNear = 0.01;
constexpr double kFar = 60.0;

void clearColourAndDepth()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void PerspectiveTransition::beginPerspective(float value1)
{
    // Maps value1 0 to 40 degrees and 1 to 120 degrees.
    const double fieldOfView = (double(value1) * 80.0 + 40.0) * std::numbers::pi / 180.0;
    const double halfTangent = std::tan(fieldOfView / 2.0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double top = kNear * halfTangent;
    glFrustum(-top, top, -top, top, kNear, kFar);  // aspect 1: the square fills the frame however wide
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // At this distance the square from -1 to 1 exactly fills the view, whatever the angle. For 120
    // degrees the half tangent is about 1.73, so the square stands about 0.58 away. The modelview
    // matrix stays current for the callers' rotations.
    glTranslated(0.0, 0.0, -1.0 / halfTangent);
}

void PerspectiveTransition::endPerspective()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void PerspectiveTransition::drawSquare(const TextureInfo* texture)
{
    // A missing picture draws nothing; both callers have cleared the frame in that case.
    if (!present(texture)) return;
    const BoundTexture bound(texture);
    drawTexturedQuad(wholeTexture(), {-1.0, -1.0, 2.0, 2.0});
}

void FlipTransition::renderTransitionIntoRect(const PluginRect*, const TextureInfo* textureInfo1,
                                              const TextureInfo* textureInfo2,
                                              RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes) return;
    const float mix = transitionAttributes->mix;
    // The first half turns A away from flat to edge-on, the second turns B from edge-on to flat.
    const bool second = mix >= 0.5f;
    const TextureInfo* texture = second ? textureInfo2 : textureInfo1;
    // A curve value of 1 means flat and 0 edge-on. The sign changes at the half, where the square
    // is edge-on, so B carries on turning the same way: A goes from 0 to 90 degrees, B from -90 to
    // 0.
    const float angle =
        second ? -90.0f * (1.0f - TransitionCurveValue(mix, 4)) : 90.0f * (1.0f - TransitionCurveValue(mix, 2));
    glDisable(GL_BLEND);
    beginPerspective(transitionAttributes->value1);
    // A flat square with a picture covers the frame, so only then can the clear be skipped.
    if (angle != 0.0f || !present(texture)) clearColourAndDepth();
    if (vertical)
        glRotatef(angle, 1.0f, 0.0f, 0.0f);
    else
        glRotatef(angle, 0.0f, 1.0f, 0.0f);
    drawSquare(texture);
    endPerspective();
}

void CubeHorizontalTransition::renderFace(const TextureInfo* texture, float angle)
{
    // A face of a cube of side 2 whose centre lies one unit behind the picture plane.
    glPushMatrix();
    // The calls act on the vertices in reverse: the square moves forward to the cube's face, turns
    // about the centre, then moves back. At angle 0 the shifts cancel and the face fills the
    // frame.
    glTranslatef(0.0f, 0.0f, -1.0f);
    glRotatef(angle, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, 1.0f);
    drawSquare(texture);
    glPopMatrix();
}

void CubeHorizontalTransition::renderTransitionIntoRect(const PluginRect*, const TextureInfo* textureInfo1,
                                                        const TextureInfo* textureInfo2,
                                                        RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes) return;
    const float share1 = TransitionCurveValue(transitionAttributes->mix, 0);
    const float angle1 = (1.0f - share1) * -90.0f;
    // The faces stay 90 degrees apart: share1 0.75 puts A at -22.5 and B at 67.5 degrees.
    const float angle2 = 90.0f + angle1;
    const bool showsFirst = share1 > 0.0f, showsSecond = share1 < 1.0f;
    glDisable(GL_BLEND);
    beginPerspective(transitionAttributes->value1);
    if (angle1 != 0.0f || (showsFirst && !present(textureInfo1)) || (showsSecond && !present(textureInfo2)))
        clearColourAndDepth();
    glDepthMask(GL_TRUE);
    // The farther face first, so that the nearer one covers it without a depth buffer.
    if (share1 > 0.5f) {
        if (showsSecond) renderFace(textureInfo2, angle2);
        renderFace(textureInfo1, angle1);
    } else {
        if (showsFirst) renderFace(textureInfo1, angle1);
        renderFace(textureInfo2, angle2);
    }
    endPerspective();
}

}  // namespace prasket
