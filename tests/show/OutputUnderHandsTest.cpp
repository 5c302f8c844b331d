// The output window under a performer's hands: the real program with a clip on each deck (loaded
// by the DJ simulator's song loads), its output taken full screen and back, hidden and shown, its
// panels floated and put back, and a song loaded, three times over. After each round the program
// still runs and the output window shows the clips' picture (read from the screen), and at the end
// it quits with status 0. A second test launches with floating panels saved, as the program starts
// after Window > Float Panels. Two disabled ones are run by scripts: the soak of the same rounds
// and the output's frame rate counted from outside.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "ShowFixture.h"
#include "app/FrameTimes.h"
#include "ShowStage.h"
#include "support/MediaFixtures.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"

#include <X11/keysym.h>

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// Other programs keeping some of the machine's cores busy, as the DJ application does on the
// performer's laptop: one process spinning for each core, started by the constructor and ended
// by its process id in the destructor, also when a test fails part way. A spinner holds none of
// this process's files and dies with the thread that made it, so a test that dies leaves none
// behind. Main thread of the test only.
class BusyCores {
public:
    explicit BusyCores(unsigned cores)
    {
        const pid_t parent = getpid();
        for (unsigned core = 0; core < cores; ++core) {
            const pid_t pid = fork();
            if (pid == 0) spin(parent);
            if (pid < 0) break;
            _pids.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (const pid_t pid : _pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : _pids)
            while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
            }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    unsigned count() const { return unsigned(_pids.size()); }

private:
    // The child of a process with threads makes system calls only.
    [[noreturn]] static void spin(pid_t parent)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        close_range(3, ~0U, 0);
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    }
    std::vector<pid_t> _pids;
};

class OutputUnderHands : public DJShowTest {
protected:
    void SetUp() override
    {
        startStage(screen);
        if (IsSkipped() || HasFatalFailure()) return;
        media = ShowMedia::make();
    }

    static void writePreferences(const std::string& lines)
    {
        std::filesystem::create_directories(TempHome::path() / ".config/Prasket");
        std::ofstream(TempHome::path() / ".config/Prasket/Prasket.conf") << "[General]\n" << lines;
    }

    void launch() { launchProgram(*desk, program); }

    // Empty while the program runs; how it ended otherwise.
    std::string ended()
    {
        const int status = program->waitForExit(1s);
        return status == -1 ? "" : "the program ended with status " + std::to_string(status);
    }

    // The decks move on, as playing decks do.
    void play()
    {
        tell("play 0 0.3");
        tell("play 1 0.3");
    }

    // The colour at a fraction of the output window's width and height as the screen shows it,
    // -1 when it is not shown. The windowed output is raised first (other windows may lie over
    // it); full screen lies in front by itself.
    long outputPixelAt(double fx, double fy)
    {
        const auto shown = desk->window(kOutput);
        if (!shown || !shown->mapped) return -1;
        if (!outputFullScreen()) desk->raise(kOutput);
        return desk->pixel(kOutput, int(fx * shown->width), int(fy * shown->height));
    }
    long outputPixel() { return outputPixelAt(0.5, 0.5); }
    // The output shows the clips' picture: not black, and moving on while the decks play.
    bool outputShowsPicture()
    {
        return waitUntil(
            [&] {
                play();
                const long seen = outputPixel();
                return seen >= 0 && std::max({(seen >> 16) & 0xff, (seen >> 8) & 0xff, seen & 0xff}) > 80;
            },
            20s);
    }
    // Deck A's preview in the main window shows its clip.
    bool previewShowsPicture()
    {
        return waitUntil(
            [&] {
                desk->raise(kMain);
                const long seen = desk->pixel(kMain, 160, 128);
                return seen >= 0 && std::max({(seen >> 16) & 0xff, (seen >> 8) & 0xff, seen & 0xff}) > 80;
            },
            20s);
    }
    std::string outputSeen()
    {
        std::ostringstream text;
        text << std::hex << "output pixel 0x" << outputPixel();
        return text.str();
    }

