// fx_automation: one frame's work of the FX sequencer (update and fill of the eight rows) and
// of the mixer FX (both decks' beats and ten records each), with every row and record drawn
// through 16-point curves and the mixer FX bindings in Beats mode (three curves per value), as
// the frame loop runs them under their locks. Reports the heap allocations per frame (goal: 0).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "effects/EffectUtils.h"
#include "fxauto/FXSequencer.h"
#include "fxauto/MixerFX.h"

namespace {

using namespace prasket;

// A wavy 16-point curve with handles, so that every evaluation searches and solves.
MappingGraphData wavyCurve()
{
    MappingGraphData curve;
    curve._numPoints = MappingGraphData::kMaxPoints;
    for (uint32_t i = 0; i < MappingGraphData::kMaxPoints; ++i) {
        const float x = float(i) / 15.0f;
        curve._mappingPoints[i] = {{x, (i % 2) ? 0.9f : 0.1f}, {-0.02f, 0.0f}, {0.02f, 0.0f}};
    }
    return curve;
}

void registerEffects()
{
    EffectUtils& effects = EffectUtils::sharedEffectUtils();
    if (effects.allTags().empty())
        for (const char* title : EffectUtils::builtInTitles())
            effects.addTitle(title, nullptr);
}

void fullSequencer(FXSequencer& sequencer)
{
    FXSequenceData& sequence = *sequencer.fxSequenceData();
    sequence._beats = 16;
    for (int row = 0; row < FXSequenceData::kRows; ++row) {
        for (int column = 0; column < FXSequenceData::kColumns; ++column)
            setFXSequenceStep(&sequence, row, column, true);
        MappingEffectData& binding = *sequencer.mappingEffectData(unsigned(row));
        binding._fxID = EffectUtils::builtInTitles()[size_t(row) + 22];  // late titles: the longest search
        binding._blendModeID = "Luminosity";
        binding._beatLength = 4;
        binding._mixGraph = wavyCurve();
        binding._mixGraph._mappingPoints[0]._point.y = 0.9f;
        for (MappingGraphData& graph : binding._parameterGraphs)
            graph = wavyCurve();
    }
}

void fullMixerFX(MixerFX& mixerFX)
{
    for (int index = 0; index < kNumMixerFXMappings; ++index) {
        MixerFXMapping& mapping = *mixerFXMappingAt(mixerFX.mixerFXMappings(), index);
        mapping._fxID = EffectUtils::builtInTitles()[size_t(index % 29) + 1];
        for (MixerFXMappingGraphData* generator : {&mapping._mix, &mapping._parameters[0], &mapping._parameters[1]}) {
            generator->_type = MixerFXMappingGraphData::kBeats;
            generator->_beatLength = 4;
            for (MappingGraphData& graph : generator->_graphs)
                graph = wavyCurve();
        }
    }
    mixerFX.setFXSelectButton(5, true);
    for (int channel = 0; channel < 2; ++channel) {
        mixerFX.setKnobHi(0.0, channel);
        mixerFX.setKnobMid(1.0, channel);
        mixerFX.setKnobLo(0.1, channel);
        mixerFX.setKnobFilter(0.95, channel);
        mixerFX.setKnobFX(0.8, channel);
    }
}

void BM_FXAutomationFrame(benchmark::State& state)
{
    registerEffects();
    FXSequencer sequencer;
    MixerFX mixerFX;
    mixerFX.setIsSmoothed(state.range(0) != 0);
    fullSequencer(sequencer);
    fullMixerFX(mixerFX);
    RenderEffectAttributes rows[8], deckRecords[2][10];
    float sequencerMix = 0.0f;
    double beat = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        beat += 1.0 / 60.0;
        bench::startCountingAllocations();
        sequencer.lockSequencer();
        sequencer.updateWithBeat(beat, beat * 0.5);
        sequencer.fillEffectAttributes(rows, &sequencerMix);
        sequencer.unlockSequencer();
        mixerFX.lockMixerFX();
        for (int deck = 0; deck < 2; ++deck)
            mixerFX.updateWithBeat(beat + deck, deck);
        for (int deck = 0; deck < 2; ++deck)
            mixerFX.fillEffectAttributes(deckRecords[deck], 10, deck);
        mixerFX.unlockMixerFX();
        allocations += bench::stopCountingAllocations();
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(deckRecords);
    }
    int drawn = 0;
    for (const auto& record : rows)
        drawn += record.effectTag != 0 && record.mix > 0.0f;
    for (const auto& deck : deckRecords)
        for (const auto& record : deck)
            drawn += record.effectTag != 0 && record.mix > 0.0f;
    state.counters["drawn"] = drawn;
    state.counters["allocations/frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_FXAutomationFrame)->ArgName("smoothed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
