// Every kind of media a performance can show (a clip, a Hap clip, a picture, a GIF, a composition,
// album art), recorded through the real frame loop on deck B, on a sampler pad and as an overlay,
// and exported offline into a movie through the real renderer and FFmpeg; the ffmpeg command line
// decodes the movie and each frame must show the media. Sources made during the export must be
// made with the export's context current: one made without any context aborts the program
// inside libepoxy, so each case runs in a child process of its own (the same test program),
// where an abort is seen as such and does not end the other cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/BuiltInUnitSources.h"
#include "app/OverlayServices.h"
#include "app/RecordingExport.h"
#include "app/RecordingFrameAdapter.h"
#include "app/SamplerServices.h"
#include "composition/CompositionSource.h"
#include "media/AlbumArtSource.h"
#include "media/ImageSource.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayTestSupport.h"
#include "recording/RecordingManager.h"
#include "render/UnitStages.h"
#include "sampler/SamplerChannel.h"
#include "sampler/SamplerManager.h"
#include "support/ChildTestRun.h"
#include "support/DecodedMovie.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMovieWidth = 160, kMovieHeight = 90;
constexpr int kProbeWidth = 16, kProbeHeight = 9;

enum class Kind { Clip, Hap, Picture, GIF, Composition, AlbumArt };
enum class Place { Deck, Pad, Overlay };

