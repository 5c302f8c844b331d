// The host's init data and render data objects: what every unit (built-in, plug-in bundle or
// composition) is told when it is made and in each render call.
//
// The unit controllers make one InternalPluginInitData per build, pass it to every instance and
// free it afterwards. The renderer makes one InternalRenderData per frame over that frame's
// RenderAttributes and SupportedInputs (lent, not owned: both outlive the frame's drawing) and
// rewrites its public fields directly before each unit call. Everything runs on the thread that
// drives the renderer, with its GL context current; no locks.
#pragma once

#include <array>

#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

class RenderAttributes;
class SupportedInputs;

class InternalPluginInitData : public PluginInitData {
public:
    InternalPluginInitData(void* context, void* pixelFormat, PluginRect rect, uint32_t slots)
        : _context(context), _pixelFormat(pixelFormat), _rect(rect), _numSlots(slots)
    {
    }
    uint32_t numSlots() const override { return _numSlots; }
    PluginRect rect() const override { return _rect; }
    PluginSize size() const override { return {_rect.width, _rect.height}; }
    void* context() const override { return _context; }
    void* pixelFormat() const override { return _pixelFormat; }

private:
    void* _context;
    void* _pixelFormat;
    PluginRect _rect;
    uint32_t _numSlots;
};

class InternalRenderData : public PluginRenderData {
public:
    // Effect-slot flag set, slot 0, rect 0, 0, 320, 240, no parameters, no textures.
    InternalRenderData(RenderAttributes* renderAttributes, SupportedInputs* supportedInputs);

    uint32_t slot() const override { return _slot; }
    uint32_t channelForSlot(uint32_t) const override;
    uint32_t oppositeChannel(uint32_t channel) const override;
    bool isMediaChannel(uint32_t channel) const override { return channel < 2; }
    bool isTransitionChannel(uint32_t channel) const override { return channel > 1; }
    double renderTime() const override;
    double mix() const override;
    uint32_t numParameters() const override { return _numParameters; }
    double parameter(uint32_t index) const override;
    uint32_t numTextures() const override { return _numTextures; }
    uint32_t bindTexture(uint32_t index) override;
    void unbindTexture(uint32_t index) override;
    int32_t textureID(uint32_t index) const override;
    int32_t textureTarget(uint32_t index) const override;
    uint32_t channelForTexture(uint32_t index) const override;
    PluginRect rect() const override { return _rect; }
    uint32_t holdChannel() const override;
    uint32_t cutChannel() const override;
    void helperClearBackground() override;
    void helperRenderTextureTarget(uint32_t index) override;
    PluginObject extendedQuery(const PluginObject& code, const PluginObject& channel) override;

    double mediaPosition(uint32_t channel) const;
    double mediaVelocity(uint32_t channel) const;
    uint32_t audioSpectrumLength(uint32_t) const { return 8; }
    // Valid until the next call on this object; null when there is no spectrum for the channel.
    const float* audioSpectrum(uint32_t channel);
    double audioLevel(uint32_t channel) const;
    float beat(uint32_t channel) const;
    void renderDefaultGLQuad(const PluginRect& textureRect, const PluginRect& vertexRect) const;

    RenderAttributes* renderAttributes() const { return _renderAttributes; }

    // Written by the renderer before each call.
    bool _isEffectSlot = true;
    uint32_t _slot = 0;
    PluginRect _rect{0, 0, 320, 240};
    uint32_t _numParameters = 0;
    double _parameters[2] = {0, 0};
    uint32_t _numTextures = 0;
    TextureInfo _texuteInfo[2] = {{0, 0}, {0, 0}};

private:
    RenderAttributes* _renderAttributes;
    SupportedInputs* _supportedInputs;
    std::array<float, 8> _audioSpectrumTempBuffer{};
};

}  // namespace prasket
