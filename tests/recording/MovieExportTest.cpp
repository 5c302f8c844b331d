// A performance recorded through the real frame loop (two generated clips on real decks, a
// crossfade) and exported offline into movies through the real renderer and FFmpeg; ffprobe and
// the ffmpeg command line check what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "OptionsDialogDriver.h"
#include "app/ExportMediaChannels.h"
#include "app/ExportWindows.h"
#include "app/OverlayServices.h"
#include "app/RecordingExport.h"
#include "app/RecordingFrameAdapter.h"
#include "composition/CompositionSource.h"
#include "effects/BuiltInTransitions.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayTestSupport.h"
#include "panels/recording/MovieExportOptionsDialog.h"
#include "platform/UserDefaults.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "render/UnitStages.h"
#include "support/DecodedMovie.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

constexpr int kMovieWidth = 640, kMovieHeight = 360;
// Frames are compared scaled down to this size.
constexpr int kProbeWidth = 64, kProbeHeight = 36;

struct LiveFrame {
    double time;  // recording time
    test::RGBA centre;
};

// What ffprobe says of a movie, as key=value lines per stream and for the container.
std::map<std::string, std::string> probe(
    const fs::path& movie, const std::string& streams,
    const std::string& entries = "stream=codec_type,codec_name,width,height,nb_read_frames,pix_fmt:format=duration")
{
    const fs::path out = movie.string() + ".probe.txt";
    EXPECT_EQ(test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", streams, "-show_entries",
                                entries, "-of", "default=nw=1", "-o", out.string(), movie.string()}),
              0);
    std::map<std::string, std::string> values;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

class MovieExportTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        test::ensureTextApplication();  // before the fixture makes a plain event loop
        FrameLoopFixture::SetUp();
        parts.mixer.services.recordingManager = &adapter;
        loop.setParts(parts);
        recordingPath = test::TempHome::path() / "show.PrasketPerformance";
        moviePath = test::TempHome::path() / "show.mov";
    }

    void TearDown() override
    {
        manager.stopRecording();
        view->makeCurrent();
        overlays.openGLDealloc();
        view->doneCurrent();
        FrameLoopFixture::TearDown();
    }

    // One second of a crossfade from deck A to deck B while both play, recorded with a sine
    // sibling sound made by ffmpeg; keeps the centre colour of every live frame. beforeFrame is
    // called with each frame's index before it is rendered.
    void recordPerformance(const std::function<void(int)>& beforeFrame = {})
    {
        ASSERT_TRUE(loadBothDecks());
        deckManager.setSmoothedMix(0.0f);
        ASSERT_TRUE(stepUntilBothPrepared());
        manager.startRecording(recordingPath.string());
        for (int index = 0; index < 60; ++index) {
            deckManager.setSmoothedMix(float(index) / 60.0f);
            if (beforeFrame) beforeFrame(index);
            step();
            displayLock.lock();
            const double time = loop.lastRenderAttributes()->transitionAttributes()->renderTime;
            displayLock.unlock();
            live.push_back({time, centre()});
        }
        manager.stopRecording();
        ASSERT_EQ(manager.status(), std::nullopt);
        ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=2", "-c:a", "pcm_s16le",
                                    recordingPath.string() + ".wav"}),
                  0);
        // The export runs with the display link stopped, as the application's start action does.
        link->stop();
    }

    RecordingExportParts exportParts()
    {
        RecordingExportParts parts;
        parts.recordings = &manager;
        parts.decks = &deckManager;
        parts.renderer = renderer.get();
        parts.context = view;
        return parts;
    }

    RecordingExportRequest exportRequest() const
    {
        RecordingExportRequest request;
        request.recordingPath = recordingPath.string();
        request.moviePath = moviePath.string();
        request.width = kMovieWidth;
        request.height = kMovieHeight;
        request.enableFrameBlending = false;
        return request;
    }

    // The overlays take part in the frames from now on, drawn by the stages of these units.
    void plugInOverlays(UnitSources units)
    {
        renderer->setStages(std::make_unique<UnitStages>(std::move(units)));
        overlays.plugInto(parts.mixer.services);
        loop.setParts(parts);
    }

    // Exports with the application's overlays; every movie frame, scaled down.
    std::vector<std::vector<uint8_t>> exportFramesWithOverlays(const RecordingExportRequest& request)
    {
        RecordingExportParts withOverlays = exportParts();
        withOverlays.overlayRenderer = overlays.sharedRenderer();
        withOverlays.compositionOverlay = [this] { return overlays.compositionOverlay(); };
        const MovieExporter::Result result = exportRecording(withOverlays, request);
        EXPECT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
        std::vector<std::vector<uint8_t>> frames = test::decodedMovieFrames(moviePath, kProbeWidth, kProbeHeight);
        EXPECT_EQ(int64_t(frames.size()), result.frames);
        return frames;
    }

    // Exports with the application's overlays; the colour at the centre of each movie frame.
    std::vector<test::RGBA> exportWithOverlays(const RecordingExportRequest& request)
    {
        std::vector<test::RGBA> centres;
        for (const auto& frame : exportFramesWithOverlays(request)) {
            const uint8_t* pixel = test::centrePixel(frame, kProbeWidth, kProbeHeight);
            centres.push_back({pixel[0], pixel[1], pixel[2], 255});
        }
        return centres;
    }

    // The live frame nearest the recording time.
    const LiveFrame& liveFrameAt(double time) const
    {
        const LiveFrame* best = &live.front();
        for (const LiveFrame& frame : live)
            if (std::abs(frame.time - time) < std::abs(best->time - time)) best = &frame;
        return *best;
    }

    RecordingManager manager;
    RecordingFrameAdapter adapter{manager};
    OverlayServices overlays;  // plugged in by the overlay tests only
    fs::path recordingPath;
    fs::path moviePath;
    std::vector<LiveFrame> live;
};

