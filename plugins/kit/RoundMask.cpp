#include "kit/RoundMask.h"

#include <cmath>

namespace prasket::bundle {

float halfDiagonal(const PluginInitData* initData)
{
    if (!initData) return 0;
    const PluginRect rect = initData->rect();
    return std::sqrt((rect.width / 2) * (rect.width / 2) + (rect.height / 2) * (rect.height / 2));
}

void setCircleUniforms(const GLint* locations, float centreX, float centreY, float minDist, float maxDistance,
                       double fade)
{
    glUniform2f(locations[0], centreX, centreY);
    glUniform1f(locations[1], minDist);
    glUniform1f(locations[2], minDist * minDist);
    glUniform1f(locations[3], float(maxDistance * 0.0005 + maxDistance * 0.5 * fade));
}

std::optional<std::string> roundMaskTitleFor(int32_t code, const PluginObject&)
{
    if (code == kParameterCode1) return "Size";
    if (code == kParameterCode2) return "Fade";
    return std::nullopt;
}

std::optional<std::string> roundMaskValueFor(int32_t code, const PluginObject& data)
{
    const std::optional<double> value = parameterValue(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    return formatValue("%d%%", int(std::lround((1.0 - *value) * 100.0)));
}

}  // namespace prasket::bundle
