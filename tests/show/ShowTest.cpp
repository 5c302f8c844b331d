// The real program played through as a performer plays a show: a fresh home, its windows driven
// by clicks, drags, drops and keys on its own X server, a MIDI controller on a JACK server whose
// controls are learned in the program, and the output picture received through a PipeWire graph
// and checked at chosen points. The short show (launch, media bank, MIDI, transition and effect,
// full screen, quit by the menu and a second launch) runs first.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ShowDesk.h"
#include "ShowFixture.h"
#include "ShowStage.h"
#include "recording/JackSines.h"
#include "support/FileText.h"
#include "support/JackServer.h"
#include "support/PipeWireDaemon.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"

#include <X11/keysym.h>

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// Where the widgets sit in their windows (the windows' layouts are fixed).
constexpr const char* kMedia = "MediaBank";
constexpr const char* kOverlays = "Overlays";
constexpr const char* kPresets = "Presets";
constexpr const char* kSequencer = "FX Sequencer";
constexpr Spot kDeckAPreview{160, 128}, kDeckBPreview{740, 128}, kApplicationMenu{52, 8}, kDeckALinkToSong{134, 48};
constexpr Spot kTextOverlaySwitch{55, 39}, kOverlayText{148, 78}, kPad1{52, 24}, kPad1Stop{30, 67};
// The Window menu's Sample Player and Presets items, counted from the top (separators are skipped).
constexpr int kSamplePlayerItem = 7, kSequencerItem = 9, kPresetsItem = 10;
// The FX sequencer's row 1: its editor button and its first step (the steps are 22 apart).
constexpr Spot kRow1Editor{53, 53}, kRow1Step1{126, 53}, kSequencerTitleStrip{8, 200};
// The row editor pop-up's effect chooser, inside the pop-up's window.
constexpr Spot kRowEffectMenu{98, 57};
// The File menu's title; the Record window's Record button and the Recording window's Stop.
constexpr Spot kFileMenu{106, 8}, kRecordButton{254, 152}, kStopButton{254, 82};
// The Export window's Export... button, from the window's lower right corner.
constexpr Spot kExportButtonFromCorner{72, 23};
// Where a recorded picture is compared with the live one.
constexpr std::pair<double, double> kComparedPoints[] = {{0.25, 0.25}, {0.5, 0.25}, {0.75, 0.25},
                                                         {0.25, 0.5},  {0.5, 0.5},  {0.75, 0.5},
                                                         {0.25, 0.75}, {0.5, 0.75}, {0.75, 0.75}};
// The preset window's kind tabs, its Save button and its first preset button.
constexpr Spot kEffectPresets{326, 13}, kTransitionPresets{326, 31}, kTextPresets{326, 48}, kSavePreset{217, 216},
    kPreset1{217, 46};
Spot bankSlot(int number)
{
    return {46 + 58 * (number - 1), 25};
}

constexpr unsigned kCrossfaderCC = 7, kMixCC = 8;

// The clips' colours as they come out of the decoder (the green carries a frame counter).
constexpr QRgb kRed = qRgb(220, 30, 20), kBlue = qRgb(20, 30, 220), kInvertedRed = qRgb(35, 225, 235),
               kGreen = qRgb(20, 184, 20);

std::filesystem::path settingsFolder()
{
    return TempHome::path() / "Videos/Prasket";
}

std::string describe(const std::optional<QImage>& image, double fx, double fy)
{
    if (!image) return "no picture received";
    const QRgb seen = pixelAt(*image, fx, fy);
    std::ostringstream text;
    text << "seen rgb(" << qRed(seen) << "," << qGreen(seen) << "," << qBlue(seen) << ") in a " << image->width() << "x"
         << image->height() << " picture";
    return text.str();
}

