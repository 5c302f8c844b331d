// The seven built-in image-filter effects (Zoom Blur, Contrast, Gamma, Tile/Rotate, Motion Blur,
// Circle Splash, Rotate), each one GLSL pass of our own over the input: the target is cleared to
// transparent black and the filter's program drawn over it. Each unit only turns the slot's two
// effect values and the target size into its program's inputs. Rotate also tilts the picture in
// perspective about the X or Y axis with fixed-function drawing, and then says that it changed
// the view. No colour management: values go through as they are.
//
// Made, drawn and freed on the thread that drives the renderer, with its GL context current.
// The class text operations may be called from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectProgram.h"
#include "render/Effect.h"

namespace prasket {

class ImageFilterUnit : public Effect {
public:
    ImageFilterUnit(const std::string& name, const char* fragmentSource);
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    // Sets the inputs of the program, which is current. values may be null (value inputs 0).
    virtual void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                              const PluginRect& rect) = 0;

protected:
    // Clears the target and draws the input through the program over it.
    void drawThrough(const EffectProgram& through, const PluginRect& rect, const float* values, TextureInfo* texture);
    // The blurs keep one program per sample count, each with its loop unrolled: the software
    // rasteriser runs every pass of a loop with a variable bound, so a short blur would cost as
    // much as the longest. `program` has the most samples.
    void addTapVariant(int taps, const std::string& source);
    const EffectProgram& programForTaps(int taps) const;
    // The smallest of the counts that is at least `needed`, else the last.
    template <size_t N>
    static int tapsAtLeast(double needed, const int (&counts)[N])
    {
        for (int taps : counts)
            if (taps >= needed) return taps;
        return counts[N - 1];
    }

    EffectProgram program;
    std::vector<std::pair<int, std::unique_ptr<EffectProgram>>> variants;
};

class CIZoomBlurFilterUnit : public ImageFilterUnit {
public:
    CIZoomBlurFilterUnit();
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    // The samples along each ray for a blur length (at the farthest corner) in pixels: at most two
    // pixels apart, from 2 up to 24.
    static int zoomBlurTaps(double amount);
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    static std::string name() { return "Zoom Blur"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
};

class CIContrastFilterUnit : public ImageFilterUnit {
public:
    CIContrastFilterUnit();
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    static std::string name() { return "Contrast"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class CIGammaFilterUnit : public ImageFilterUnit {
public:
    CIGammaFilterUnit();
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    static std::string name() { return "Gamma"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class CITileRotateFilterUnit : public ImageFilterUnit {
public:
    CITileRotateFilterUnit();
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    static std::string name() { return "Tile/Rotate"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class CIMotionBlurFilterUnit : public ImageFilterUnit {
public:
    CIMotionBlurFilterUnit();
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    static std::string name() { return "Motion Blur"; }
    // The samples on each side of a pixel for a blur radius in pixels: at most a pixel apart,
    // from 1 up to 12.
    static int motionBlurTaps(double radius);
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);
};

class CICircleSplashFilterUnit : public ImageFilterUnit {
public:
    CICircleSplashFilterUnit();
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    static std::string name() { return "Circle Splash"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    // The splash radius for value 1 and the target size: 32 to 1000 pixels.
    static float splashRadius(float value1, float width, float height);
};

class CIRotateFilterUnit : public ImageFilterUnit {
public:
    CIRotateFilterUnit();
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override;
    void updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                      const PluginRect& rect) override;
    bool manipulatedView() override { return _manipulatedView; }
    static std::string name() { return "Rotate"; }
    static std::optional<std::string> humanReadableTitleFor(int32_t code, const PluginObject& data);
    static std::optional<std::string> humanReadableValueFor(int32_t code, const PluginObject& data);

private:
    void renderTilted(int axis, float value1, const PluginRect& rect, TextureInfo* texture);
    bool _manipulatedView = false;
};

}  // namespace prasket
