// dj_link: every DJ-link read of one frame (connection state, tempo, position and speed of both
// decks, the faders the frame asks for, the nine video-panel slots, levels and spectra, beats),
// through the link's front, attached to a real System V segment of either layout. This
// process itself stands in for the running DJ application.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SegmentBuilder.h"
#include "control/ControlDefinition.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"

namespace {

using namespace prasket;
using namespace prasket::djlink;

// Takes the target of /proc/self/exe and keeps only its file name: an executable at
// /opt/bench/dj_link gives dj_link. runFrames puts this name into the link's settings.
std::string ownIdentifier()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// DoNotOptimize keeps the compiler from dropping reads whose results are unused. `definitions`
// must hold nine valid pointers, one for each entry of kSlots.
void frameReads(ExternalControlInterface& link, ControlDefinition* const* definitions)
{
    // Paired by index with `definitions`, which runFrames fills with control definitions 1 to 9:
    // definition 1 goes with slot 32, definition 2 with slot 8 and definition 9 with slot 30.
    static constexpr unsigned kSlots[] = {32, 8, 9, 6, 11, 29, 28, 31, 30};
    if (!link.isConnected(false)) return;
    link.update();
    for (int deck = 0; deck < 2; ++deck) {
        benchmark::DoNotOptimize(link.BPM(deck));
        benchmark::DoNotOptimize(link.songPosition(deck));
        benchmark::DoNotOptimize(link.songVelocity(deck));
        benchmark::DoNotOptimize(link.songVelocity(deck));
    }
    if (link.supportsControl(ExternalControlInterface::kCrossfader))
        benchmark::DoNotOptimize(link.faderValue(0, ExternalControlInterface::kCrossfader));
    if (link.supportsControl(ExternalControlInterface::kCueFader))
        benchmark::DoNotOptimize(link.faderValue(0, ExternalControlInterface::kCueFader));
    // Decks 0 and 1 are read together, so two inputs must be supported; with only one, neither
    // deck is read.
    if (link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader) >= 2)
        for (int deck = 0; deck < 2; ++deck)
            benchmark::DoNotOptimize(link.faderValue(deck, ExternalControlInterface::kUpfader));
    if (link.supportsControl(ExternalControlInterface::kCrossfaderContour))
        benchmark::DoNotOptimize(link.faderValue(0, ExternalControlInterface::kCrossfaderContour));
    if (link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfaderContour) >= 2)
        for (int deck = 0; deck < 2; ++deck)
            benchmark::DoNotOptimize(link.faderValue(deck, ExternalControlInterface::kUpfaderContour));
    for (unsigned index = 0; index < 9; ++index)
        link.updateControlDefinition(definitions[index], kSlots[index]);
    for (int deck = 0; deck < 2; ++deck) {
        benchmark::DoNotOptimize(link.outputLevel(deck));
        for (unsigned bin = 0; bin < 8; ++bin)
            benchmark::DoNotOptimize(link.FFTBin(bin, deck));
        if (link.supportsBeat(deck)) benchmark::DoNotOptimize(link.beatForTime(1.0f, 120.0f, deck));
    }
}

void runFrames(benchmark::State& state, bool older)
{
    const auto folder = std::filesystem::temp_directory_path() / ("dj_link_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner block ends before remove_all, so the link and the published segment are
        // destroyed while the folder still exists. `front` is declared after `published` and is
        // therefore destroyed before it.
        platra_sim::SimState sim;
        sim.decks[0].position = 12.0;
        sim.decks[1].velocity = 1.0;
        const platra_sim::Words words = older ? platra_sim::olderLayout(sim) : platra_sim::newerLayout(sim);
        // The file name and the size follow the layout: the older one has a fixed size in bytes,
        // the newer one takes four bytes for each word.
        platra_sim::PublishedSegment published((folder / (older ? "pll_sharing" : "pllv_shar1")).string(),
                                               older ? platra_sim::kOlderSegmentBytes : words.size() * 4);
        published.write(words);
        PlatraLinkSettings settings;
        // One identifier names this process and the other is "none", so that the choice matches
        // the layout published above.
        settings.platraLiveIdentifier = older ? ownIdentifier() : "none";
        settings.platraDJIdentifier = older ? "none" : ownIdentifier();
        settings.olderKeyFile = (folder / "pll_sharing").string();
        settings.newerKeyFolder = folder.string();
        ExternalControl front(std::make_unique<PlatraExternalControl>(settings));
        // The lookups below need the definitions to exist, and the pointers stay in use until the
        // loop has ended.
        createControlDefinitions();
        ControlDefinition* definitions[9];
        for (unsigned index = 0; index < 9; ++index)
            definitions[index] = controlDefinitionAt(index + 1);
        // There is no return here: after SkipWithError the loop runs no iterations, and control
        // still reaches the clean-up of the definitions and the folder.
        if (!front.connect()) state.SkipWithError("the link did not attach the segment");
        for (auto _ : state)
            frameReads(front, definitions);
        freeControlDefinitions();
    }
    std::filesystem::remove_all(folder);
}

void BM_DJLinkFrameNewerLayout(benchmark::State& state)
{
    runFrames(state, false);
}
void BM_DJLinkFrameOlderLayout(benchmark::State& state)
{
    runFrames(state, true);
}
BENCHMARK(BM_DJLinkFrameNewerLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DJLinkFrameOlderLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