class Show : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xServer.start()) GTEST_SKIP() << "Xvfb did not start";
        if (!jack.start()) GTEST_SKIP() << "jackd did not start";
        if (!pipewire.start()) GTEST_SKIP() << "PipeWire, WirePlumber or the session bus did not start";
        desk = std::make_unique<ShowDesk>();
        ASSERT_TRUE(desk->open());
        // The output is shared with other programs: a setting only the preferences file holds.
        std::filesystem::create_directories(TempHome::path() / ".config/Prasket");
        std::ofstream(TempHome::path() / ".config/Prasket/Prasket.conf") << "[General]\ndunmarrowput=true\n";
        media = ShowMedia::make();
    }
    void TearDown() override
    {
        if (HasFailure()) {
            keepPicture("failed");
            const char* keep = std::getenv("PRASKET_KEEP_PICTURES");
            const std::filesystem::path folder = keep ? keep : std::filesystem::temp_directory_path();
            std::filesystem::copy_file(settingsFolder() / "Prasket.log", folder / "show-failed.log",
                                       std::filesystem::copy_options::overwrite_existing);
            if (program) std::cerr << "program output:\n" << program->output() << "\n";
            std::cerr << "receiver: " << receiver.lastTrouble() << "\n";
            std::cerr << "output node: " << pipewire.nodeSerial("Prasket Output") << "\n";
        }
        program.reset();
        controller.reset();
        if (dj) dj->stop();
        for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
            unsetenv(name.c_str());
    }

    // A picture of the whole screen beside the test's output, for a reader of a failure.
    void keepPicture(const std::string& name)
    {
        const char* keep = std::getenv("PRASKET_KEEP_PICTURES");
        const std::string folder = keep ? keep : std::filesystem::temp_directory_path().string();
        const std::string path = folder + "/show-" + name + ".png";
        std::system(("import -window root '" + path + "' 2>/dev/null").c_str());
        std::cerr << "screen: " << path << "\n";
    }

    // The last picture received, beside the test's output, for a reader of a failure.
    void keepOutput(const std::string& name)
    {
        const char* keep = std::getenv("PRASKET_KEEP_PICTURES");
        const std::string folder = keep ? keep : std::filesystem::temp_directory_path().string();
        lastPicture.save(QString::fromStdString(folder + "/show-" + name + ".png"));
        std::cerr << "output picture: " << folder << "/show-" << name << ".png\n";
    }

    void launch() { ASSERT_NO_FATAL_FAILURE(launchProgram(*desk, program)); }

    // Learns the controller's control change for the widget at the spot: Alt-click opens the
    // learn pop-up, the message closes it. The pop-up is told by its window: other windows may
    // come and go meanwhile (the splash of a slow start).
    void learn(const char* title, Spot spot, unsigned cc, unsigned value)
    {
        const auto before = mappedWindows();
        const auto isMapped = [&](unsigned long id) {
            const auto shown = mappedWindows();
            return std::any_of(shown.begin(), shown.end(), [&](const ShownWindow& window) { return window.id == id; });
        };
        ASSERT_TRUE(desk->click(title, spot.x, spot.y, true));
        // The limits are what a loaded machine or a sanitizer build needs, where the program runs
        // many times slower; a working learn ends as soon as its condition holds.
        unsigned long popUp = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& window : mappedWindows())
                    if (std::none_of(before.begin(), before.end(),
                                     [&](const ShownWindow& old) { return old.id == window.id; }))
                        popUp = window.id;
                return popUp != 0;
            },
            60s))
            << "no learn pop-up opened";
        // Sent again until the program's connection to the new device carries it.
        ASSERT_TRUE(waitUntil(
            [&] {
                controller->controlChange(0, cc, value);
                std::this_thread::sleep_for(150ms);
                return !isMapped(popUp);
            },
            90s))
            << "the learn pop-up did not take the controller's message";
    }

    // Prasket > Quit Prasket; the question whether to quit while media play is answered Yes.
    void quitByMenu()
    {
        std::vector<unsigned long> shown;
        for (const auto& [title, window] : desk->shownWindows())
            if (window.mapped) shown.push_back(window.id);
        ASSERT_TRUE(desk->openMenu(kMain, kApplicationMenu.x, kApplicationMenu.y));
        desk->typeKeys({XK_Up, XK_Return});  // the menu's last item
        std::optional<ShownWindow> question;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& [title, window] : desk->shownWindows())
                    // A new window of a message box's size (the menu itself closed by now).
                    if (window.mapped && title == kMain && window.width >= 200 && window.width < 600 &&
                        window.height >= 90 && std::find(shown.begin(), shown.end(), window.id) == shown.end())
                        question = window;
                return question.has_value();
            },
            10s))
            << "no question before quitting";
        ASSERT_TRUE(desk->settle(kMain));
        desk->clickIn(*question, 105, 90);  // Yes
        ASSERT_EQ(program->waitForExit(60s), 0) << "the program did not end after Yes: " << program->output();
    }

    // Sends the control change until the output's pixel shows the colour.
    std::optional<QImage> moveUntil(unsigned cc, unsigned value, double fx, double fy, QRgb colour)
    {
        // Sent again with each picture: the first may come before the connection carries it.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::optional<QImage> last;
        do {
            controller->controlChange(0, cc, value);
            if (auto image = receiver.picture()) {
                last = image;
                if (colourNear(pixelAt(*image, fx, fy), colour, 45)) break;
            }
        } while (std::chrono::steady_clock::now() < deadline);
        return last;
    }

    bool deckShows(Spot preview, QRgb colour)
    {
        return waitUntil([&] { return colourNear(QRgb(desk->pixel(kMain, preview.x, preview.y)), colour, 45); }, 30s);
    }

    // 1 and 2: launch in a fresh home, the media on the bank, clip 1 on deck A and clip 2 on B.
    void startAndLoadTheDecks()
    {
        // 1. A fresh home: the start-up windows appear and the media window opens from the keyboard.
        launch();
        ASSERT_TRUE(desk->typeControlKey(kMain, XK_4));
        ASSERT_TRUE(desk->waitFor(kMedia, true, 10s)) << "Ctrl+4 did not show the media window";
        EXPECT_EQ(troubleInLog(), std::vector<std::string>{});

        // 2. The media dropped on the bank; slot 2 clicked loads on the deck that is not on air (B,
        // with the crossfader at A), slot 1 dragged onto deck A's preview plays there.
        ASSERT_TRUE(desk->dropFiles(kMedia, bankSlot(1).x, bankSlot(1).y, media.all())) << "the bank refused the drop";
        ASSERT_TRUE(desk->click(kMedia, bankSlot(2).x, bankSlot(2).y));
        EXPECT_TRUE(deckShows(kDeckBPreview, kBlue)) << "clip 2 did not reach deck B";
        ASSERT_TRUE(desk->drag(kMedia, bankSlot(1).x, bankSlot(1).y, kMain, kDeckAPreview.x, kDeckAPreview.y));
        EXPECT_TRUE(deckShows(kDeckAPreview, kRed)) << "clip 1 did not reach deck A";
        auto seen = receiver.waitForColour(0.5, 0.5, kRed, 45, 30s);
        EXPECT_TRUE(seen && colourNear(pixelAt(*seen, 0.5, 0.5), kRed, 45)) << describe(seen, 0.5, 0.5);
    }

    // The DJ application runs before the program starts, which finds it by the names and the key
    // folder in its environment.
    void startTheDJApplication() { ASSERT_NO_THROW(dj = startDJSimulator()); }

    // Deck A's preview shows clip 3 at the frame whose counter is `green`.
    bool deckAShowsGreen(int green)
    {
        return waitUntil(
            [&] {
                const QRgb seen = QRgb(desk->pixel(kMain, kDeckAPreview.x, kDeckAPreview.y));
                return qRed(seen) < 80 && std::abs(qGreen(seen) - green) <= 5;
            },
            20s);
    }

    // 3: a song loaded in the DJ application is linked to clip 3 on deck A; loaded again, it
    // brings clip 3 back; its position and tempo then choose deck A's frames, forwards and back.
    void followTheDJ()
    {
        const auto tell = [&](const std::string& command) { EXPECT_EQ(dj->send(command), "ok") << command; };
        for (const char* command : {"song 0 name Night Ride", "song 0 artist Show", "song 0 album Live", "bpm 0 120",
                                    "velocity 0 0", "position 0 2.0", "load 0"})
            tell(command);
        ASSERT_TRUE(desk->drag(kMedia, bankSlot(3).x, bankSlot(3).y, kMain, kDeckAPreview.x, kDeckAPreview.y));
        ASSERT_TRUE(deckShows(kDeckAPreview, kGreen)) << "clip 3 did not reach deck A";
        ASSERT_TRUE(desk->click(kControl, kDeckALinkToSong.x, kDeckALinkToSong.y));
        ASSERT_TRUE(desk->drag(kMedia, bankSlot(1).x, bankSlot(1).y, kMain, kDeckAPreview.x, kDeckAPreview.y));
        ASSERT_TRUE(deckShows(kDeckAPreview, kRed));
        tell("load 0");
        EXPECT_TRUE(deckShows(kDeckAPreview, kGreen)) << "the linked song did not bring clip 3 back";

        // Frame n of clip 3 carries 160 + 2 (n mod 25) in green, at 25 frames a second.
        EXPECT_TRUE(deckAShowsGreen(160)) << "2.0 s is frame 50";
        tell("velocity 0 1");
        tell("play 0 0.4");
        EXPECT_TRUE(deckAShowsGreen(180)) << "2.4 s is frame 60";
        tell("velocity 0 -1");
        tell("play 0 0.2");
        EXPECT_TRUE(deckAShowsGreen(170)) << "back to 2.2 s, frame 55";

        // Clip 1 again on deck A for what follows.
        ASSERT_TRUE(desk->drag(kMedia, bankSlot(1).x, bankSlot(1).y, kMain, kDeckAPreview.x, kDeckAPreview.y));
        ASSERT_TRUE(deckShows(kDeckAPreview, kRed));
    }

    // The share of the picture's pixels that are near the colour.
    static double shareNear(const QImage& picture, QRgb colour, int tolerance)
    {
        int near = 0, total = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2, ++total)
                near += colourNear(picture.pixel(x, y), colour, tolerance);
        return total ? double(near) / total : 0.0;
    }

    // Receives until the share of pixels near the colour passes `least` (or 30 s); that share.
    double waitForShare(QRgb colour, int tolerance, double least)
    {
        double share = 0.0;
        waitUntil(
            [&] {
                const auto picture = receiver.picture();
                share = picture ? shareNear(*picture, colour, tolerance) : 0.0;
                if (picture) lastPicture = *picture;
                return share >= least;
            },
            30s);
        if (share < least) keepOutput("output-" + std::to_string(++keptOutputs));
        return share;
    }

    // The control change moved the output's centre to the colour.
    bool movedTo(unsigned cc, unsigned value, QRgb colour)
    {
        const auto seen = moveUntil(cc, value, 0.5, 0.5, colour);
        return seen && colourNear(pixelAt(*seen, 0.5, 0.5), colour, 45);
    }

    // Opens (or, `open` false, hides) a window by its item of the Window menu.
    void openFromWindowMenu(int item, const char* title, bool open = true)
    {
        ASSERT_TRUE(desk->openMenu(kMain, kWindowMenu.x, kWindowMenu.y));
        std::vector<unsigned long> keys(size_t(item + 1), XK_Down);
        keys.push_back(XK_Return);
        desk->typeKeys(keys);
        ASSERT_TRUE(desk->waitFor(title, open, 10s)) << title << (open ? " did not open" : " did not go");
    }

    // Receives until the pixel at (fx, fy) is near the colour (`near`) or away from it.
    bool outputPixelIs(double fx, double fy, QRgb colour, bool near)
    {
        return waitUntil(
            [&] {
                const auto picture = receiver.picture();
                if (picture) lastPicture = *picture;
                return picture && colourNear(pixelAt(*picture, fx, fy), colour, 45) == near;
            },
            30s);
    }

    // 6: a preset of each of three kinds (transition, effect, text overlay) saved from the live
    // state, the state changed, and the preset brings it back. Runs after step 4 (the wipe half
    // way, Invert on deck A).
    void presetsOfThreeKinds()
    {
        ASSERT_NO_FATAL_FAILURE(openFromWindowMenu(kPresetsItem, kPresets));
        const auto save = [&](Spot kind) {
            ASSERT_TRUE(desk->click(kPresets, kind.x, kind.y));
            ASSERT_TRUE(desk->click(kPresets, kSavePreset.x, kSavePreset.y));
        };
        const auto recall = [&] { ASSERT_TRUE(desk->click(kPresets, kPreset1.x, kPreset1.y)); };

        // The wipe saved; a dissolve mixes the two decks on the left too; the preset wipes again.
        ASSERT_NO_FATAL_FAILURE(save(kTransitionPresets));
        choose(*desk, kControl, kTransitionMenu, 0);
        EXPECT_TRUE(outputPixelIs(0.1, 0.5, kRed, false)) << "the dissolve did not come";
        ASSERT_NO_FATAL_FAILURE(recall());
        EXPECT_TRUE(outputPixelIs(0.1, 0.5, kRed, true) && outputPixelIs(0.9, 0.5, kBlue, true))
            << "the transition preset did not bring the wipe back";

        // Invert at full mix saved; None chosen; the preset inverts again.
        ASSERT_TRUE(movedTo(kCrossfaderCC, 0, kRed));
        ASSERT_TRUE(movedTo(kMixCC, 127, kInvertedRed));
        ASSERT_NO_FATAL_FAILURE(save(kEffectPresets));
        choose(*desk, kControl, kDeckAEffectMenu, 0);
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kRed, true)) << "None did not take the effect away";
        ASSERT_NO_FATAL_FAILURE(recall());
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kInvertedRed, true)) << "the effect preset did not bring Invert back";
        markLive("the effect preset");
        ASSERT_TRUE(movedTo(kMixCC, 0, kRed));

        // The text overlay's words saved; the words cleared; the preset writes them again (the
        // preset holds what the overlay writes, not whether it is switched on). The overlays
        // and the preset windows take turns on the screen.
        const QRgb white = qRgb(245, 245, 245);
        ASSERT_NO_FATAL_FAILURE(showOverlays());
        ASSERT_TRUE(desk->click(kOverlays, kTextOverlaySwitch.x, kTextOverlaySwitch.y));
        ASSERT_GT(waitForShare(white, 30, 0.002), 0.002) << "no text came on the output";
        ASSERT_NO_FATAL_FAILURE(showPresets());
        ASSERT_NO_FATAL_FAILURE(save(kTextPresets));
        ASSERT_NO_FATAL_FAILURE(showOverlays());
        ASSERT_TRUE(desk->click(kOverlays, kOverlayText.x, kOverlayText.y));
        ASSERT_TRUE(desk->typeControlKey(kOverlays, XK_a));
        desk->typeKeys({XK_BackSpace, XK_Return});
        ASSERT_GT(waitForShare(kRed, 45, 0.95), 0.95) << "the text did not go with its words";
        ASSERT_NO_FATAL_FAILURE(showPresets());
        ASSERT_NO_FATAL_FAILURE(recall());
        EXPECT_GT(waitForShare(white, 30, 0.002), 0.002) << "the overlay preset did not bring the words back";
        ASSERT_NO_FATAL_FAILURE(showOverlays());
        ASSERT_TRUE(desk->click(kOverlays, kTextOverlaySwitch.x, kTextOverlaySwitch.y));
        ASSERT_GT(waitForShare(kRed, 45, 0.95), 0.95) << "the text did not go";
        ASSERT_TRUE(desk->typeControlKey(kMain, XK_5));
    }

    // The overlays window (Ctrl+5) and the preset window (Window menu), each opened when it is
    // not on the screen.
    void showOverlays()
    {
        if (!desk->window(kOverlays) || !desk->window(kOverlays)->mapped) {
            ASSERT_TRUE(desk->typeControlKey(kMain, XK_5));
            ASSERT_TRUE(desk->waitFor(kOverlays, true, 10s)) << "Ctrl+5 did not show the overlays";
        }
        ASSERT_TRUE(desk->raise(kOverlays));
    }
    void showPresets()
    {
        if (!desk->window(kPresets) || !desk->window(kPresets)->mapped) {
            ASSERT_NO_FATAL_FAILURE(openFromWindowMenu(kPresetsItem, kPresets));
        }
        ASSERT_TRUE(desk->raise(kPresets));
    }

    // 5 (in part): the sampler's pad 1 plays the composition over the output, and the text
    // overlay, given its words and switched on, writes them over the picture.
    void samplerAndOverlay()
    {
        // The Sample Player from the Window menu; the composition dropped on pad 1, played by a
        // click on the pad and stopped by its stop button.
        ASSERT_NO_FATAL_FAILURE(openFromWindowMenu(kSamplePlayerItem, kSamples));
        ASSERT_TRUE(desk->dropFiles(kSamples, kPad1.x, kPad1.y, {media.composition})) << "pad 1 refused the drop";
        ASSERT_TRUE(desk->click(kSamples, kPad1.x, kPad1.y));
        const QRgb magenta = qRgb(217, 26, 204);
        EXPECT_GT(waitForShare(magenta, 40, 0.5), 0.5) << "pad 1 did not reach the output";
        markLive("sampler pad 1");
        ASSERT_TRUE(desk->click(kSamples, kPad1Stop.x, kPad1Stop.y));
        EXPECT_GT(waitForShare(kRed, 45, 0.9), 0.9) << "pad 1 did not stop";

        // The text overlay from the Overlays window (Ctrl+5): white letters over deck A's red.
        ASSERT_TRUE(desk->typeControlKey(kMain, XK_5));
        ASSERT_TRUE(desk->waitFor(kOverlays, true, 10s)) << "Ctrl+5 did not show the overlays";
        const auto before = receiver.picture();
        ASSERT_TRUE(before);
        EXPECT_LT(shareNear(*before, qRgb(245, 245, 245), 30), 0.001) << "white before the text";
        ASSERT_TRUE(desk->click(kOverlays, kOverlayText.x, kOverlayText.y));
        desk->typeKeys({XK_s, XK_h, XK_o, XK_w, XK_Return});
        ASSERT_TRUE(desk->click(kOverlays, kTextOverlaySwitch.x, kTextOverlaySwitch.y));
        EXPECT_GT(waitForShare(qRgb(245, 245, 245), 30, 0.002), 0.002) << "no text came on the output";
        ASSERT_TRUE(desk->click(kOverlays, kTextOverlaySwitch.x, kTextOverlaySwitch.y));
        EXPECT_GT(waitForShare(kRed, 45, 0.95), 0.95) << "the text did not go";
        ASSERT_TRUE(desk->typeControlKey(kMain, XK_5));
    }

    // The windows of the program shown now.
    std::vector<ShownWindow> mappedWindows()
    {
        std::vector<ShownWindow> shown;
        for (const auto& [title, window] : desk->shownWindows())
            if (window.mapped) shown.push_back(window);
        return shown;
    }

    // 5: the FX sequencer's row 1 given Invert in its editor pop-up and steps 1 and 3 of four
    // switched on; the DJ application's beat runs it, so the output goes inverted and plain in turn.
    void sequencerOnTheBeat()
    {
        ASSERT_NO_FATAL_FAILURE(openFromWindowMenu(kSequencerItem, kSequencer));
        ASSERT_TRUE(desk->raise(kSequencer));
        const auto before = mappedWindows();
        ASSERT_TRUE(desk->click(kSequencer, kRow1Editor.x, kRow1Editor.y));
        std::optional<ShownWindow> popUp;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& window : mappedWindows())
                    if (std::none_of(before.begin(), before.end(),
                                     [&](const ShownWindow& old) { return old.id == window.id; }))
                        popUp = window;
                return popUp.has_value();
            },
            10s))
            << "the row editor did not open";
        // Invert from the pop-up's effect chooser; a click outside closes the pop-up.
        ASSERT_TRUE(desk->settle(kSequencer));
        ASSERT_TRUE(desk->openMenuIn(*popUp, kRowEffectMenu.x, kRowEffectMenu.y, kSequencer));
        desk->typeKeys({XK_Down, XK_Down, XK_Return});
        ASSERT_TRUE(desk->settle(kSequencer));
        ASSERT_TRUE(desk->click(kSequencer, kSequencerTitleStrip.x, kSequencerTitleStrip.y));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto shown = mappedWindows();
                return std::none_of(shown.begin(), shown.end(),
                                    [&](const ShownWindow& window) { return window.id == popUp->id; });
            },
            10s))
            << "the row editor did not close";
        ASSERT_TRUE(desk->raise(kSequencer));
        for (int step : {0, 2})
            ASSERT_TRUE(desk->click(kSequencer, kRow1Step1.x + 22 * step, kRow1Step1.y));

        // The DJ plays on at 120 beats a minute, half a second (a beat) at a time from the middle
        // of a beat: the effect on the first and third of every four beats.
        EXPECT_EQ(dj->send("bpm 0 120"), "ok");
        EXPECT_EQ(dj->send("velocity 0 1"), "ok");
        EXPECT_EQ(dj->send("position 0 2.25"), "ok");
        for (int beat = 0; beat < 4; ++beat) {
            if (beat > 0) {
                EXPECT_EQ(dj->send("play 0 0.5"), "ok");
            }
            const bool on = beat % 2 == 0;
            EXPECT_TRUE(outputPixelIs(0.5, 0.5, on ? kInvertedRed : kRed, true))
                << "beat " << beat << " should be " << (on ? "inverted" : "plain");
            markLive("sequencer beat " + std::to_string(beat));
        }

        // The steps off again (the sequencer keeps its rows), the window put away.
        for (int step : {0, 2})
            ASSERT_TRUE(desk->click(kSequencer, kRow1Step1.x + 22 * step, kRow1Step1.y));
        EXPECT_EQ(dj->send("play 0 0.5"), "ok");
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kRed, true)) << "the steps switched off still invert";
        ASSERT_NO_FATAL_FAILURE(openFromWindowMenu(kSequencerItem, kSequencer, false));
    }

    double secondsRecorded() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - recordingStart).count();
    }

    // 7: File > New Recording..., the recording's file named in the save dialog, and the Record
    // window's Record button.
    void startRecording()
    {
        recordingPath = (TempHome::path() / "Videos/show.PrasketPerformance").string();
        ASSERT_TRUE(desk->openMenu(kMain, kFileMenu.x, kFileMenu.y));
        desk->typeKeys({XK_Down, XK_Return});
        // The first recording in a home first notes (once) what a recording leaves out.
        const auto shown = [&](const char* title) { return desk->window(title) && desk->window(title)->mapped; };
        ASSERT_TRUE(waitUntil([&] { return shown("New Recording") || shown("Recording Notes"); }, 10s))
            << "no dialog for the new recording";
        if (const auto notes = desk->window("Recording Notes"); notes && notes->mapped) {
            ASSERT_TRUE(desk->settle("Recording Notes"));
            desk->clickIn(*notes, notes->width - 52, notes->height - 24);  // OK
        }
        ASSERT_TRUE(desk->waitFor("New Recording", true, 10s)) << "no dialog for the new recording";
        ASSERT_TRUE(desk->settle("New Recording"));
        desk->typeText(recordingPath, true);
        desk->typeKeys({XK_Return});
        ASSERT_TRUE(desk->waitFor("Record", true, 10s)) << "the Record window did not open";
        ASSERT_TRUE(desk->settle("Record"));
        // The window goes with the click (the Recording window takes its place).
        desk->click("Record", kRecordButton.x, kRecordButton.y);
        ASSERT_TRUE(desk->waitFor("Recording", true, 10s)) << "the recording did not start";
        recordingStart = std::chrono::steady_clock::now();
        recording = true;
    }

    // While the recording runs: the output received twice, the same both times, is what the
    // recording should show half way between (the test changes nothing meanwhile). The recording
    // starts a little before its window shows, so the time taken here is early by that much, and
    // the state was already seen on the output before this moment began.
    void markLive(const std::string& what)
    {
        if (!recording) return;
        const double before = secondsRecorded();
        const auto first = receiver.picture(), second = receiver.picture();
        const double after = secondsRecorded();
        if (!first || !second || !samePicture(*first, *second, 20)) return;
        moments.push_back({(before + after) / 2, *second, what});
    }

    static bool samePicture(const QImage& one, const QImage& other, int tolerance)
    {
        for (const auto& [fx, fy] : kComparedPoints)
            if (!colourNear(pixelAt(one, fx, fy), pixelAt(other, fx, fy), tolerance)) return false;
        return true;
    }

    // 7: the recording stopped and exported: File > Export a Recording..., the recording chosen,
    // the Export window's Export... and the movie's name; the Exporting window closes when it is written.
    void stopAndExport()
    {
        desk->click("Recording", kStopButton.x, kStopButton.y);
        ASSERT_TRUE(desk->waitFor("Recording", false, 10s)) << "the recording did not stop";
        recording = false;
        ASSERT_TRUE(desk->openMenu(kMain, kFileMenu.x, kFileMenu.y));
        desk->typeKeys({XK_Down, XK_Down, XK_Return});
        ASSERT_TRUE(desk->waitFor("Export a Recording", true, 10s)) << "no dialog to choose the recording";
        ASSERT_TRUE(desk->settle("Export a Recording"));
        desk->typeText(recordingPath, true);
        desk->typeKeys({XK_Return});
        ASSERT_TRUE(desk->waitFor("Export", true, 60s)) << "the Export window did not open";
        ASSERT_TRUE(desk->settle("Export"));
        const auto exportWindow = *desk->window("Export");
        const auto before = mappedWindows();
        desk->clickIn(exportWindow, exportWindow.width - kExportButtonFromCorner.x,
                      exportWindow.height - kExportButtonFromCorner.y);
        // The movie's name in the save dialog (a window of the same title), its format's extension added.
        std::optional<ShownWindow> dialog;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& [title, window] : desk->shownWindows())
                    if (window.mapped && title == "Export" &&
                        std::none_of(before.begin(), before.end(),
                                     [&](const ShownWindow& old) { return old.id == window.id; }))
                        dialog = window;
                return dialog.has_value();
            },
            10s))
            << "no dialog for the movie";
        ASSERT_TRUE(desk->settle("Export"));
        const auto movieStem = TempHome::path() / "Videos/show-export";
        desk->typeText(movieStem.string(), true);
        desk->typeKeys({XK_Return});
        ASSERT_TRUE(desk->waitFor("Exporting", true, 30s)) << "the export did not start";
        ASSERT_TRUE(desk->waitFor("Exporting", false, 600s)) << "the export did not end";
        ASSERT_TRUE(desk->waitFor("Export", false, 30s)) << "the Export window stayed after the export";
        for (const auto& entry : std::filesystem::directory_iterator(movieStem.parent_path()))
            if (entry.path().stem() == movieStem.filename()) moviePath = entry.path().string();
        ASSERT_FALSE(moviePath.empty()) << "no movie was written";

        // The live output goes on after the export, on the screen and to the receiver. The main
        // window is raised as soon as the desk lists it again once the export's windows are gone.
        const auto raiseBy = std::chrono::steady_clock::now() + 30s;
        while (!desk->raise(kMain) && std::chrono::steady_clock::now() < raiseBy)
            std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(desk->raise(kMain)) << "the main window did not come back after the export";
        EXPECT_TRUE(deckShows(kDeckAPreview, kRed)) << "deck A's preview stayed still after the export";
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kRed, true)) << "the output stayed still after the export";
    }

    // 7: the exported movie's pictures at the moments the live output was seen, within the
    // export's tolerance (its compression and a frame's timing on each side of the moment).
    void movieMatchesTheLiveOutput()
    {
        ASSERT_GE(moments.size(), 3u) << "too few moments of the live output held still";
        for (const LiveMoment& moment : moments) {
            const auto frame = movieFrame(moviePath, moment.seconds);
            ASSERT_TRUE(frame) << "the movie has no picture at " << moment.seconds << " s";
            for (const auto& [fx, fy] : kComparedPoints) {
                const QRgb live = pixelAt(moment.picture, fx, fy), recorded = pixelAt(*frame, fx, fy);
                EXPECT_TRUE(colourNear(recorded, live, 45))
                    << moment.what << " at " << moment.seconds << " s, point (" << fx << ", " << fy << "): live rgb("
                    << qRed(live) << "," << qGreen(live) << "," << qBlue(live) << "), movie rgb(" << qRed(recorded)
                    << "," << qGreen(recorded) << "," << qBlue(recorded) << ")";
            }
        }
    }

    // 4: the controller learned on the crossfader and deck A's effect mix; an effect and a
    // transition chosen from their pop-ups; the output follows each.
    void playWithTheController()
    {
        std::optional<QImage> seen;
        // 4. A controller's knob learned on the crossfader moves it to deck B and back.
        controller = std::make_unique<ShowController>("Show Knobs");
        learn(kControl, kCrossfader, kCrossfaderCC, 0);
        seen = moveUntil(kCrossfaderCC, 127, 0.5, 0.5, kBlue);
        EXPECT_TRUE(seen && colourNear(pixelAt(*seen, 0.5, 0.5), kBlue, 45)) << describe(seen, 0.5, 0.5);
        markLive("crossfader at B");
        seen = moveUntil(kCrossfaderCC, 0, 0.5, 0.5, kRed);
        EXPECT_TRUE(seen && colourNear(pixelAt(*seen, 0.5, 0.5), kRed, 45)) << describe(seen, 0.5, 0.5);

        // Deck A's effect chosen from its pop-up (Invert), its mix knob learned and turned up.
        ASSERT_TRUE(desk->click(kControl, kDeckAEffectTab.x, kDeckAEffectTab.y));
        choose(*desk, kControl, kDeckAEffectMenu, kInvertEffect);
        learn(kControl, kDeckAMixKnob, kMixCC, 0);
        seen = moveUntil(kMixCC, 0, 0.5, 0.5, kRed);
        EXPECT_TRUE(seen && colourNear(pixelAt(*seen, 0.5, 0.5), kRed, 45)) << describe(seen, 0.5, 0.5);
        seen = moveUntil(kMixCC, 127, 0.5, 0.5, kInvertedRed);
        EXPECT_TRUE(seen && colourNear(pixelAt(*seen, 0.5, 0.5), kInvertedRed, 45)) << describe(seen, 0.5, 0.5);
        markLive("deck A's effect mixed in");
        seen = moveUntil(kMixCC, 0, 0.5, 0.5, kRed);

        // A horizontal wipe from the transition pop-up: half way, deck A on one side, deck B on the other.
        choose(*desk, kControl, kTransitionMenu, kHorizontalWipe);
        controller->controlChange(0, kCrossfaderCC, 64);
        seen = receiver.waitForColour(0.1, 0.5, kRed, 45, 30s);
        ASSERT_TRUE(seen);
        const bool aLeft = colourNear(pixelAt(*seen, 0.1, 0.5), kRed, 45);
        if (!aLeft) seen = receiver.waitForColour(0.9, 0.5, kRed, 45, 10s);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(colourNear(pixelAt(*seen, aLeft ? 0.1 : 0.9, 0.5), kRed, 45)) << describe(seen, 0.1, 0.5);
        EXPECT_TRUE(colourNear(pixelAt(*seen, aLeft ? 0.9 : 0.1, 0.5), kBlue, 45)) << describe(seen, 0.9, 0.5);
        keepPicture("short-wipe");
    }

    // 8: full screen on and off, quit by the menu, the settings written, and a second launch
    // that restores the windows, the media bank, the mappings and (when step 6 made them) the
    // presets.
    void fullScreenQuitAndRelaunch(bool presetsMade = false)
    {
        std::optional<QImage> seen;
        // 8. Full screen on and off from the keyboard.
        const auto windowed = desk->window(kOutput);
        ASSERT_TRUE(windowed);
        ASSERT_TRUE(desk->typeControlKey(kMain, XK_f));
        EXPECT_TRUE(waitUntil([&] { return desk->window(kOutput) && desk->window(kOutput)->width == 1280; }, 10s))
            << "full screen did not cover the screen";
        ASSERT_TRUE(desk->typeControlKey(kMain, XK_f));
        EXPECT_TRUE(
            waitUntil([&] { return desk->window(kOutput) && desk->window(kOutput)->width == windowed->width; }, 10s))
            << "the output window did not come back";

        // Quit by the menu: every settings file is written.
        std::map<std::string, ShownWindow> frames;
        for (const auto& [title, window] : desk->shownWindows())
            if (window.mapped && window.width > 1) frames[title] = *desk->window(title);  // the widest of a title
        ASSERT_NO_FATAL_FAILURE(quitByMenu());
        EXPECT_EQ(troubleInLog(), std::vector<std::string>{});
        for (const char* name :
             {"MediaBank.xml", "LinkLibrary", "FXA1Presets", "FXB1Presets", "FXO1Presets", "TransitionO1Presets",
              "FXSequencerSettings.xml", "MixerFXSettings.xml", "MIDIDeviceSettings.xml",
              "MediaSamplePlayerSettings.xml", "Control Mappings/_AUTOSAVE.xml"})
            EXPECT_TRUE(std::filesystem::exists(settingsFolder() / name)) << name;
        const std::string bank = fileText(settingsFolder() / "MediaBank.xml");
        for (const auto& path : media.all())
            EXPECT_NE(bank.find(std::filesystem::path(path).filename().string()), std::string::npos) << path;

        // A second launch: the windows where they were, the bank's slots load, the mappings drive.
        launch();
        ASSERT_TRUE(desk->waitFor(kMedia, true, 10s)) << "the media window did not come back";
        for (const auto& [title, frame] : frames) {
            const auto again = desk->window(title);
            ASSERT_TRUE(again && again->mapped) << title;
            EXPECT_EQ(again->x, frame.x) << title;
            EXPECT_EQ(again->y, frame.y) << title;
            EXPECT_EQ(again->width, frame.width) << title;
        }
        ASSERT_TRUE(desk->click(kMedia, bankSlot(2).x, bankSlot(2).y));
        EXPECT_TRUE(deckShows(kDeckBPreview, kBlue)) << "the bank's slot 2 did not load";
        // The presets window came back too and stays above the main window; on a small screen it
        // may cover deck A's preview, so it goes away until it is needed.
        if (desk->window(kPresets) && desk->window(kPresets)->mapped) {
            ASSERT_NO_FATAL_FAILURE(openFromWindowMenu(kPresetsItem, kPresets, false));
        }
        ASSERT_TRUE(desk->drag(kMedia, bankSlot(1).x, bankSlot(1).y, kMain, kDeckAPreview.x, kDeckAPreview.y));
        EXPECT_TRUE(deckShows(kDeckAPreview, kRed));
        seen = moveUntil(kCrossfaderCC, 127, 0.5, 0.5, kBlue);
        EXPECT_TRUE(seen && colourNear(pixelAt(*seen, 0.5, 0.5), kBlue, 45))
            << "the learned crossfader did not come back: " << describe(seen, 0.5, 0.5);
        if (!presetsMade) return;

        // The transition preset came back with the program: after a dissolve it wipes again.
        controller->controlChange(0, kCrossfaderCC, 64);
        choose(*desk, kControl, kTransitionMenu, 0);
        EXPECT_TRUE(outputPixelIs(0.1, 0.5, kRed, false)) << "the dissolve did not come";
        ASSERT_NO_FATAL_FAILURE(showPresets());
        ASSERT_TRUE(desk->click(kPresets, kTransitionPresets.x, kTransitionPresets.y));
        ASSERT_TRUE(desk->click(kPresets, kPreset1.x, kPreset1.y));
        EXPECT_TRUE(outputPixelIs(0.1, 0.5, kRed, true) && outputPixelIs(0.9, 0.5, kBlue, true))
            << "the transition preset did not come back with the program";

        // So did the effect preset: deck A on air without an effect, then Invert at full mix again.
        ASSERT_TRUE(movedTo(kCrossfaderCC, 0, kRed));
        ASSERT_TRUE(desk->click(kControl, kDeckAEffectTab.x, kDeckAEffectTab.y));
        choose(*desk, kControl, kDeckAEffectMenu, 0);
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kRed, true)) << "None did not take the effect away";
        ASSERT_NO_FATAL_FAILURE(showPresets());
        ASSERT_TRUE(desk->click(kPresets, kEffectPresets.x, kEffectPresets.y));
        ASSERT_TRUE(desk->click(kPresets, kPreset1.x, kPreset1.y));
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kInvertedRed, true)) << "the effect preset did not come back";
        choose(*desk, kControl, kDeckAEffectMenu, 0);
        EXPECT_TRUE(outputPixelIs(0.5, 0.5, kRed, true)) << "None did not take the effect away";

        // And the text-overlay preset: the overlay switched on, its words cleared, the preset
        // writes them again.
        ASSERT_NO_FATAL_FAILURE(showOverlays());
        ASSERT_TRUE(desk->click(kOverlays, kTextOverlaySwitch.x, kTextOverlaySwitch.y));
        ASSERT_TRUE(desk->click(kOverlays, kOverlayText.x, kOverlayText.y));
        ASSERT_TRUE(desk->typeControlKey(kOverlays, XK_a));
        desk->typeKeys({XK_BackSpace, XK_Return});
        ASSERT_GT(waitForShare(kRed, 45, 0.95), 0.95) << "the overlay wrote words of its own";
        ASSERT_NO_FATAL_FAILURE(showPresets());
        ASSERT_TRUE(desk->click(kPresets, kTextPresets.x, kTextPresets.y));
        ASSERT_TRUE(desk->click(kPresets, kPreset1.x, kPreset1.y));
        EXPECT_GT(waitForShare(qRgb(245, 245, 245), 30, 0.002), 0.002)
            << "the text-overlay preset did not come back with the program";
    }

    PrivateXServer xServer;
    JackServer jack;
    PipeWireDaemon pipewire;
    std::unique_ptr<ShowDesk> desk;
    std::unique_ptr<ShowProgram> program;
    std::unique_ptr<ShowController> controller;
    std::unique_ptr<PlatraSimulator> dj;
    QImage lastPicture;
    struct LiveMoment {
        double seconds;
        QImage picture;
        std::string what;
    };
    std::vector<LiveMoment> moments;
    bool recording = false;
    std::chrono::steady_clock::time_point recordingStart;
    std::string recordingPath, moviePath;
    int keptOutputs = 0;
    OutputReceiver receiver{pipewire};
    ShowMedia media;
};

