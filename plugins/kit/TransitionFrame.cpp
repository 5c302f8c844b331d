#include "kit/TransitionFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace prasket::bundle {

bool TransitionUnit::respondsToQuery(uint32_t code)
{
    return bundle::respondsToQuery(_view == View::Host ? kFlatTransitionQueries : kDepthTransitionQueries, code);
}

PluginObject TransitionUnit::queryObject(uint32_t code)
{
    return bundle::queryObject(_view == View::Host ? kFlatTransitionQueries : kDepthTransitionQueries, code);
}

std::optional<float> beatOf(PluginRenderData* renderData)
{
    const PluginObject beat = renderData->extendedQuery(
        PluginObject::number(kExtendedQueryBeat), PluginObject::number(renderData->channelForSlot(renderData->slot())));
    if (!beat.isNumber()) return std::nullopt;
    return float(beat.numberValue());
}

void drawTexture(PluginRenderData* renderData, uint32_t index, const PluginRect& t, const PluginRect& v)
{
    renderData->bindTexture(index);
    glQuad(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
    renderData->unbindTexture(index);
}

void bindLinearClamped(GLenum target, GLuint texture)
{
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

SavedBlendState::SavedBlendState()
{
    _blend = glIsEnabled(GL_BLEND);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_depthWrites);
    glGetIntegerv(GL_BLEND_SRC, &_source);
    glGetIntegerv(GL_BLEND_DST, &_destination);
}

SavedBlendState::~SavedBlendState()
{
    glBlendFunc(GLenum(_source), GLenum(_destination));
    glBlendColor(1, 1, 1, 1);
    glDepthMask(_depthWrites);
    if (_blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void CutDetector::reset()
{
    _prevHoldChannel = _prevCutChannel = _lastQueueChannel = -1;
}

int CutDetector::detectHoldChange(uint32_t holdChannel, uint32_t cutChannel)
{
    const int32_t hold = int32_t(holdChannel), cut = int32_t(cutChannel);
    if (_prevCutChannel == -1) {
        _prevHoldChannel = hold;
        _prevCutChannel = cut;
    }
    const int captured = hold != _prevHoldChannel ? (_prevHoldChannel == 0 ? 0 : 1) : -1;
    _prevHoldChannel = hold;
    _prevCutChannel = cut;
    return captured;
}

int CutDetector::detect(uint32_t holdChannel, uint32_t cutChannel)
{
    const int32_t hold = int32_t(holdChannel), cut = int32_t(cutChannel);
    if (_prevCutChannel == -1) {
        _prevHoldChannel = hold;
        _prevCutChannel = cut;
    }
    int captured = -1;
    if (hold != _prevHoldChannel)
        captured = _prevHoldChannel == 0 ? 0 : 1;
    else if (cut != _prevCutChannel)
        captured = _prevCutChannel == 0 ? 0 : 1;
    _prevHoldChannel = hold;
    _prevCutChannel = cut;
    if (captured == -1) return -1;
    if (captured == _lastQueueChannel) return -1;
    _lastQueueChannel = captured;
    return captured;
}

PluginRect zoomCenterCropRect(const PluginRect& s, float zoom, const PluginRect& d)
{
    const float dx = s.width * (1 - zoom) * 0.5f, dy = s.height * (1 - zoom) * 0.5f;
    PluginRect r{s.x + dx, s.y + dy, s.width - 2 * dx, s.height - 2 * dy};
    r.x = d.x + d.width / 2 - r.width / 2;
    r.y = d.y + d.height / 2 - r.height / 2;
    const float left = std::max(r.x, d.x), bottom = std::max(r.y, d.y);
    const float right = std::min(r.x + r.width, d.x + d.width), top = std::min(r.y + r.height, d.y + d.height);
    if (right <= left || top <= bottom) return {};
    return {left, bottom, right - left, top - bottom};
}

void perspective(double fieldOfView, double aspect, double zNear, double zFar)
{
    const double top = zNear * std::tan(fieldOfView * std::numbers::pi / 360.0);
    glFrustum(-top * aspect, top * aspect, -top, top, zNear, zFar);
}

void perspectiveOnPlane(double fieldOfView, double zNear, double zFar)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    perspective(fieldOfView, 1.0, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 0, -1.0 / std::tan(fieldOfView * std::numbers::pi / 360.0));
}

}  // namespace prasket::bundle
