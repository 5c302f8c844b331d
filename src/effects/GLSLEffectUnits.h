// The built-in effects drawn by one embedded shader program each (Invert, Hue, Kaleidoscope,
// Sepia Tone, Saturation, Brightness, Posterize, Edges, Pixellate, Bump, LED, RGB Offset, Film
// Projector, Colour Tone, Sharpen) and the output colour correction. Each unit names its program,
// looks its uniforms up once and turns the slot's two effect values and the target size into
// uniform values on every frame; drawing is GLSLUnit's (Edges draws through programs of its own,
// below). None keeps per-slot state, so one instance serves all 31 slots.
//
// Made, drawn and freed on the thread that drives the renderer, with its GL context current.
// The class text operations touch no instance state and may be called from any thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "effects/EffectProgram.h"
#include "effects/TexelSampler.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLRendererStages.h"

namespace prasket {

// A GLSL unit over the program of that name with N uniforms looked up in order.
template <size_t N>
class GLSLEffectUnit : public GLSLUnit {
public:
    GLSLEffectUnit(const std::string& program, const PluginSize* size, const std::array<const char*, N>& uniforms)
        : GLSLUnit(program, size, {{"tex", 0}})
    {
        for (size_t i = 0; i < N; ++i)
            uniformLoc[i] = uniformLocation(uniforms[i]);
    }

protected:
    std::array<GLint, N> uniformLoc{};
};

class GLSLColorInvertUnit : public GLSLUnit {
public:
    explicit GLSLColorInvertUnit(const PluginSize* size) : GLSLUnit("colorinvert", size, {{"tex", 0}}) {}
    static std::string name() { return "Invert"; }
};

class GLSLHueFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLHueFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Hue"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class GLSLKaleidoscopeFilterUnit : public GLSLEffectUnit<4> {
public:
    explicit GLSLKaleidoscopeFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    bool clampToBorder() override { return true; }
    static std::string name() { return "Kaleidoscope"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class GLSLSepiaToneFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLSepiaToneFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Sepia Tone"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

class GLSLSaturationFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLSaturationFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Saturation"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

// Darkens for value 1 up to 0.5, brightens above.
class GLSLBrightnessDownFilterUnit : public GLSLEffectUnit<2> {
public:
    explicit GLSLBrightnessDownFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

class GLSLBrightnessUpFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLBrightnessUpFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

// Chooses one of the two programs by value 1 on every frame.
class GLSLBrightnessFilterUnit : public Effect {
public:
    explicit GLSLBrightnessFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect);
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    bool drawsFromPlanes() const override;
    bool drawEffectFromPlanes(const PluginRect* rect, const float* values, const FusedCrossfadeProgram::Deck& deck,
                              int channel) override;
    bool foldFromPlanes(const PluginRect* rect, const float* values, FoldedEffect& folded) override;
    static std::string name() { return "Brightness"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);

private:
    GLSLUnit& unitFor(float value1);
    std::unique_ptr<GLSLBrightnessDownFilterUnit> _brightnessDownUnit;
    std::unique_ptr<GLSLBrightnessUpFilterUnit> _brightnessUpUnit;
};

class GLSLPosterizeFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLPosterizeFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Posterize"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

// The Sobel reads the texels around each pixel unfiltered and weighs them as its filtered lookups
// would: cheaper, and without the rounding of each lookup to 8 bits. The shared "edges" program
// draws only when these do not build.
class GLSLEdgesFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLEdgesFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    bool drawsFromPlanes() const override { return false; }
    static std::string name() { return "Edges"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);

private:
    std::unique_ptr<EffectProgram> _narrow, _wide;
    GLint _offsetLoc = -1, _wholeLoc = -1, _fractionLoc = -1;
    TexelSampler _texels;
};

class GLSLPixellateFilterUnit : public GLSLEffectUnit<3> {
public:
    explicit GLSLPixellateFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Pixellate"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

class GLSLBumpFilterUnit : public GLSLEffectUnit<3> {
public:
    explicit GLSLBumpFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    bool clampToBorder() override { return true; }
    static std::string name() { return "Bump"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class GLSLLEDFilterUnit : public GLSLEffectUnit<3> {
public:
    explicit GLSLLEDFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "LED"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

class GLSLRGBOffsetFilterUnit : public GLSLEffectUnit<2> {
public:
    explicit GLSLRGBOffsetFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    bool clampToBorder() override { return true; }
    static std::string name() { return "RGB Offset"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class GLSLFilmProjectorFilterUnit : public GLSLEffectUnit<4> {
public:
    explicit GLSLFilmProjectorFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Film Projector"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);

private:
    std::minstd_rand flicker{std::random_device{}()};
};

class GLSLColourToneFilterUnit : public GLSLEffectUnit<3> {
public:
    explicit GLSLColourToneFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    static std::string name() { return "Colour Tone"; }
};

class GLSLSharpenFilterUnit : public GLSLEffectUnit<1> {
public:
    explicit GLSLSharpenFilterUnit(const PluginSize* size);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    bool drawsFromPlanes() const override { return false; }
    static std::string name() { return "Sharpen"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

// Brightness, saturation and contrast of the output; its factors are set by the renderer, not by
// effect values.
class GLSLBrightnessSaturationContrastFilterUnit : public GLSLEffectUnit<3> {
public:
    explicit GLSLBrightnessSaturationContrastFilterUnit(const PluginSize* size);
    void setBrightness(double brightness, double contrast, double saturation);
    void updateUniformsWithEffectValues(const float* values, const PluginRect* rect) override;

private:
    float _brightness = 1.0f, _contrast = 1.0f, _saturation = 1.0f;
};

// The output stage's colour correction over the unit above, drawing the texture rectangle
// {0, 0, pipeline size} onto a quad rectangle in normalised device coordinates.
class OutputColorCorrection : public OutputColorFilter {
public:
    OutputColorCorrection(Size pipelineSize, Rect quadRect);
    void setBrightness(double brightness, double contrast, double saturation) override;
    void updateUniformsWithEffectValues(const float* effectValues, Rect rect) override;
    void renderEffectInto(Rect rect, const float* effectValues, const TextureInfo& texture,
                          int32_t effectSlot) override;
    void enable() override { unit.enable(); }
    void disable() override { unit.disable(); }

private:
    PluginSize unitSize;  // before the unit, which is built with it
    GLSLBrightnessSaturationContrastFilterUnit unit;
};

}  // namespace prasket
