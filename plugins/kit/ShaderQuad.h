// The drawing step most one-program effects share: their program over the whole rectangle with
// texture 0 of the render data on unit 0 (and optionally a second texture on unit 1), depth
// writes off while they draw.
#pragma once

#include <functional>

#include "kit/BundleFrame.h"

namespace prasket::bundle {

// Makes the program current (after setUniforms has run with it current), draws texture 0 over
// the render data's rectangle and leaves unit 0 selected, no program current and depth writes
// on. bindSecond and unbindSecond, when given, run with unit 1 selected around the drawing.
void drawProgramOverRect(PluginRenderData& renderData, const GLSLProgram& program,
                         const std::function<void()>& setUniforms, const std::function<void()>& bindSecond = {},
                         const std::function<void()>& unbindSecond = {});

// Texture index of the render data drawn from the texture rectangle onto the vertex rectangle,
// bound before and unbound after.
void drawTexture(PluginRenderData& renderData, uint32_t index, const PluginRect& textureRect,
                 const PluginRect& vertexRect);

// Remembers whether blending is on, the blend factors and the blend colour, and puts them back
// when it ends.
class SavedBlending {
public:
    SavedBlending();
    ~SavedBlending();
    SavedBlending(const SavedBlending&) = delete;
    SavedBlending& operator=(const SavedBlending&) = delete;

private:
    GLboolean _enabled;
    GLint _sourceRGB, _destinationRGB, _sourceAlpha, _destinationAlpha;
    GLfloat _colour[4];
};

}  // namespace prasket::bundle
