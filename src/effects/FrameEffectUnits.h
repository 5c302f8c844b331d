// The built-in effects drawn with the fixed-function pipeline and framebuffers: Zoom, Crop, Scale
// and Strips (no state), Strobe (its on/off phase per slot), RGB Delay (the slot's frame queue,
// one frame per colour channel from three moments) and Zoom Feedback (an accumulation framebuffer
// per slot). Per-slot state starts fresh when a slot starts showing the unit and goes when it
// stops; slots never share it.
//
// Made, drawn and freed on the thread that drives the renderer, with its GL context current and
// the effect stage's framebuffer bound. The class text operations may be called from any thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectProgram.h"
#include "effects/TexelSampler.h"
#include "render/EffectUnitsController.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLQuad.h"

namespace prasket {

class FrameQueue;

class ZoomFilterUnit : public Effect {
public:
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    static std::string name() { return "Zoom"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class CropFilterUnit : public Effect {
public:
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    static std::string name() { return "Crop"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

class ScaleFilterUnit : public Effect {
public:
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    static std::string name() { return "Scale"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class StripsFilterUnit : public Effect {
public:
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    static std::string name() { return "Strips"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class StrobeFilter : public Effect {
public:
    explicit StrobeFilter(const PluginSize& size);
    void beginUsingEffect(uint32_t slot) override;
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    bool textureVisible(uint32_t slot) const { return slot < kNumEffectSlots && _textureVisible[slot]; }
    static std::string name() { return "Strobe"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
    // The flash colour for value 2: black at 0, white at 1, else the hue at full saturation.
    static std::array<float, 3> strobeColour(float value2);

private:
    std::array<bool, kNumEffectSlots> _textureVisible;
    std::array<double, kNumEffectSlots> _lastStrobeTime{};
    OpenGLQuad _quad;
};

class RGBDelayFilterUnit : public Effect {
public:
    RGBDelayFilterUnit(const PluginSize& size, const std::vector<std::shared_ptr<FrameQueue>>* frameQueues);
    void beginUsingEffect(uint32_t slot) override;
    void endUsingEffect(uint32_t slot) override;
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    static std::string name() { return "RGB Delay"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);

private:
    FrameQueue* queue(uint32_t slot) const;

    OpenGLQuad _quad;
    const std::vector<std::shared_ptr<FrameQueue>>* _frameQueues;
    EffectProgram program;
    TexelSampler _texels;
};

class ZoomFeedbackFilterUnit : public Effect {
public:
    explicit ZoomFeedbackFilterUnit(const PluginSize& size);
    ~ZoomFeedbackFilterUnit() override;
    void beginUsingEffect(uint32_t slot) override;
    void endUsingEffect(uint32_t slot) override;
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    static std::string name() { return "Zoom Feedback"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);

private:
    PluginSize _size;
    std::array<bool, kNumEffectSlots> _firstUse;
    std::array<std::unique_ptr<OpenGLFBOKit>, kNumEffectSlots> _accumulator;
    // Per slot: the texture of the last accumulation (the framebuffer's own or the spare) and
    // the spare, owned here; the framebuffer deletes its own.
    std::array<GLuint, kNumEffectSlots> _current{};
    std::array<GLuint, kNumEffectSlots> _spare{};
};

}  // namespace prasket