TEST_F(Show, ShortShowLaunchMediaBankMIDIFullScreenAndRelaunch)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoadTheDecks());
    ASSERT_NO_FATAL_FAILURE(playWithTheController());
    ASSERT_NO_FATAL_FAILURE(fullScreenQuitAndRelaunch());
}

// The whole show: the short one with the DJ application driving deck A, the FX sequencer, the
// sampler, the overlays and presets of three kinds, recorded and exported as a movie.
TEST_F(Show, WholeShowWithTheDJApplication)
{
    ASSERT_NO_FATAL_FAILURE(startTheDJApplication());
    ASSERT_NO_FATAL_FAILURE(startAndLoadTheDecks());
    ASSERT_NO_FATAL_FAILURE(startRecording());
    ASSERT_NO_FATAL_FAILURE(followTheDJ());
    markLive("deck A after the DJ");
    ASSERT_NO_FATAL_FAILURE(sequencerOnTheBeat());
    ASSERT_NO_FATAL_FAILURE(samplerAndOverlay());
    ASSERT_NO_FATAL_FAILURE(playWithTheController());
    ASSERT_NO_FATAL_FAILURE(presetsOfThreeKinds());
    ASSERT_NO_FATAL_FAILURE(stopAndExport());
    ASSERT_NO_FATAL_FAILURE(movieMatchesTheLiveOutput());
    ASSERT_NO_FATAL_FAILURE(fullScreenQuitAndRelaunch(true));
}

