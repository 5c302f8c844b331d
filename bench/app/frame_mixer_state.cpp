// CPU time of the mixer half of one frame (no GL): the real control table, deck manager, auto-fade
// and contours, two effect slots and a transition that answer at once, and a DJ software that is
// connected and moves its crossfader and positions every frame, so every step of the half runs.
#include <benchmark/benchmark.h>

#include "app/AutoFadeController.h"
#include "app/ContourManager.h"
#include "app/DeckManager.h"
#include "app/FrameMixer.h"
#include "control/ControlDefinitionDefaults.h"
#include "control/ControlManager.h"

namespace prasket {
namespace {

class MovingDJ : public ExternalControlInterface {
public:
    bool isConnected(bool) override { return true; }
    double BPM(unsigned) override { return 128.0; }
    double songPosition(unsigned deck) override { return 10.0 + deck + tick * 0.016; }
    double songVelocity(unsigned) override { return 1.0; }
    bool supportsControl(unsigned) override { return true; }
    int numberOfSupportedControlInputs(unsigned) override { return 2; }
    double faderValue(unsigned deck, unsigned fader) override
    {
        return fader == kCrossfader ? 0.5 + 0.4 * ((tick % 100) / 100.0) : 0.8 + 0.1 * deck;
    }
    bool supportsBeat(unsigned) override { return true; }
    float beatForTime(float time, float bpm, unsigned) override { return time * bpm / 60.0f; }
    long tick = 0;
};

void BM_MixerState(benchmark::State& state)
{
    createControlDefinitions();
    FrameSettings settings;
    settings.useExternalControl = true;
    settings.useExternalControlCrossfader = true;
    settings.linkXFader = true;
    FrameMixer mixer(settings);
    DeckManager decks;
    AutoFadeController fade;
    ContourManager contours;
    contours.setContourEnabled(true);
    ControlManager controls;
    MovingDJ dj;
    EffectSlot slots[3];
    TransitionSlot transition;
    MixerParts parts;
    parts.deckManager = &decks;
    parts.autoFadeController = &fade;
    parts.contourManager = &contours;
    parts.controlManager = &controls;
    parts.services.externalControl = &dj;
    parts.services.fxManagers = {&slots[0], &slots[1], &slots[2]};
    parts.services.transitionManager = &transition;
    mixer.setParts(parts);
    const std::array<std::shared_ptr<MediaSource>, 2> sources;
    MixerFrame frame;
    platform::DisplayLinkTimeStamp now, output;
    now.videoTimeScale = output.videoTimeScale = platform::DisplayLinkTimeStamp::kNanosecondTimeScale;
    now.flags = output.flags = platform::DisplayLinkTimeStamp::kVideoTimeValid;
    for (auto _ : state) {
        ++dj.tick;
        now.videoTime = 1'000'000'000LL + dj.tick * 16'666'667LL;
        output.videoTime = now.videoTime + 16'666'667LL;
        mixer.run(output, now, now.videoTime * 1e-9, sources, frame);
        benchmark::DoNotOptimize(frame.mix);
    }
    freeControlDefinitions();
}

BENCHMARK(BM_MixerState)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace prasket

BENCHMARK_MAIN();