TEST_F(MovieExportTest, ARecordedPerformanceExportsWithItsFramesAndSound)
{
    recordPerformance();
    const double duration = live.back().time;
    RenderContext* deckContext = decks[0]->glContext();
    MovieExporter::Result result = exportRecording(exportParts(), exportRequest());
    EXPECT_EQ(decks[0]->glContext(), deckContext);  // the decks and the renderer are given back
    EXPECT_EQ(renderer->openGLContext(), view);
    ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
    EXPECT_TRUE(result.hasSound);
    EXPECT_FALSE(fs::exists(moviePath.string() + ".exporting"));

    // 30 frames a second in units of 1/600 s while the frame's time is inside the recording.
    int64_t expectedFrames = 0;
    while (double(expectedFrames * 20) / 600.0 < duration)
        ++expectedFrames;
    EXPECT_EQ(result.frames, expectedFrames);
    auto video = probe(moviePath, "v");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], std::to_string(kMovieWidth));
    EXPECT_EQ(video["height"], std::to_string(kMovieHeight));
    EXPECT_EQ(video["nb_read_frames"], std::to_string(expectedFrames));
    EXPECT_NEAR(std::stod(video["duration"]), double(expectedFrames) / 30.0, 0.05);
    auto sound = probe(moviePath, "a");
    EXPECT_EQ(sound["codec_type"], "audio");
    EXPECT_EQ(sound["codec_name"], "aac");
    // A reader that is not FFmpeg (mutagen, Debian's python3-mutagen) finds the stereo AAC track
    // and its length.
    const fs::path told = moviePath.string() + ".mutagen.txt";
    ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c",
                                "import sys\nfrom mutagen.mp4 import MP4\ninfo = MP4(sys.argv[1]).info\n"
                                "open(sys.argv[2], 'w').write('%s %d %.3f' % (info.codec, info.channels, info.length))",
                                moviePath.string(), told.string()}),
              0);
    std::ifstream toldIn(told);
    std::string codec;
    int channels = 0;
    double length = 0.0;
    toldIn >> codec >> channels >> length;
    EXPECT_EQ(codec, "mp4a");
    EXPECT_EQ(channels, 2);
    EXPECT_NEAR(length, duration, 0.05);

    // Each movie frame shows what the live output showed at its time: the clip's frame index in
    // green and the crossfade between the red and the blue deck.
    const auto frames = test::decodedMovieFrames(moviePath, kProbeWidth, kProbeHeight);
    ASSERT_EQ(int64_t(frames.size()), expectedFrames);
    for (int64_t index : {int64_t(1), expectedFrames / 3, expectedFrames / 2, expectedFrames - 2}) {
        SCOPED_TRACE(index);
        const LiveFrame& expected = liveFrameAt(double(index) / 30.0);
        const uint8_t* pixel = test::centrePixel(frames[size_t(index)], kProbeWidth, kProbeHeight);
        EXPECT_NEAR(pixel[0], expected.centre[0], 8);
        EXPECT_NEAR(pixel[1], expected.centre[1], 8);
        EXPECT_NEAR(pixel[2], expected.centre[2], 8);
    }
}

