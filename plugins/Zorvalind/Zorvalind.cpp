// Zorvalind: both pictures show as a 3 x 3 wall of miniatures while the transition runs, swapping
// between the corner-and-centre cells and the edge cells at a strobe period. Parameter 1 sets the
// period (0.05 to 0.5 s).
#include <vector>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class ZorvalindPlugin : public TransitionUnit {
public:
    explicit ZorvalindPlugin(PluginInitData* initData)
        : _alternator(initData->numSlots(), true), _lastStrobeTime(initData->numSlots(), 0.0)
    {
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot >= _alternator.size()) return;
        _alternator[slot] = true;
        _lastStrobeTime[slot] = 0.0;
    }

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || drawRestingDeck(*data)) return;
        const uint32_t slot = data->slot();
        if (slot >= _alternator.size()) return;
        const double period = 0.05 + 0.45 * data->parameter(0);
        const double now = data->renderTime();
        // A clock that went backward restarts the period from now instead of stalling.
        if (now < _lastStrobeTime[slot]) _lastStrobeTime[slot] = now;
        if (now > _lastStrobeTime[slot] + period) {
            _alternator[slot] = !_alternator[slot];
            _lastStrobeTime[slot] = now;
        }
        const bool odd = _alternator[slot];
        const PluginRect r = data->rect();
        glPushMatrix();
        renderTextureGrid(*data, 0, r, odd);
        renderTextureGrid(*data, 1, r, !odd);
        glPopMatrix();
    }

private:
    // The picture into the edge cells (odd) or the corners and the centre.
    static void renderTextureGrid(PluginRenderData& data, uint32_t texture, const PluginRect& r, bool odd)
    {
        data.bindTexture(texture);
        for (uint32_t cell = odd ? 1 : 0; cell < 9; cell += 2)
            glQuad(r, wallCell(cell, r));
        data.unbindTexture(texture);
    }

    std::vector<bool> _alternator;        // per slot: YES while texture 0 fills the edge cells
    std::vector<double> _lastStrobeTime;  // per slot: render time of the last swap
};

const PluginClass kClass = transitionClass<ZorvalindPlugin, 1, 0x100>(
    "ZorvalindPlugin", [] { return std::string("Zorvalind"); }, [](uint32_t index) { return index == 0 ? 1.0 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
