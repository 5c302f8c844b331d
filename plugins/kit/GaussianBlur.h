// The separable 39-tap Gaussian blur of the border-fill and outer-blur bundles: the weights, the
// two programs and the first pass into a framebuffer kit.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "kit/BundleFrame.h"
#include "kit/FBOKit.h"
#include "sdk/PrasketPlugin.h"

namespace prasket::bundle {

// Twenty weights (the centre, then each distance 1..19 on both sides), normalised to sum 1 over
// the 39 taps. The deviation is 19.5 x scale, at most 19.5; below 0.05 the blur is a copy.
std::array<float, 20> blurWeights(float scale);

// A blur program with its uniforms offset and g0..g4 (and any extra ones after them).
class BlurProgram {
public:
    BlurProgram(const std::string& name, const std::string& fragmentFile, const std::vector<const char*>& extra = {});
    bool valid() const { return program.valid(); }
    // Makes the program current with offset 1 and the weights.
    void use(const std::array<float, 20>& weights) const;
    GLint extraUniform(size_t index) const { return locations.at(6 + index); }

    GLSLProgram program;
    std::vector<GLint> locations;
};

// Makes sure the slot's kit has the size, remaking it when it differs.
FBOKit& kitOfSize(std::unique_ptr<FBOKit>& kit, float width, float height);

// Draws texture 0 of the render data from the source rectangle, blurred along x, over the whole
// kit, keeping the caller's viewport and matrices.
void blurIntoKit(FBOKit& kit, const BlurProgram& horizontal, const std::array<float, 20>& weights,
                 PluginRenderData& renderData, const KitRect& source);

// One filled bar of the border-fill effects: the source strip of texture 0 blurred along x into
// the slot's kit (of the bar's size), then drawn blurred along y onto the destination. Without a
// vertical program the bar is left out.
void drawBlurredBar(std::unique_ptr<FBOKit>& kit, const BlurProgram& horizontal, const BlurProgram& vertical,
                    const std::array<float, 20>& weights, PluginRenderData& renderData, const KitRect& source,
                    const KitRect& destination);

}  // namespace prasket::bundle