TEST_F(MovieExportTest, EveryMovieFormatWritesWhatPlayersRead)
{
    recordPerformance();
    struct Case {
        const char* name;
        MovieExportSettings settings;
        const char* codec;
        const char* pixelFormat;
        int passes;
    };
    MovieExportSettings proRes, motionJPEG, twoPass = exportPreset(8)->settings;
    proRes.codec = ExportVideoCodec::ProRes;
    motionJPEG.codec = ExportVideoCodec::MJPEG;
    const Case cases[] = {
        {"ProRes", proRes, "prores", "yuv422p10le", 1},
        {"Motion JPEG", motionJPEG, "mjpeg", "yuvj422p", 1},
        {"two-pass H.264 at 29.97", twoPass, "h264", "yuv420p", 2},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordingExportRequest request = exportRequest();
        request.settings = entry.settings;
        const MovieExporter::Result result = exportRecording(exportParts(), request);
        ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
        EXPECT_EQ(result.passes, entry.passes);
        EXPECT_FALSE(fs::exists(moviePath.string() + ".x264-stats"));
        auto video = probe(moviePath, "v");
        EXPECT_EQ(video["codec_name"], entry.codec);
        EXPECT_EQ(video["pix_fmt"], entry.pixelFormat);
        EXPECT_EQ(video["nb_read_frames"], std::to_string(result.frames));
        // The second pass renders the whole range again: the last frame still shows the end.
        const auto frames = test::decodedMovieFrames(moviePath, kProbeWidth, kProbeHeight);
        ASSERT_FALSE(frames.empty());
        const uint8_t* pixel = test::centrePixel(frames.back(), kProbeWidth, kProbeHeight);
        const LiveFrame& expected = liveFrameAt(double(frames.size() - 1) / entry.settings.framesPerSecond);
        EXPECT_NEAR(pixel[2], expected.centre[2], 10);
    }
}

// The indexes of the movie's key frames, as ffprobe reads them.
std::vector<int> keyFrames(const fs::path& movie)
{
    const fs::path out = movie.string() + ".keys.txt";
    EXPECT_EQ(test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=key_frame",
                                "-of", "csv=p=0", "-o", out.string(), movie.string()}),
              0);
    std::vector<int> keys;
    std::ifstream in(out);
    int index = 0;
    for (std::string line; std::getline(in, line); ++index)
        if (line.starts_with("1")) keys.push_back(index);
    return keys;
}

