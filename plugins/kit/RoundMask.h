// What the outer-blur and round-mask effects share: the half diagonal of the drawing rectangle,
// the circle uniforms and the size and fade titles and texts.
#pragma once

#include <optional>
#include <string>

#include "kit/BundleFrame.h"

namespace prasket::bundle {

// sqrt((width / 2)^2 + (height / 2)^2) of the init data's rectangle; 0 without init data.
float halfDiagonal(const PluginInitData* initData);
// Sets center, minDist, minDist2 and fadeDist (locations in that order) of the current program.
void setCircleUniforms(const GLint* locations, float centreX, float centreY, float minDist, float maxDistance,
                       double fade);

// "Size" and "Fade"; the size as "%d%%" of round((1 - v) x 100); no text for the fade.
std::optional<std::string> roundMaskTitleFor(int32_t code, const PluginObject& data);
std::optional<std::string> roundMaskValueFor(int32_t code, const PluginObject& data);

}  // namespace prasket::bundle
