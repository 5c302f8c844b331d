// The frame of the border-fill effects: the picture drawn unchanged, then its two empty bars
// (left and right, or top and bottom) filled with blurred, enlarged strips from its middle.
// A bundle gives its program names and where the strips and bars lie.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/GaussianBlur.h"

namespace prasket::bundle {

struct BorderBars {
    bool draw = false;
    KitRect source[2];
    KitRect destination[2];
};

// "Aspt." and "Blur"; the content's aspect ratio from the bundle's formula as "%0.2f", the blur
// as "%0.1f%%" of the value x 100.
std::optional<std::string> borderFillTitleFor(int32_t code, const PluginObject& data);
std::optional<std::string> borderFillValueFor(int32_t code, const PluginObject& data, double (*aspect)(double));
template <double (*Aspect)(double)>
std::optional<std::string> borderFillValueFor(int32_t code, const PluginObject& data)
{
    return borderFillValueFor(code, data, Aspect);
}

class BorderFillEffect : public PrasketPlugin, public EffectPlugin {
public:
    BorderFillEffect(PluginInitData* initData, const std::string& name);

    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t slot) override;
    bool respondsToQuery(uint32_t code) override;
    PluginObject queryObject(uint32_t code) override;
    EffectPlugin* asEffectPlugin() override { return this; }
    void renderEffect(PluginRenderData* renderData) override;

protected:
    // The bars for the rectangle and content parameter p0.
    virtual BorderBars bars(const PluginRect& rect, double p0) const = 0;

private:
    uint32_t _numSlots;
    std::vector<std::unique_ptr<FBOKit>> _fbo[2];
    BlurProgram _horizontal;
    BlurProgram _vertical;
};

}  // namespace prasket::bundle