// What a performer chooses in a format's Options dialog, opened from the Export window, is what
// the movie is written with: ffprobe reads back the frame rate, the codec's profile, the key
// frames and the sound's bit rate.
TEST_F(MovieExportTest, OptionsChosenForAFormatReachItsMovie)
{
    if (!test::widgetApplicationAvailable()) GTEST_SKIP() << "no DISPLAY";
    recordPerformance();
    platform::UserDefaults defaults((test::TempHome::path() / "prefs.conf").string());
    defaults.registerDefaults({{"exportDimensionsSelect", std::string("640360")},
                               {"exportPresetSelect", std::string("0")},
                               {"exportComponentSubType", std::string("1299148630")},
                               {"exportComponentManufacturer", std::string("1634758764")},
                               {"exportEnableImageOverlay", std::string("YES")},
                               {"exportEnableTextOverlay", std::string("YES")},
                               {"exportEnableQuartzCompositionOverlay", std::string("YES")}});
    const std::string settingsFolder = (test::TempHome::path() / "settings").string();
    using Dialog = MovieExportOptionsDialog;
    auto pick = [](QComboBox* box, const QString& title) { box->setCurrentIndex(box->findText(title)); };
    struct Case {
        const char* format;
        std::function<void(Dialog&)> fill;
        std::map<std::string, std::string> video;
        int keyFrameInterval;  // the longest run from one key frame to the next; 0: not checked
        int audioBitRate;
    };
    const Case cases[] = {
        {"Movie to QuickTime Movie",
         [&](Dialog& dialog) {
             pick(dialog.frameRatePopUp(), "25 FPS");
             pick(dialog.qualityPopUp(), "Best");
             dialog.keyFrameField()->setValue(4);
             pick(dialog.audioBitRatePopUp(), "128 kbps");
         },
         {{"codec_name", "h264"}, {"r_frame_rate", "25/1"}},
         4,
         128000},
        {"Movie to MPEG-4",
         [&](Dialog& dialog) {
             pick(dialog.frameRatePopUp(), "29.97 FPS");
             pick(dialog.passesPopUp(), "Multi-pass");
         },
         {{"codec_name", "h264"}, {"r_frame_rate", "2997/100"}},
         0,
         192000},
        {"Movie to ProRes 422 QuickTime Movie",
         [&](Dialog& dialog) {
             pick(dialog.frameRatePopUp(), "50 FPS");
             pick(dialog.qualityPopUp(), "HQ");
             pick(dialog.audioBitRatePopUp(), "256 kbps");
         },
         {{"codec_name", "prores"}, {"profile", "HQ"}, {"r_frame_rate", "50/1"}},
         0,
         256000},
        {"Movie to Motion JPEG QuickTime Movie",
         [&](Dialog& dialog) { pick(dialog.frameRatePopUp(), "24 FPS"); },
         {{"codec_name", "mjpeg"}, {"r_frame_rate", "24/1"}},
         0,
         192000},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.format);
        ExportWindow window(defaults, 1.0, kMovieWidth, kMovieHeight, 0, nullptr, settingsFolder);
        window.componentPopUp()->setCurrentIndex(window.componentPopUp()->findText(entry.format));
        ASSERT_TRUE(window.optionsButton()->isEnabled());
        test::answerNextDialog<Dialog>(entry.fill);
        window.optionsButton()->click();

        RecordingExportRequest request = window.request();
        request.recordingPath = recordingPath.string();
        moviePath = test::TempHome::path() / ("options." + window.fileExtension());
        request.moviePath = moviePath.string();
        const MovieExporter::Result result = exportRecording(exportParts(), request);
        ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
        auto video = probe(moviePath, "v", "stream=codec_name,profile,r_frame_rate");
        for (const auto& [key, value] : entry.video)
            EXPECT_EQ(video[key], value) << key;
        if (entry.keyFrameInterval > 0) {
            // The encoder may add key frames at cuts, but never waits longer than the interval.
            std::vector<int> keys = keyFrames(moviePath);
            keys.push_back(int(result.frames));
            ASSERT_EQ(keys.front(), 0);
            for (size_t index = 1; index < keys.size(); ++index)
                EXPECT_LE(keys[index] - keys[index - 1], entry.keyFrameInterval) << "after frame " << keys[index - 1];
        }
        auto sound = probe(moviePath, "a", "stream=codec_name,bit_rate");
        EXPECT_EQ(sound["codec_name"], "aac");
        EXPECT_NEAR(std::stod(sound["bit_rate"]), entry.audioBitRate, entry.audioBitRate * 0.1) << sound["bit_rate"];
    }
}

TEST_F(MovieExportTest, ACancelledExportLeavesNoFileAndKeepsTheOldOne)
{
    recordPerformance();
    {
        std::ofstream old(moviePath);
        old << "an earlier movie";
    }
    MovieExporter::Result result = exportRecording(exportParts(), exportRequest(), [] { return false; });
    EXPECT_EQ(result.outcome, MovieExporter::Outcome::Cancelled);
    EXPECT_LE(result.frames, 1);  // cancelled at its first pump
    EXPECT_FALSE(fs::exists(moviePath.string() + ".exporting"));
    std::ifstream old(moviePath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an earlier movie");
}

TEST_F(MovieExportTest, RecordingsAndSettingsThatCannotBeExportedFailWithTheirError)
{
    recordPerformance();
    const uintmax_t size = fs::file_size(recordingPath);
    struct Case {
        const char* name;
        std::function<void(RecordingExportRequest&)> prepare;
        std::string error;
    } cases[] = {
        {"side-by-side arrangement", [](RecordingExportRequest& request) { request.outputArrangement = 1; },
         "This output arrangement cannot be exported: choose the mix, deck A or deck B."},
        {"odd size", [](RecordingExportRequest& request) { request.width = 641; },
         "The movie size must be even and at least 8 x 8."},
        {"empty range",
         [](RecordingExportRequest& request) {
             request.startTime = 0.5;
             request.endTime = 0.5;
         },
         "The export range is empty."},
        {"damaged recording",
         [&](RecordingExportRequest&) {
             std::fstream file(recordingPath, std::ios::in | std::ios::out | std::ios::binary);
             file.write("garbage!", 8);  // over the version chunk
         },
         OutputDataReader::kReadErrorText},
        {"missing recording", [&](RecordingExportRequest& request) { request.recordingPath += ".gone"; },
         OutputDataReader::kReadErrorText},
    };
    ASSERT_GT(size, 8u);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordingExportRequest request = exportRequest();
        entry.prepare(request);
        MovieExporter::Result result = exportRecording(exportParts(), request);
        EXPECT_EQ(result.outcome, MovieExporter::Outcome::Failed);
        EXPECT_EQ(result.error, entry.error);
        EXPECT_FALSE(fs::exists(moviePath));
        EXPECT_FALSE(fs::exists(moviePath.string() + ".exporting"));
    }
}

