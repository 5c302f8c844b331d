// Trontessa: fills the top and bottom bars of a letterboxed picture with a blurred, enlarged
// copy of the picture's middle. Parameter 1 sets the content's aspect ratio (4:1 at 0, 16:9 at
// 0.625, 4:3 at 1), parameter 2 the blur.
#include <cmath>

#include "kit/BorderFill.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class TrontessaPlugin : public BorderFillEffect {
public:
    explicit TrontessaPlugin(PluginInitData* initData) : BorderFillEffect(initData, "Trontessa") {}

protected:
    BorderBars bars(const PluginRect& r, double p0) const override
    {
        const float contentHeight = float(((8.0 * p0 + 4.0) * 0.0625) * r.width);
        const float halfBar = (r.height - contentHeight) * 0.25f;
        const float barHeight = std::round((r.height - contentHeight) * 0.5f);
        const float centre = r.y + r.height / 2;
        BorderBars place;
        place.draw = barHeight >= 1;
        place.source[0] = {r.x + r.width / 4, centre, r.width / 2, halfBar};
        place.destination[0] = {r.x, r.y + r.height - barHeight, r.width, barHeight};
        place.source[1] = {r.x + r.width / 4, centre - halfBar, r.width / 2, halfBar};
        place.destination[1] = {r.x, r.y, r.width, barHeight};
        return place;
    }
};

const PluginClass kClass = [] {
    PluginClass c;
    c.className = "TrontessaPlugin";
    c.conformsToPrasketPlugin = true;
    c.conformsToEffectPlugin = true;
    c.conformsToHumanReadableValuePlugin = true;
    c.name = [] { return std::string("Trontessa"); };
    c.numParameters = [] { return uint32_t(2); };
    c.defaultParameter = [](uint32_t index) { return index == 0 ? 0.625 : index == 1 ? 1.0 : 0.0; };
    c.SDKVersion = [] { return uint32_t(0x120); };
    c.initWithPluginInitData = [](PluginInitData* initData) -> PrasketPlugin* { return new TrontessaPlugin(initData); };
    c.humanReadableTitleFor = [](int32_t code, const PluginObject&) -> std::optional<std::string> {
        if (code == kParameterCode1) return "Aspt.";
        if (code == kParameterCode2) return "Blur";
        return std::nullopt;
    };
    c.humanReadableValueFor = [](int32_t code, const PluginObject& data) -> std::optional<std::string> {
        const std::optional<double> value = parameterValue(code, data);
        if (!value) return std::nullopt;
        if (code == kParameterCode1) return formatValue("%0.2f", 16.0 / (8.0 * *value + 4.0));
        if (code == kParameterCode2) return formatValue("%0.1f%%", *value * 100.0);
        return std::nullopt;
    };
    return c;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) const prasket::PluginClass* PrasketPluginPrincipalClass()
{
    return &kClass;
}
