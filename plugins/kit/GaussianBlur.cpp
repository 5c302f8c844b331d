/*
 * Computes one half of a symmetric weight table and feeds it to two shader passes. The first pass
 * blurs along x into a framebuffer kit, and the second blurs that kit along y onto the
 * destination. The kit is kept in the caller's slot and reused while its size fits.
 */
#include "kit/GaussianBlur.h"

namespace prasket::bundle {

std::array<float, 20> blurWeights(float scale)
{
    const float sigma = scale <= 1.0f ? 19.5f * scale : 19.5f;
    std::array<float, 20> weights{};
    if (sigma < 0.05f) {
        weights[0] = 1.0f;
        return weights;
    }
    float total = 0;
    for (int k = 0; k < 20; ++k) {
        weights[size_t(k)] = gaussianFunction(float(k), sigma);
        total += weights[size_t(k)];
    }
    // Each weight but the centre is used on both sides, so the sum counts it twice. Raw weights 1
    // and 0.5 with the rest 0 give a total of 2, hence 0.5 for the centre and 0.25 on each side.
    total = 2.0f * total - weights[0];
    if (total > 0)
        for (float& weight : weights)
            weight /= total;
    return weights;
}

BlurProgram::BlurProgram(const std::string& name, const std::string& fragmentFile,
                         const std::vector<const char*>& extra)
    : program(name, "Quad.vert", fragmentFile)
{
    if (!program.valid()) return;
    program.setSampler("tex", 0);
    // The order fixes the indices: offset is 0, g0 to g4 are 1 to 5, and the extras start at 6,
    // where extraUniform looks.
    std::vector<const char*> names{"offset", "g0", "g1", "g2", "g3", "g4"};
    names.insert(names.end(), extra.begin(), extra.end());
    locations = program.uniforms(names);
}

// Needs a valid program, as the locations stay empty otherwise.
void BlurProgram::use(const std::array<float, 20>& weights) const
{
    program.use();
    glUniform1f(locations[0], 1.0f);
    // Four weights go into each vector; g1, for example, holds those for distances 4 to 7.
    for (size_t i = 0; i < 5; ++i)
        glUniform4fv(locations[1 + i], 1, &weights[i * 4]);
}

FBOKit& kitOfSize(std::unique_ptr<FBOKit>& kit, float width, float height)
{
    // The wanted size is cut to whole pixels first, so 100.7 matches a kit that reports 100 and is
    // not remade.
    if (kit && (kit->quadWidth() != float(int(width)) || kit->quadHeight() != float(int(height)))) kit.reset();
    if (!kit) kit = std::make_unique<FBOKit>(width, height);
    return *kit;
}

void blurIntoKit(FBOKit& kit, const BlurProgram& horizontal, const std::array<float, 20>& weights,
                 PluginRenderData& renderData, const KitRect& source)
{
    glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    kit.beginUpdate(0, 0);
    horizontal.use(weights);
    renderData.bindTexture(0);
    glQuad(source.x, source.y, source.width, source.height, 0, 0, kit.quadWidth(), kit.quadHeight());
    renderData.unbindTexture(0);
    glUseProgram(0);
    kit.endUpdate();
    // Each matrix mode has its own stack and must be selected before its pop. The mode is left at
    // GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void drawBlurredBar(std::unique_ptr<FBOKit>& kit, const BlurProgram& horizontal, const BlurProgram& vertical,
                    const std::array<float, 20>& weights, PluginRenderData& renderData, const KitRect& source,
                    const KitRect& destination)
{
    FBOKit& bar = kitOfSize(kit, destination.width, destination.height);
    blurIntoKit(bar, horizontal, weights, renderData, source);
    if (!vertical.valid()) return;
    vertical.use(weights);
    bar.bindClampToEdge();
    bar.renderTextureRect({0, 0, bar.quadWidth(), bar.quadHeight()}, destination, 1.0);
    bar.unbind();
    glUseProgram(0);
}

}  // namespace prasket::bundle