TEST_F(MovieExportTest, RecordedOverlaysShowFromTheirChangeOnAndNotWhenSwitchedOff)
{
    UnitSources units;
    units.overlayEffectUnits = [] { return std::make_unique<OverlayEffectUnitsController>(); };
    plugInOverlays(std::move(units));
    // Pictures as wide as the output in colours the decks never show: the crossfade between the
    // red and the blue deck always keeps red or blue above 100.
    const fs::path green = test::TempHome::path() / "green.png", magenta = test::TempHome::path() / "magenta.png";
    for (const auto& [picture, colour] : {std::pair{green, "0x00FF00"}, std::pair{magenta, "0xFF00FF"}}) {
        ASSERT_EQ(
            test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              std::string("color=c=") + colour + ":s=160x90", "-frames:v", "1", picture.string()}),
            0);
    }
    OverlayStateModel& state = overlays.state();
    state.setImagePath(green.string());
    state.setImageScale(1.0);
    state.setImageOpacity(1.0);
    state.setImageEffect(OverlayEffectUnitsController::kNone, 0.0);
    state.setImageEnabled(false);
    // Shown from frame 20, another picture from frame 40.
    recordPerformance([&](int frame) {
        if (frame == 20) state.setImageEnabled(true);
        if (frame == 40) state.setImagePath(magenta.string());
    });
    const double shownTime = live[20].time, changedTime = live[40].time;
    ASSERT_GT(live[40].centre[0], 200);  // the live output showed the picture
    ASSERT_LT(live[40].centre[1], 60);

    enum class Seen { Decks, Green, Magenta };
    auto seen = [](const test::RGBA& colour) {
        if (colour[0] < 60 && colour[2] < 60 && colour[1] > 200) return Seen::Green;
        if (colour[0] > 200 && colour[2] > 200 && colour[1] < 60) return Seen::Magenta;
        EXPECT_GT(std::max(colour[0], colour[2]), 100);
        return Seen::Decks;
    };
    for (bool imageOverlay : {true, false}) {
        SCOPED_TRACE(imageOverlay ? "image overlay exported" : "image overlay switched off");
        RecordingExportRequest request = exportRequest();
        request.enableImageOverlay = imageOverlay;
        const std::vector<test::RGBA> centres = exportWithOverlays(request);
        ASSERT_FALSE(centres.empty());
        int shown = 0;
        for (size_t index = 0; index < centres.size(); ++index) {
            const double time = double(index) / 30.0;
            SCOPED_TRACE(time);
            // A frame within a frame of a change may show either side of it.
            if (std::abs(time - shownTime) < 0.04 || std::abs(time - changedTime) < 0.04) continue;
            Seen expected = Seen::Decks;
            if (imageOverlay && time > shownTime) expected = time > changedTime ? Seen::Magenta : Seen::Green;
            EXPECT_EQ(seen(centres[index]), expected);
            shown += expected != Seen::Decks ? 1 : 0;
        }
        if (imageOverlay) {
            EXPECT_GT(shown, 10);
        }
    }
}