// A show cut short: a control learned, a recording with the sound of a JACK source, and the
// program killed (SIGKILL, as a crash or the keep-alive launcher ends it) in the middle. The
// learned control is in the mappings file, and the next launch gives the recording its sound up
// to a few seconds before the kill.
TEST_F(Show, AKilledShowKeepsItsSoundAndItsSettings)
{
    constexpr unsigned kKilledShowCC = 77;
    const std::string learnedControl = "control=\"" + std::to_string(kKilledShowCC) + "\"";
    SineClient sines;
    ASSERT_TRUE(sines.open());
    // The Record window picks the JACK client that plays the sines.
    std::filesystem::create_directories(settingsFolder());
    std::ofstream(settingsFolder() / "AudioDevice.Setting")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>AudioDeviceTitle</key>"
           "<string>sines</string></dict></plist>\n";
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::filesystem::path mappings = settingsFolder() / "Control Mappings/_AUTOSAVE.xml";
    ASSERT_EQ(fileText(mappings).find(learnedControl), std::string::npos);
    controller = std::make_unique<ShowController>("Show Knobs");
    ASSERT_NO_FATAL_FAILURE(learn(kControl, kCrossfader, kKilledShowCC, 0));
    // The sound starts with the click on Record, a little before the Recording window shows.
    const auto beforeRecording = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(startRecording());
    std::cerr << "recording window after "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - beforeRecording).count() << " s\n";
    std::this_thread::sleep_for(8s);
    const double recorded = secondsRecorded();
    const double atMost = std::chrono::duration<double>(std::chrono::steady_clock::now() - beforeRecording).count();
    ASSERT_EQ(kill(program->pid(), SIGKILL), 0);
    ASSERT_EQ(program->waitForExit(30s), 128 + SIGKILL);
    EXPECT_NE(fileText(mappings).find(learnedControl), std::string::npos)
        << "the control learned before the kill was not saved";

    ASSERT_NO_FATAL_FAILURE(launch());
    const std::string audioPath = recordingPath + ".m4a";
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(audioPath + ".unfinished"); }, 60s))
        << "the relaunch did not finish the recording's sound";
    const std::string probed = (TempHome::path() / "killed-show.probe").string();
    ASSERT_EQ(std::system(
                  ("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + audioPath + "' > '" + probed + "'")
                      .c_str()),
              0)
        << "ffprobe does not read the recording's sound";
    double seconds = 0.0;
    std::ifstream(probed) >> seconds;
    EXPECT_GE(seconds, recorded - 3.0) << "the sound before the kill was lost";
    EXPECT_LE(seconds, atMost + 1.0);
    EXPECT_NE(fileText(mappings).find(learnedControl), std::string::npos) << "the relaunch lost the learned control";
}

}  // namespace
}  // namespace prasket::test
