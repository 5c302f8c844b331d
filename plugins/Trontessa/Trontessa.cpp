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

double defaultParameter(uint32_t index)
{
    return index == 0 ? 0.625 : index == 1 ? 1.0 : 0.0;
}

double contentAspect(double value)
{
    return 16.0 / (8.0 * value + 4.0);
}

const PluginClass kClass = effectClass<TrontessaPlugin>(
    "TrontessaPlugin", [] { return std::string("Trontessa"); }, defaultParameter, borderFillTitleFor,
    borderFillValueFor<contentAspect>);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
