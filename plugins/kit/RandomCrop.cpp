#include "kit/RandomCrop.h"

#include "kit/ShaderQuad.h"

#include <cmath>
#include <cstdlib>

namespace prasket::bundle {

void CropLayers::reset(uint32_t slot)
{
    if (slot < _layers.size()) _layers[slot] = {};
}

void CropLayers::update(uint32_t slot, double t, double lifeParameter, float width, float height)
{
    if (slot >= _layers.size()) return;
    CropInfo& current = _layers[slot][0];
    CropInfo& previous = _layers[slot][1];
    const double duration = life(lifeParameter);
    const double half = duration / 2;
    // A pause or a jump back freezes the crops for one frame rather than making them leap.
    double dt = t - current.startTime;
    if (t < current.startTime || t > current.startTime + 2 || current.startTime == 0) dt = 0;
    if (!(current.expired && previous.expired)) {
        for (CropInfo* layer : {&current, &previous}) {
            layer->startTime = t;
            layer->elapsed += dt;
        }
        if (current.elapsed > half) {
            previous = current;
            current.expired = true;
        }
        if (previous.elapsed > duration) previous.expired = true;
    }
    if (current.expired) {
        std::srand(unsigned(int64_t(t * 1000)));
        current.elapsed = 0;
        current.expired = false;
        current.startTime = t;
        const float w = width * float(std::rand() % 5 + 2) * 0.125f;
        const float h = height * float(std::rand() % 5 + 2) * 0.125f;
        const float x = float(std::rand() % 15) / 15.0f * (width - w);
        const float y = float(std::rand() % 15) / 15.0f * (height - h);
        current.cropRect = {x, y, w, h};
    }
}

float CropLayers::opacity(const CropInfo& layer, double lifeParameter)
{
    const double u = layer.elapsed / life(lifeParameter);
    return u < 0.5 ? smoothstep(0, 1, 2 * u) : smoothstep(0, 1, 1 - 2 * (u - 0.5));
}

void CropLayers::drawCrops(PluginRenderData& renderData, uint32_t slot, double lifeParameter,
                           const std::vector<double>& textureWeights) const
{
    if (slot >= _layers.size()) return;
    glPushMatrix();
    renderData.helperClearBackground();
    {
        SavedBlending saved;
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
        for (uint32_t index = 0; index < textureWeights.size(); ++index) {
            renderData.bindTexture(index);
            for (const CropInfo& layer : _layers[slot]) {
                if (layer.expired) continue;
                glBlendColor(1, 1, 1, float(opacity(layer, lifeParameter) * textureWeights[index]));
                const PluginRect& c = layer.cropRect;
                glQuadB(c.x, c.y, c.width, c.height, c.x, c.y, c.width, c.height);
            }
            renderData.unbindTexture(index);
        }
    }
    glPopMatrix();
}

}  // namespace prasket::bundle
