/*
 * Works out progress and rectangles for transitions, guards GL state by scope and draws textured
 * quads. Each guard reads state in its constructor and writes it back in its destructor, so nested
 * guards must end in reverse order, as scopes do. The quad helpers take texture indexes of the
 * render data and release each texture they bind.
 */
#include "kit/TransitionKit.h"

#include <algorithm>
#include <cmath>

namespace prasket::bundle {

HeldProgress holdChannelRule(const PluginRenderData& data)
{
    const float mix = float(data.mix());
    // A mix of 0.25 gives {0, 1, 0.25} here and {1, 0, 0.75} below, where p grows as the mix
    // falls.
    if (data.holdChannel() == 0) return {0, 1, mix};
    return {1, 0, 1.0f - mix};
}

double unitParameter(const PluginRenderData& data, uint32_t index)
{
    return std::clamp(data.parameter(index), 0.0, 1.0);
}

void pushSquareView(float fieldOfViewDegrees)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    perspectiveOnPlane(fieldOfViewDegrees, 0.01, 60.0);
}

BlendingOn::BlendingOn() : _wasOn(glIsEnabled(GL_BLEND))
{
    if (!_wasOn) glEnable(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &_source);
    glGetIntegerv(GL_BLEND_DST_RGB, &_destination);
}

BlendingOn::~BlendingOn()
{
    glBlendFunc(GLenum(_source), GLenum(_destination));
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (!_wasOn) glDisable(GL_BLEND);
}

DepthWrites::DepthWrites(bool on)
{
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_was);
    if (bool(_was) != on) glDepthMask(on ? GL_TRUE : GL_FALSE);
}

DepthWrites::~DepthWrites()
{
    glDepthMask(_was);
}

BackFacesCulled::BackFacesCulled() : _wasOn(glIsEnabled(GL_CULL_FACE))
{
    if (!_wasOn) glEnable(GL_CULL_FACE);
    // Code inside the scope must leave the cull mode alone: the destructor writes it back only
    // when this saved mode was not GL_BACK.
    glGetIntegerv(GL_CULL_FACE_MODE, &_mode);
    if (_mode != GL_BACK) glCullFace(GL_BACK);
}

BackFacesCulled::~BackFacesCulled()
{
    if (_mode != GL_BACK) glCullFace(GLenum(_mode));
    if (!_wasOn) glDisable(GL_CULL_FACE);
}

ReflectionState::ReflectionState() : _blendWasOn(glIsEnabled(GL_BLEND))
{
    if (!_blendWasOn) glEnable(GL_BLEND);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The environment mode belongs to the active texture unit, so the same unit must be selected
    // when the destructor runs.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &_envMode);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

ReflectionState::~ReflectionState()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, _envMode);
    if (!_blendWasOn) glDisable(GL_BLEND);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
}

PluginRect convertRectFromTo(const PluginRect& r, const PluginRect& from, const PluginRect& to)
{
    // From x 0, width 4 to x -1, width 2, an r.x of 1 becomes 1 * 2 / 4 - 1 = -0.5. The sides of
    // `from` are divisors and must not be zero.
    return {(r.x - from.x) * to.width / from.width + to.x, (r.y - from.y) * to.height / from.height + to.y,
            r.width * to.width / from.width, r.height * to.height / from.height};
}

PluginRect wallCell(uint32_t cell, const PluginRect& r)
{
    // Cell 5 gives column 2 and row 2 - 1 = 1, the right end of the middle row. The subtraction is
    // unsigned and would wrap from cell 9 on.
    const float column = float(cell % 3), rowFromBottom = float(2 - cell / 3);
    return {r.x + column * r.width / 3, r.y + rowFromBottom * r.height / 3, r.width / 3, r.height / 3};
}

void renderPivoted(PluginRenderData& data, uint32_t texture, const PluginRect& textureRect,
                   const PluginRect& vertexRect, Point3 pivot, Point3 axis, float angle, Point3 placed)
{
    glPushMatrix();
    data.bindTexture(texture);
    // GL applies the last transform first: the pivot goes to the origin, the quad turns there,
    // then it moves to `placed`.
    glTranslatef(placed.x, placed.y, placed.z);
    glRotatef(angle, axis.x, axis.y, axis.z);
    glTranslatef(-pivot.x, -pivot.y, -pivot.z);
    glFrontQuad(textureRect, vertexRect);
    data.unbindTexture(texture);
    glPopMatrix();
}

void renderTurnedStrip(PluginRenderData& data, uint32_t texture, float angle, const PluginRect& textureRect,
                       const PluginRect& vertexRect)
{
    const Point3 centre{float(double(vertexRect.x) + double(vertexRect.width) / 2.0), 0.0f, 0.0f};
    renderPivoted(data, texture, textureRect, vertexRect, centre, {0.0f, 1.0f, 0.0f}, angle, centre);
}

bool drawRestingDeck(PluginRenderData& data)
{
    const float mix = float(data.mix());
    // The exact comparison comes after rounding to float, so a mix of 1 - 1e-9 already counts as
    // 1.
    if (mix != 0.0f && mix != 1.0f) return false;
    data.helperRenderTextureTarget(mix == 0.0f ? 0 : 1);
    return true;
}

void renderMirrorBelow(PluginRenderData& data, uint32_t texture, const PluginRect& t)
{
    data.bindTexture(texture);
    glBegin(GL_QUADS);
    // These colours scale the picture only under GL_MODULATE, which ReflectionState sets.
    glColor4f(0.8f, 0.8f, 0.8f, 0.8f);
    glTexCoord2f(t.x + t.width, t.y);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(t.x, t.y);
    glVertex2f(-1.0f, -1.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    glTexCoord2f(t.x, t.y + t.height);
    glVertex2f(-1.0f, -3.0f);
    glTexCoord2f(t.x + t.width, t.y + t.height);
    glVertex2f(1.0f, -3.0f);
    glEnd();
    data.unbindTexture(texture);
}

void drawTwoUnitQuad(PluginRenderData& data, uint32_t unit0Texture, uint32_t unit1Texture, const PluginRect& r)
{
    glActiveTexture(GL_TEXTURE0);
    data.bindTexture(unit0Texture);
    glActiveTexture(GL_TEXTURE1);
    data.bindTexture(unit1Texture);
    glQuad(r, r);
    // Unit 1 is still selected here, so its texture is released before the switch back to unit 0.
    data.unbindTexture(unit1Texture);
    glActiveTexture(GL_TEXTURE0);
    data.unbindTexture(unit0Texture);
}

}  // namespace prasket::bundle
