// Amberlune: fills the side bars of a pillarboxed picture with a blurred, enlarged copy of the
// picture's middle. Parameter 1 sets the content's aspect ratio (16:13 at 0, 4:3 at 0.25, 16:9
// at 1), parameter 2 the blur.
#include <cmath>

#include "kit/BorderFill.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class AmberlunePlugin : public BorderFillEffect {
public:
    explicit AmberlunePlugin(PluginInitData* initData) : BorderFillEffect(initData, "Amberlune") {}

protected:
    BorderBars bars(const PluginRect& r, double p0) const override
    {
        const float contentWidth = float(r.height / ((13.0 - 4.0 * p0) * 0.0625));
        const float halfBar = (r.width - contentWidth) * 0.25f;
        const float barWidth = std::round((r.width - contentWidth) * 0.5f);
        const float centre = r.x + r.width / 2;
        BorderBars place;
        place.draw = r.height >= 1 && barWidth >= 1;
        place.source[0] = {centre - halfBar, r.y + r.height / 4, halfBar, r.height / 2};
        place.destination[0] = {r.x, r.y, barWidth, r.height};
        place.source[1] = {centre, r.y + r.height / 4, halfBar, r.height / 2};
        place.destination[1] = {r.x + r.width - barWidth, r.y, barWidth, r.height};
        return place;
    }
};

double defaultParameter(uint32_t index)
{
    return index == 0 ? 0.25 : index == 1 ? 1.0 : 0.0;
}

double contentAspect(double value)
{
    return 16.0 / (13.0 - 4.0 * value);
}

const PluginClass kClass = effectClass<AmberlunePlugin>(
    "AmberlunePlugin", [] { return std::string("Amberlune"); }, defaultParameter, borderFillTitleFor,
    borderFillValueFor<contentAspect>);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
