/*
 * Feeds the crossfade shader its single weight, the left picture's: a transition mix of 0.25 sets
 * mix_left to 0.75, and the shader gives the right picture the remaining 0.25.
 */
#include "render/GLSLDefaultUnit.h"

namespace prasket {

GLSLDefaultUnit::GLSLDefaultUnit(const PluginSize* size)
    : GLSLTransitionUnit("default", size, {{"tex_left", 0}, {"tex_right", 1}}),
      mixLeftLocation(uniformLocation("mix_left"))
{
}

void GLSLDefaultUnit::updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes)
{
    if (transitionAttributes) uniform1f(mixLeftLocation, 1.0f - transitionAttributes->mix);
}

}  // namespace prasket
