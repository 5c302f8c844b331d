// The particle smash transitions: at every cut the leaving deck's picture breaks into a grid of
// tiles that fly apart in perspective for two seconds over the incoming deck. The tiles show the
// leaving deck's live picture. Two motions: falling tiles that spin and drift toward the viewer,
// and additive tiles that spin, rush toward the viewer and fade out.
//
// The tile motions are drawn from the C library's generator, seeded with the render time of the
// cut in whole milliseconds, so that the same cut time always gives the same motion. Everything
// runs inside the host's plug-in calls with its GL context current.
#pragma once

#include <memory>
#include <vector>

#include "kit/CubeFaces.h"
#include "kit/TransitionFrame.h"

namespace prasket::bundle {

class ParticleSmashTransition : public TransitionUnit {
public:
    enum class Motion { Falling, Additive };

    ParticleSmashTransition(PluginInitData* initData, Motion motion);

    void beginUsingSlot(uint32_t slot) override;
    void endUsingSlot(uint32_t slot) override;
    void renderTransition(PluginRenderData* renderData) override;

    // Tiles per side for the parameter: 2 at 0, 9 at 0.5, 16 at 1.
    static int tilesPerSide(double parameter);

private:
    // The tiles of one smash; each tile's motion is six floats: [0] spin, [4] fall and [5]
    // approach factors, [1] to [3] unused.
    struct ParticleSystem {
        uint32_t channel = 0;
        double birthTime = 0;
        int columns = 0;
        int rows = 0;
        std::vector<float> particles;  // rows x columns particles of six floats
        const float* particle(int row, int column) const { return &particles[(size_t(row) * columns + column) * 6]; }
    };

    void startSmash(uint32_t channel, double time, int tiles);
    void drawSmash(PluginRenderData* renderData, const ParticleSystem& smash, const PluginRect& view, double time,
                   float aspect) const;

    Motion _motion;
    std::vector<SpinInfo> _spinInfo;
    std::vector<std::unique_ptr<ParticleSystem>> _smashList;  // newest first
    CutDetector _cuts;
};

}  // namespace prasket::bundle