    int outputWidth()
    {
        const auto shown = desk->window(kOutput);
        return shown && shown->mapped ? shown->width : -1;
    }
    // The output covers the screen where the program's windows lie (the first monitor).
    bool outputFullScreen()
    {
        const auto shown = desk->window(kOutput);
        return shown && shown->mapped && shown->width >= 1280;
    }
    // Ctrl+F typed into the main window until the output's width says the change was made.
    bool fullScreen(bool on)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            desk->typeControlKey(kMain, XK_f);
            if (waitUntil([&] { return on ? outputWidth() >= 1280 : (outputWidth() > 0 && outputWidth() < 1280); }, 5s))
                return true;
        }
        return false;
    }
    // Ctrl+2 typed into the main window until the output window is hidden or shown.
    bool outputVisible(bool visible)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            desk->typeControlKey(kMain, XK_2);
            if (desk->waitFor(kOutput, visible, 5s)) return true;
        }
        return false;
    }
    // Window > Float Panels: the menu opened by a click, its last item chosen by keys.
    void floatPanels()
    {
        ASSERT_TRUE(desk->openMenu(kMain, kWindowMenu.x, kWindowMenu.y));
        desk->typeKeys({XK_Up, XK_Return});
        ASSERT_TRUE(desk->settle(kMain));
    }
    bool floatingSaved()
    {
        std::ifstream file(TempHome::path() / ".config/Prasket/Prasket.conf");
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        return text.find("floatingWindows=YES") != std::string::npos;
    }

    // One round of the performer's gestures; `round` chooses the song loaded.
    void playRound(int round)
    {
        // Full screen (which raises the output window's level and puts it back), then hide and
        // show the output, then full screen again: the output surface must survive each change.
        // Full screen lies in front of the main and control windows, without a window manager
        // to keep its level.
        ASSERT_TRUE(desk->raise(kMain));
        ASSERT_TRUE(desk->raise(kControl));
        ASSERT_TRUE(fullScreen(true));
        EXPECT_TRUE(waitUntil([&] { return desk->isAbove(kOutput, kMain) && desk->isAbove(kOutput, kControl); }, 10s))
            << "the full-screen output lies under the program's windows";
        ASSERT_TRUE(fullScreen(false));
        ASSERT_TRUE(outputVisible(false));
        ASSERT_TRUE(outputVisible(true));
        ASSERT_EQ(ended(), "") << "after full screen, hide and show";
        EXPECT_TRUE(outputShowsPicture()) << "black after hide and show; " << outputSeen();
        ASSERT_TRUE(fullScreen(true));
        EXPECT_TRUE(outputShowsPicture()) << "full screen shows nothing; " << outputSeen();
        ASSERT_TRUE(fullScreen(false));

        // Floating panels change every window's level, and back.
        ASSERT_NO_FATAL_FAILURE(floatPanels());
        EXPECT_TRUE(floatingSaved());
        ASSERT_EQ(ended(), "") << "after Float Panels";
        ASSERT_NO_FATAL_FAILURE(floatPanels());
        EXPECT_FALSE(floatingSaved());

        // A song load after the hide and show.
        ASSERT_TRUE(outputVisible(false));
        ASSERT_TRUE(outputVisible(true));
        loadSong(round % 2, round % 2 ? media.clip3 : media.clip1);

        ASSERT_EQ(ended(), "");
        EXPECT_TRUE(outputShowsPicture()) << "no picture after the round; " << outputSeen();
        EXPECT_TRUE(previewShowsPicture()) << "deck A's preview is dark";
    }

    void quit()
    {
        tell("velocity 0 0");  // no question about media still playing
        tell("velocity 1 0");
        ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
        EXPECT_EQ(program->waitForExit(60s), 0) << "the program did not quit cleanly";
    }

    std::string screen = "1280x800x24";
    ShowMedia media;
};

// After a full-screen session the output window's top-level was made anew on a hide and show,
// and the output stayed black while the frame thread drew into the old one until it crashed.
TEST_F(OutputUnderHands, FullScreenHideShowFloatingAndSongLoadsThreeTimesOver)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    loadSong(0, media.clip1);
    loadSong(1, media.clip2);
    ASSERT_TRUE(outputShowsPicture()) << "no picture before the first gesture; " << outputSeen();

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(playRound(round));
    }
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(OutputUnderHands, ALaunchWithFloatingPanelsSavedKeepsShowing)
{
    writePreferences("floatingWindows=YES\n");
    ASSERT_NO_FATAL_FAILURE(launch());
    loadSong(0, media.clip1);
    loadSong(1, media.clip2);
    // The launch died within seconds while the panels went to their floating level.
    for (int second = 0; second < 15; ++second) {
        play();
        ASSERT_EQ(ended(), "") << second << " s after the launch";
    }
    EXPECT_TRUE(outputShowsPicture()) << outputSeen();
    ASSERT_NO_FATAL_FAILURE(quit());
}

