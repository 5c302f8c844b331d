// Jassamun: a lowered frame rate. Holds a frame for a period and fades it toward black before
// the next one is taken. Parameter 1 is the period in seconds (0 takes every frame), parameter 2
// the share of the period shown at full brightness.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/EffectBase.h"
#include "kit/FBOKit.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class JassamunPlugin : public EffectBase {
public:
    explicit JassamunPlugin(PluginInitData* initData)
        : EffectBase({{kQueryContinuous, false},
                      {kQueryDepthBuffer, false},
                      {kQueryUnblendedFrames, true},
                      {kQueryManipulatesView, false}}),
          _size(initData ? initData->size() : PluginSize{}),
          _fbos(initData ? initData->numSlots() : 0),
          _fboTimes(_fbos.size(), 0.0)
    {
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot >= _fbos.size()) return;
        if (!_fbos[slot]) _fbos[slot] = std::make_unique<FBOKit>(_size.width, _size.height);
        _fboTimes[slot] = 0;
    }
    void endUsingSlot(uint32_t slot) override
    {
        if (slot < _fbos.size()) _fbos[slot].reset();
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const uint32_t slot = renderData->slot();
        if (slot >= _fbos.size() || !_fbos[slot]) return;
        FBOKit& kit = *_fbos[slot];
        const double period = renderData->parameter(0);
        const double hold = renderData->parameter(1);
        const double t = renderData->renderTime();
        double& taken = _fboTimes[slot];
        bool capture = false;
        if (t > taken + period) {
            taken += period;
            capture = true;
            // Fallen behind by more than a period: start again from now.
            if (t > taken + period) taken = t;
        }
        double alpha = 1.0;
        if (t > taken && t - taken > period * hold)
            alpha = std::cos(((t - taken) - period * hold) / period * double(1.5707964f));

        if (capture) {
            // The kit's update sets its own view; the host's is put back for the drawing.
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            kit.beginUpdate(0, 0);
            renderData->helperRenderTextureTarget(0);
            kit.endUpdate();
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        {
            SavedBlending saved;
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            kit.bind();
            kit.renderTextureRect({0, 0, _size.width, _size.height}, alpha);
            kit.unbind();
        }
        glDepthMask(depthWrites);
    }

private:
    PluginSize _size;
    std::vector<std::unique_ptr<FBOKit>> _fbos;
    std::vector<double> _fboTimes;
};

const PluginClass kClass = effectClass<JassamunPlugin, 2, 0x100>(
    "JassamunPlugin", [] { return std::string("Jassamun"); }, [](uint32_t index) { return index == 1 ? 1.0 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