struct Case {
    const char* name;
    Kind kind;
    Place place;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// The media's colour, which neither the red deck A nor the black of an empty picture has.
constexpr int kRed = 32, kGreen = 224, kBlue = 32;
const char* const kColour = "0x20E020";

// A copy of an audio file with the picture as its ID3v2 cover, tagged by mutagen (Debian's
// python3-mutagen, so the system interpreter).
fs::path taggedMP3(const fs::path& audio, const fs::path& cover)
{
    const fs::path target = test::TempHome::path() / "song with cover.mp3";
    fs::copy_file(audio, target, fs::copy_options::overwrite_existing);
    const std::string script =
        "import sys\nfrom mutagen.id3 import ID3, APIC\ntags = ID3()\n"
        "tags.add(APIC(encoding=3, mime='image/png', type=3, desc='Cover', "
        "data=open(sys.argv[2], 'rb').read()))\ntags.save(sys.argv[1])\n";
    if (test::runProgram({"/usr/bin/python3", "-c", script, target.string(), cover.string()}) != 0) return {};
    return target;
}

// The media file of a kind, all in the one colour, longer than any recording here.
fs::path mediaOf(Kind kind)
{
    const std::string colour = std::string("color=c=") + kColour + ":s=64x48:r=25:d=20";
    switch (kind) {
        case Kind::Clip:
            return test::mediaFixture("kinds-green.mp4",
                                      {"-f", "lavfi", "-i", colour, "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        case Kind::Hap:
            return test::mediaFixture("kinds-green-hap.mov", {"-f", "lavfi", "-i", colour, "-c:v", "hap"});
        case Kind::Picture:
            return test::imageFixture("kinds-green.png", {"-size", "64x48", "xc:rgb(32,224,32)"});
        case Kind::GIF:
            return test::imageFixture("kinds-green.gif", {"-delay", "50", "-size", "64x48", "xc:rgb(32,224,32)", "(",
                                                          "-clone", "0", ")", "-loop", "0"});
        case Kind::Composition: {
            const fs::path file = test::TempHome::path() / "green.fs";
            std::ofstream(file) << "/*{\"ISFVSN\": \"2\"}*/\nvoid main() { gl_FragColor = vec4(" << kRed / 255.0 << ", "
                                << kGreen / 255.0 << ", " << kBlue / 255.0 << ", 1.0); }\n";
            return file;
        }
        case Kind::AlbumArt: {
            const fs::path cover = test::imageFixture(
                "kinds-cover.png", {"-size", "64x48", "xc:rgb(32,224,32)", "-define", "png:color-type=2"});
            const fs::path song = test::mediaFixture("kinds-tone.mp3", {"-f", "lavfi", "-i", "sine=duration=20"});
            return taggedMP3(song, cover);
        }
    }
    return {};
}

bool showsMedia(int red, int green, int blue)
{
    return std::abs(red - kRed) < 40 && std::abs(green - kGreen) < 40 && std::abs(blue - kBlue) < 40;
}

class ExportedMediaKinds : public test::FrameLoopFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        test::ensureTextApplication();  // before the fixture makes a plain event loop
        FrameLoopFixture::SetUp();
        CompositionSource::load();
        ImageSource::load();
        AlbumArtMP3Source::load();
        parts.mixer.services.recordingManager = &adapter;
        sampler = std::make_unique<SamplerServices>(loop, view.get(), (test::TempHome::path() / "settings").string());
        sampler->plugInto(parts.mixer.services);
        renderer->setStages(std::make_unique<UnitStages>(builtInUnitSources()));
        overlays.plugInto(parts.mixer.services);
        loop.setParts(parts);
        recordingPath = test::TempHome::path() / "show.PrasketPerformance";
        moviePath = test::TempHome::path() / "show.mov";
    }

    void TearDown() override
    {
        manager.stopRecording();
        if (sampler) sampler->ejectAll();
        sampler.reset();
        view->makeCurrent();
        overlays.openGLDealloc();
        view->doneCurrent();
        FrameLoopFixture::TearDown();
    }

    // One frame, with the main thread's share of the loading done before it; its centre colour.
    test::RGBA stepWithLoads()
    {
        QCoreApplication::processEvents();
        for (auto& deck : decks)
            if (deck->isLoadedInDisplayThread() && deck->needsDisplayThreadLoadCompletion())
                deck->completeDisplayThreadLoad();
        sampler->pollTick(nullptr);
        step();
        ++framesStepped;
        return centre();
    }

    // Frames run until the output's centre shows a colour (or a limit passes).
    bool stepUntil(const std::function<bool(const test::RGBA&)>& shows)
    {
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < limit) {
            if (shows(stepWithLoads())) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Puts the media on its place: deck B (with the crossfader over at B), pad 1 (playing over
    // the mix) or the image or composition overlay.
    void place(Place where, Kind kind, const fs::path& media)
    {
        switch (where) {
            case Place::Deck:
                decks[1]->loadMedia(media.string());
                break;
            case Place::Pad: {
                SamplerChannel* pad = sampler->manager().samplerChannel(0);
                pad->loadMedia(media.string());
                pad->looping(true);
                pad->play(true, true);
                break;
            }
            case Place::Overlay: {
                OverlayStateModel& state = overlays.state();
                if (kind == Kind::Composition) {
                    state.setCompositionPath(media.string());
                    state.setCompositionOpacity(1.0);
                    state.setCompositionEnabled(true);
                } else {
                    state.setImagePath(media.string());
                    state.setImageScale(1.0);
                    state.setImageOpacity(1.0);
                    state.setImageEffect(OverlayEffectUnitsController::kNone, 0.0);
                    state.setImageEnabled(true);
                }
                break;
            }
        }
    }

    // Deck A plays the red clip. The recording starts with the blue clip on deck B or pad 1 (with
    // nothing over the mix for an overlay), and a sixth of a second in the media replaces it, as
    // a performer drops a file on a playing deck; half a second of the media follows.
    void recordPerformance(const Case& c)
    {
        const fs::path media = mediaOf(c.kind);
        ASSERT_FALSE(media.empty());
        decks[0]->loadMedia(tintedClip("tint-red.mp4", "220", "20").string());
        deckManager.setSmoothedMix(c.place == Place::Deck ? 1.0f : 0.0f);
        const auto blue = [](const test::RGBA& colour) { return colour[2] > 180 && colour[0] < 60; };
        const auto red = [](const test::RGBA& colour) { return colour[0] > 180 && colour[2] < 60; };
        const auto shown = [](const test::RGBA& colour) { return showsMedia(colour[0], colour[1], colour[2]); };
        if (c.place != Place::Overlay) place(c.place, Kind::Clip, tintedClip("tint-blue.mp4", "20", "220"));
        ASSERT_TRUE(stepUntil(c.place == Place::Overlay ? std::function(red) : std::function(blue)))
            << "the live output never showed the first media";
        manager.startRecording(recordingPath.string());
        framesStepped = 0;
        for (int frame = 0; frame < 10; ++frame)
            stepWithLoads();
        place(c.place, c.kind, media);
        ASSERT_TRUE(stepUntil(shown)) << "the live output never showed " << media;
        shownAt = double(framesStepped) / 60.0;
        for (int frame = 0; frame < 30; ++frame)
            ASSERT_TRUE(shown(stepWithLoads())) << "live frame " << frame << " after it showed";
        manager.stopRecording();
        ASSERT_EQ(manager.status(), std::nullopt);
        // The performer has since taken the overlays away: the export must load them itself.
        overlays.state().setImagePath("");
        overlays.state().setCompositionPath("");
        step();
        // The export runs with the display link stopped and the decks and pads emptied, as the
        // application's export mode has them: every medium is loaded again by the export.
        link->stop();
        for (auto& deck : decks)
            deck->ejectMedia();
        sampler->ejectAll();
    }

    // Exports the recording as the application does, with every deck, pad and overlay lent.
    void exportAndCheckFrames()
    {
        RecordingExportParts exportParts;
        exportParts.recordings = &manager;
        exportParts.decks = &deckManager;
        exportParts.sampler = &sampler->manager();
        exportParts.renderer = renderer.get();
        exportParts.context = view;
        exportParts.overlayRenderer = overlays.sharedRenderer();
        exportParts.compositionOverlay = [this] { return overlays.compositionOverlay(); };
        RecordingExportRequest request;
        request.recordingPath = recordingPath.string();
        request.moviePath = moviePath.string();
        request.width = kMovieWidth;
        request.height = kMovieHeight;
        request.enableFrameBlending = false;
        const MovieExporter::Result result = exportRecording(exportParts, request);
        ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
        EXPECT_EQ(result.warning, "");
        EXPECT_FALSE(fs::exists(moviePath.string() + ".exporting"));
        const auto frames = test::decodedMovieFrames(moviePath, kProbeWidth, kProbeHeight);
        ASSERT_EQ(int64_t(frames.size()), result.frames);
        // From a frame after the live output showed it, every movie frame shows it.
        const size_t first = size_t(std::ceil(shownAt * 30.0)) + 1;
        ASSERT_GE(frames.size(), first + 10);
        for (size_t index = first; index < frames.size(); ++index) {
            const uint8_t* pixel = test::centrePixel(frames[index], kProbeWidth, kProbeHeight);
            EXPECT_TRUE(showsMedia(pixel[0], pixel[1], pixel[2]))
                << "movie frame " << index << " shows " << int(pixel[0]) << " " << int(pixel[1]) << " "
                << int(pixel[2]);
        }
    }

    RecordingManager manager;
    RecordingFrameAdapter adapter{manager};
    OverlayServices overlays;
    std::unique_ptr<SamplerServices> sampler;
    int framesStepped = 0;
    double shownAt = 0.0;  // recording time at which the live output first showed the media
    fs::path recordingPath;
    fs::path moviePath;
};

// One case, run by the test below in a process of its own.
TEST_P(ExportedMediaKinds, DISABLED_RecordAndExport)
{
    recordPerformance(GetParam());
    if (!HasFailure()) exportAndCheckFrames();
}

// Runs a case's recording and export in a child process; its status tells whether every check held,
// and an abort is reported as the signal the child died of, with what it wrote.
class ExportedMediaKindsInAChild : public ::testing::TestWithParam<Case> {};

TEST_P(ExportedMediaKindsInAChild, TheExportedMovieShowsTheMediaInEveryFrame)
{
    test::expectChildTestPasses(std::string("Kinds/ExportedMediaKinds.DISABLED_RecordAndExport/") + GetParam().name);
}

const Case kCases[] = {
    {"ClipOnDeck", Kind::Clip, Place::Deck},
    {"HapOnDeck", Kind::Hap, Place::Deck},
    {"PictureOnDeck", Kind::Picture, Place::Deck},
    {"GIFOnDeck", Kind::GIF, Place::Deck},
    {"CompositionOnDeck", Kind::Composition, Place::Deck},
    {"AlbumArtOnDeck", Kind::AlbumArt, Place::Deck},
    {"ClipOnPad", Kind::Clip, Place::Pad},
    {"HapOnPad", Kind::Hap, Place::Pad},
    {"PictureOnPad", Kind::Picture, Place::Pad},
    {"GIFOnPad", Kind::GIF, Place::Pad},
    {"CompositionOnPad", Kind::Composition, Place::Pad},
    {"AlbumArtOnPad", Kind::AlbumArt, Place::Pad},
    {"PictureOverlay", Kind::Picture, Place::Overlay},
    {"GIFOverlay", Kind::GIF, Place::Overlay},
    {"CompositionOverlay", Kind::Composition, Place::Overlay},
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportedMediaKinds, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Kinds, ExportedMediaKindsInAChild, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace prasket