// The same rounds for PRASKET_SOAK_MINUTES (scripts/output-soak), with the program's resident
// memory after each round: not a CI test.
TEST_F(OutputUnderHands, DISABLED_Soak)
{
    const char* minutesText = std::getenv("PRASKET_SOAK_MINUTES");
    const double minutes = minutesText ? std::atof(minutesText) : 30.0;
    ASSERT_NO_FATAL_FAILURE(launch());
    loadSong(0, media.clip1);
    loadSong(1, media.clip2);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; std::chrono::steady_clock::now() - start < std::chrono::duration<double>(minutes * 60.0);
         ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(playRound(round));
        std::ifstream status("/proc/" + std::to_string(program->pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                std::cout << "soak " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                          << " s round " << round << " " << line << std::endl;
    }
    ASSERT_NO_FATAL_FAILURE(quit());
}

// The frames a second the output window shows while the DJ application plays a 1920x1080 30 fps
// clip on each deck, windowed and full screen on a 1920x1080 screen, with the main window shown
// and hidden, and last full screen with the horizontal wipe half way and an effect on deck A,
// counted from outside (bench/output-frame-rate): not a CI test.
class OutputFrameRate : public OutputUnderHands {
protected:
    OutputFrameRate() { screen = "1920x1080x24"; }

    std::string clip(const std::string& name, const std::string& filter)
    {
        const auto made = mediaFixture("frame-rate-" + name,
                                       {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=40", "-vf", filter, "-c:v",
                                        "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p"});
        const auto path = TempHome::path() / "Show Media" / name;
        std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
        return path.string();
    }

    // Both decks play from their start (2 s to settle, then `seconds` counted), moved on by the
    // DJ application every 1/30 s as it moves a playing deck.
    double framesPerSecond(double seconds)
    {
        tell("position 0 1");
        tell("position 1 1");
        ShowDesk::FrameCounter counter;
        const auto tick = std::chrono::duration<double>(1.0 / 30.0);
        const auto begin = std::chrono::steady_clock::now();
        auto next = begin;
        bool counting = false;
        std::chrono::steady_clock::time_point counted;
        long before = 0;
        for (;;) {
            tell("play 0 0.0333333");
            tell("play 1 0.0333333");
            const auto now = std::chrono::steady_clock::now();
            if (!counting && now - begin >= 2s) {
                if (!counter.start(*desk, kOutput)) return -1.0;
                counting = true;
                if (countingStarts) countingStarts();
                counted = std::chrono::steady_clock::now();
                before = counter.frames();
            }
            if (counting && now - counted >= std::chrono::duration<double>(seconds)) break;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(tick);
            counter.poll(next);
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - counted).count();
        return double(counter.frames() - before) / elapsed;
    }

    // The program's frame-time counters as they are now (all 0 when it keeps none).
    struct FrameTimeTotals {
        uint64_t magic, frames, frameNanoseconds, displayLockMisses, overlongFrames, decodeMisses, processNanoseconds,
            phaseNanoseconds[unsigned(FramePhase::Count)], previewFramesShown, previewFramesDropped;
    };
    static_assert(sizeof(FrameTimeTotals) == sizeof(FrameTimeCounters));
    FrameTimeTotals frameTimes() const
    {
        FrameTimeTotals totals{};
        std::ifstream file(frameTimesPath, std::ios::binary);
        if (!file.read(reinterpret_cast<char*>(&totals), sizeof totals) || totals.magic != FrameTimeCounters::kMagic)
            return {};
        return totals;
    }

    // Where the frame thread's time went between two readings, per frame drawn.
    static void printFrameTimes(const std::string& configuration, const FrameTimeTotals& before,
                                const FrameTimeTotals& after)
    {
        const uint64_t frames = after.frames - before.frames;
        if (frames == 0) return;
        const auto perFrame = [&](uint64_t b, uint64_t a) { return double(a - b) / double(frames) / 1e6; };
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(2);
        line << "frame times | " << configuration << " | ms a frame:";
        for (unsigned phase = 0; phase < unsigned(FramePhase::Count); ++phase)
            line << " " << kFramePhaseNames[phase] << " "
                 << perFrame(before.phaseNanoseconds[phase], after.phaseNanoseconds[phase]);
        line << " | whole " << perFrame(before.frameNanoseconds, after.frameNanoseconds)
             << " | processor time (all threads) " << perFrame(before.processNanoseconds, after.processNanoseconds)
             << " | frames " << frames << ", over a refresh " << after.overlongFrames - before.overlongFrames
             << ", display lock held " << after.displayLockMisses - before.displayLockMisses
             << ", decks without their pictures " << after.decodeMisses - before.decodeMisses
             << " | preview frames shown " << after.previewFramesShown - before.previewFramesShown << ", dropped "
             << after.previewFramesDropped - before.previewFramesDropped;
        std::cout << line.str() << std::endl;
    }

    void report(const std::string& configuration, double seconds)
    {
        const auto shown = desk->window(kOutput);
        // The counters are read around the counted seconds only: framesPerSecond settles for 2 s first.
        FrameTimeTotals before{};
        countingStarts = [&] { before = frameTimes(); };
        const double rate = framesPerSecond(seconds);
        const FrameTimeTotals after = frameTimes();
        std::cout << "frame rate | " << configuration << " | output " << (shown ? shown->width : 0) << "x"
                  << (shown ? shown->height : 0) << " | " << rate << " frames a second" << std::endl;
        printFrameTimes(configuration, before, after);
        EXPECT_GT(rate, 0.0) << configuration;
    }

    // Invert on deck A at full mix and the horizontal wipe, chosen in the control window, and its
    // crossfader put half way.
    void wipeWithAnInvertedDeckA()
    {
        ASSERT_TRUE(desk->raise(kControl));
        ASSERT_TRUE(desk->click(kControl, kDeckAEffectTab.x, kDeckAEffectTab.y));
        ASSERT_NO_FATAL_FAILURE(choose(*desk, kControl, kDeckAEffectMenu, kInvertEffect));
        // The mix starts at 0; a knob rises 0.01 a pixel dragged upward, so two drags of 60 reach
        // the top without leaving the window.
        for (int drag = 0; drag < 2; ++drag)
            ASSERT_TRUE(desk->drag(kControl, kDeckAMixKnob.x, kDeckAMixKnob.y, kControl, kDeckAMixKnob.x,
                                   kDeckAMixKnob.y - 60));
        ASSERT_NO_FATAL_FAILURE(choose(*desk, kControl, kTransitionMenu, kHorizontalWipe));
        ASSERT_TRUE(desk->click(kControl, kCrossfader.x, kCrossfader.y));
    }

    // The clips' six colour bars (deck A's from red to cyan, deck B's with their hue turned) show
    // the wipe half way with deck A inverted: across the output, at the outer bars and either side
    // of the middle, deck A's bars inverted on one half and deck B's on the other. `seen` tells
    // what the output showed.
    bool outputShowsTheWipeAndTheEffect(std::string& seen)
    {
        // The wipe's soft edge spans an eighth of the width either side of the middle.
        constexpr double kAcross[4] = {1.0 / 12, 0.36, 0.64, 11.0 / 12};
        // Deck A (inverted) on the left and B on the right, or B on the left and A on the right.
        constexpr QRgb kALeft[4] = {qRgb(0, 255, 255), qRgb(0, 0, 255), qRgb(196, 0, 0), qRgb(255, 75, 255)};
        constexpr QRgb kARight[4] = {qRgb(0, 178, 0), qRgb(55, 255, 255), qRgb(255, 255, 0), qRgb(255, 0, 0)};
        return waitUntil(
            [&] {
                play();
                long shown[4];
                std::ostringstream text;
                text << std::hex << "seen across the output:";
                for (int point = 0; point < 4; ++point) {
                    // Half way down, clear of the clips' checkered box and dots (their moving line
                    // crosses at times).
                    shown[point] = outputPixelAt(kAcross[point], 0.5);
                    text << " 0x" << shown[point];
                }
                seen = text.str();
                const auto matches = [&](const QRgb(&wanted)[4]) {
                    for (int point = 0; point < 4; ++point)
                        if (shown[point] < 0 || !colourNear(QRgb(shown[point]), wanted[point], 60)) return false;
                    return true;
                };
                return matches(kALeft) || matches(kARight);
            },
            20s);
    }

    std::string frameTimesPath;
    std::function<void()> countingStarts;

    // The program launched with a 1080p clip playing on each deck, counting its frame times;
    // the seconds to count each configuration.
    double launchWithTwoClips()
    {
        const char* secondsText = std::getenv("PRASKET_FRAME_RATE_SECONDS");
        const std::string a = clip("a 1080p.mp4", "null"), b = clip("b 1080p.mp4", "hue=h=120");
        // The program chooses its rasteriser threads, as on a performer's machine (the tests' own
        // setting, two threads, would be inherited).
        unsetenv("LP_NUM_THREADS");
        // The program sums its frame thread's times into this file (see app/FrameTimes.h).
        frameTimesPath = (TempHome::path() / "frame-times").string();
        setenv("PRASKET_FRAME_TIMES", frameTimesPath.c_str(), 1);
        // Preference lines to run with instead of the defaults, e.g. "enableFrameBlending=NO".
        if (const char* preferences = std::getenv("PRASKET_FRAME_RATE_PREFERENCES"))
            writePreferences(std::string(preferences) + "\n");
        launch();
        if (HasFatalFailure()) return 0.0;
        loadSong(0, a);
        loadSong(1, b);
        EXPECT_TRUE(outputShowsPicture()) << outputSeen();
        return secondsText ? std::atof(secondsText) : 10.0;
    }
};

TEST_F(OutputFrameRate, DISABLED_WindowedAndFullScreenWithTheMainWindowShownAndHidden)
{
    const double seconds = launchWithTwoClips();
    ASSERT_FALSE(HasFailure());
    report("windowed, main window with its previews", seconds);
    ASSERT_TRUE(fullScreen(true));
    report("full screen, main window shown", seconds);
    ASSERT_TRUE(fullScreen(false));
    // Window > Prasket, typed into the control window: the menus' keys work in every window.
    desk->typeControlKey(kControl, XK_1);
    ASSERT_TRUE(desk->waitFor(kMain, false, 5s)) << "the main window did not hide";
    report("windowed, main window hidden", seconds);
    desk->typeControlKey(kControl, XK_f);
    ASSERT_TRUE(waitUntil([&] { return outputWidth() >= 1280; }, 5s)) << "no full screen";
    report("full screen, main window hidden", seconds);
    desk->typeControlKey(kControl, XK_f);
    ASSERT_TRUE(waitUntil([&] { return outputWidth() > 0 && outputWidth() < 1280; }, 5s));
    desk->typeControlKey(kControl, XK_1);
    ASSERT_TRUE(desk->waitFor(kMain, true, 5s));
    ASSERT_NO_FATAL_FAILURE(wipeWithAnInvertedDeckA());
    std::string seen;
    ASSERT_TRUE(outputShowsTheWipeAndTheEffect(seen))
        << "the output does not show the wipe half way with deck A inverted; " << seen;
    ASSERT_TRUE(fullScreen(true));
    ASSERT_TRUE(outputShowsTheWipeAndTheEffect(seen))
        << "full screen, the output does not show the wipe with deck A inverted: " << seen;
    report("full screen, Wipe H and an effect on deck A", seconds);
    ASSERT_TRUE(fullScreen(false));
    ASSERT_NO_FATAL_FAILURE(quit());
    unsetenv("PRASKET_FRAME_TIMES");
}

// The performer's stage: the laptop's screen and the projector beside it, one X screen of two
// 1920x1080 monitors. The main window with its previews stays on the first; full screen goes to
// the output screen the program chooses at start (the last one, the projector's), in front of
// nothing but lying beside the main window, so the previews are drawn every frame. Counted as it
// is, with half of the machine's cores kept busy by other programs, and with the wipe and an effect.
class StageFrameRate : public OutputFrameRate {
protected:
    StageFrameRate() { screen = "3840x1080x24"; }
    void SetUp() override
    {
        startStage(screen);
        if (IsSkipped() || HasFatalFailure()) return;
        if (!desk->splitIntoMonitors({1920, 1920})) GTEST_SKIP() << "the X server cannot split its screen (RandR 1.5)";
        media = ShowMedia::make();
    }
    // The output full screen on the second monitor, and the main window on the first.
    bool onTheStage()
    {
        const auto output = desk->window(kOutput), main = desk->window(kMain);
        return output && main && output->mapped && main->mapped && output->x == 1920 && output->width == 1920 &&
               main->x + main->width <= 1920;
    }
    std::string where()
    {
        std::ostringstream text;
        for (const char* title : {kOutput, kMain})
            if (const auto shown = desk->window(title))
                text << title << " at " << shown->x << "," << shown->y << " " << shown->width << "x" << shown->height
                     << (shown->mapped ? "" : " (hidden)") << "; ";
        return text.str();
    }
};

TEST_F(StageFrameRate, DISABLED_FullScreenOnTheSecondMonitorWithThePreviewsOnTheFirst)
{
    const double seconds = launchWithTwoClips();
    ASSERT_FALSE(HasFailure());
    desk->typeControlKey(kMain, XK_f);
    ASSERT_TRUE(waitUntil([&] { return onTheStage(); }, 10s)) << where();
    ASSERT_TRUE(previewShowsPicture()) << "deck A's preview is dark";
    report("stage: full screen on the second monitor, main window with its previews on the first", seconds);
    {
        // The same stage while other programs keep half of the machine's cores busy.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency()), spinning = std::max(1u, cores / 2);
        const BusyCores busy(spinning);
        ASSERT_EQ(busy.count(), spinning) << "not every spinner started";
        report("stage, " + std::to_string(spinning) + " of " + std::to_string(cores) +
                   " cores kept busy by other programs",
               seconds);
    }
    desk->typeControlKey(kMain, XK_f);
    ASSERT_TRUE(waitUntil([&] { return !onTheStage(); }, 10s)) << where();
    ASSERT_NO_FATAL_FAILURE(wipeWithAnInvertedDeckA());
    desk->typeControlKey(kMain, XK_f);
    ASSERT_TRUE(waitUntil([&] { return onTheStage(); }, 10s)) << where();
    std::string seen;
    ASSERT_TRUE(outputShowsTheWipeAndTheEffect(seen))
        << "full screen, the output does not show the wipe with deck A inverted: " << seen;
    report("stage: full screen, Wipe H and an effect on deck A, previews on the first monitor", seconds);
    desk->typeControlKey(kMain, XK_f);
    ASSERT_NO_FATAL_FAILURE(quit());
    unsetenv("PRASKET_FRAME_TIMES");
}

// The previews under a performer's hands (scripts/previews-drive), for PRASKET_DRIVE_MINUTES (30
// by default): the stage with both decks playing, the wipe half way and Invert on deck A, a song
// load every half second, the main window resized on every load; every ten seconds the output
// taken out of full screen and back, the media window shown and hidden and a damaged file dropped
// on deck A, when the main window must answer and the frames go on. The program must still run at
// the end and quit cleanly; a crash ends the drive with the signal that ended it.
TEST_F(StageFrameRate, DISABLED_PreviewsDrive)
{
    const char* minutesText = std::getenv("PRASKET_DRIVE_MINUTES");
    const double minutes = minutesText ? std::atof(minutesText) : 30.0;
    const double seconds = launchWithTwoClips();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(wipeWithAnInvertedDeckA());
    desk->typeControlKey(kMain, XK_f);
    ASSERT_TRUE(waitUntil([&] { return onTheStage(); }, 10s)) << where();
    const std::string damaged = (TempHome::path() / "Show Media" / "bad.mp4").string();
    std::ofstream(damaged) << "not a movie";
    const std::string clips[3] = {media.clip1, media.clip2, media.clip3};
    const auto start = std::chrono::steady_clock::now();
    int loads = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(minutes * 60.0)) {
        const auto next = std::chrono::steady_clock::now() + 500ms;
        ++loads;
        loadSong(loads % 4 == 0 ? 1 : 0, clips[loads % 3]);
        desk->resize(kMain, loads % 2 ? 1100 : 1280, loads % 2 ? 700 : 800);
        if (loads % 20 == 0) {
            desk->typeControlKey(kMain, XK_f, false);
            desk->typeControlKey(kMain, XK_f, false);
            // The media window (and its pictures) shown and hidden.
            desk->typeControlKey(kMain, XK_4, false);
            desk->typeControlKey(kMain, XK_4, false);
            desk->dropFiles(kMain, 160, 128, {damaged});
            // Alive, not only running: the main thread answers and the frames go on.
            const uint64_t frames = frameTimes().frames;
            ASSERT_TRUE(desk->settle(kMain)) << "the main window does not answer after " << loads << " loads";
            ASSERT_TRUE(waitUntil([&] { return frameTimes().frames > frames; }, 20s))
                << "no frame drawn for 20 s after " << loads << " loads";
        }
        const int status = program->waitForExit(0s);
        ASSERT_EQ(status, -1) << "the program ended with status " << status << " after " << loads << " loads in "
                              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                              << " s";
        std::this_thread::sleep_until(next);
        if (loads % 120 == 0)
            std::cout << "drive " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                      << " s, " << loads << " loads, running" << std::endl;
    }
    std::cout << "drive done: " << loads << " loads, 0 crashes" << std::endl;
    report("stage after the drive", seconds);
    ASSERT_NO_FATAL_FAILURE(quit());
    unsetenv("PRASKET_FRAME_TIMES");
}

}  // namespace
}  // namespace prasket::test