// The text over the mix comes back in the export from the frame it was switched on, with the
// text recorded for each time; switched off for the export, it is not drawn.
TEST_F(MovieExportTest, TheTextOverlayIsExportedWithItsRecordedText)
{
    UnitSources units;
    units.overlayEffectUnits = [] { return std::make_unique<OverlayEffectUnitsController>(); };
    plugInOverlays(std::move(units));
    OverlayStateModel& state = overlays.state();
    state.setText("H");
    state.setTextHeight(1.0);
    state.setTextColour(1.0, 1.0, 1.0);
    state.setTextEffect(OverlayEffectUnitsController::kNone, 0.0);
    state.setTextEnabled(false);
    // Shown from frame 20, twice as long from frame 40.
    recordPerformance([&](int frame) {
        if (frame == 20) state.setTextEnabled(true);
        if (frame == 40) state.setText("HHHH");
    });
    const double shownTime = live[20].time, changedTime = live[40].time;

    // Only the white text makes pixels bright in all three colours: the decks are red and blue.
    auto whitePixels = [](const std::vector<uint8_t>& frame) {
        int count = 0;
        for (size_t index = 0; index + 2 < frame.size(); index += 3)
            if (frame[index] > 160 && frame[index + 1] > 160 && frame[index + 2] > 160) ++count;
        return count;
    };
    for (bool textOverlay : {true, false}) {
        SCOPED_TRACE(textOverlay ? "text overlay exported" : "text overlay switched off");
        RecordingExportRequest request = exportRequest();
        request.enableTextOverlay = textOverlay;
        const std::vector<std::vector<uint8_t>> frames = exportFramesWithOverlays(request);
        ASSERT_FALSE(frames.empty());
        int shortText = 0, longText = 0;
        for (size_t index = 0; index < frames.size(); ++index) {
            const double time = double(index) / 30.0;
            SCOPED_TRACE(time);
            // A frame within a frame of a change may show either side of it.
            if (std::abs(time - shownTime) < 0.04 || std::abs(time - changedTime) < 0.04) continue;
            const int white = whitePixels(frames[index]);
            if (!textOverlay || time < shownTime) {
                EXPECT_EQ(white, 0);
            } else {
                EXPECT_GT(white, 0);
                if (time < changedTime && !shortText) shortText = white;
                if (time > changedTime && !longText) longText = white;
            }
        }
        if (textOverlay) {
            EXPECT_GT(shortText, 0);
            EXPECT_GT(longText, shortText * 2) << "the longer text recorded at frame 40";
        }
    }
}

// The composition over the mix is exported with the controls recorded for it: a control moved
// during the performance changes the exported picture from that time on.
TEST_F(MovieExportTest, TheCompositionOverlayIsExportedWithItsRecordedControls)
{
    auto builtIn = std::make_shared<BuiltInUnits>();
    registerBuiltInTransitions(*builtIn);
    UnitSources units;
    units.builtInUnits = builtIn;
    plugInOverlays(std::move(units));
    // Red and blue follow the control: together below 150 at 2, above 350 at 8, while the decks'
    // crossfade keeps them near 240.
    const std::string composition = (test::TempHome::path() / "Level.fs").string();
    std::ofstream(composition) << R"(/*{"ISFVSN": "2", "INPUTS": [
  {"NAME": "level", "TYPE": "float", "MIN": 0.0, "MAX": 10.0, "DEFAULT": 2.0}
]}*/
void main() { gl_FragColor = vec4(level / 10.0, 1.0, level / 10.0, 1.0); }
)";
    OverlayStateModel& state = overlays.state();
    state.setCompositionPath(composition);
    state.setCompositionOpacity(1.0);
    state.setCompositionEnabled(true);
    recordPerformance([&](int frame) {
        if (frame != 30) return;
        auto source = std::dynamic_pointer_cast<CompositionSource>(overlays.compositionOverlay());
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->setNamedValue("level", 8.0));
    });
    const double movedTime = live[30].time;
    ASSERT_GT(int(live[40].centre[0]) + live[40].centre[2], 350);  // the live output showed it

    enum class Seen { Decks, Low, High };
    auto seen = [](const test::RGBA& colour) {
        const int redAndBlue = int(colour[0]) + colour[2];
        return redAndBlue < 150 ? Seen::Low : redAndBlue > 350 ? Seen::High : Seen::Decks;
    };
    for (bool compositionOverlay : {true, false}) {
        SCOPED_TRACE(compositionOverlay ? "composition exported" : "composition switched off");
        RecordingExportRequest request = exportRequest();
        request.enableCompositionOverlay = compositionOverlay;
        const std::vector<test::RGBA> centres = exportWithOverlays(request);
        ASSERT_FALSE(centres.empty());
        for (size_t index = 0; index < centres.size(); ++index) {
            const double time = double(index) / 30.0;
            SCOPED_TRACE(time);
            if (std::abs(time - movedTime) < 0.04) continue;
            const Seen expected = !compositionOverlay ? Seen::Decks : time > movedTime ? Seen::High : Seen::Low;
            EXPECT_EQ(seen(centres[index]), expected);
        }
    }
}

}  // namespace
}  // namespace prasket
