// Overlays in whole frames: the state model edited as the overlays window or a preset edits it,
// the frame loop handing its snapshots to the overlay renderer, and the real renderer drawing
// the text through the overlay effect units onto the mix or a deck, a composition over the mix
// and the picture-in-picture camera.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "app/OverlayServices.h"
#include "media/PIPVideoInput.h"
#include "media/VideoCapture.h"
#include "app/PresetServices.h"
#include "control/ControlManager.h"
#include "effects/BuiltInTransitions.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayRenderer.h"
#include "overlays/OverlayTestSupport.h"
#include "render/UnitStages.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

class OverlayFrameTest : public test::FrameLoopFixture {
public:
    void SetUp() override
    {
        test::ensureTextApplication();
        FrameLoopFixture::SetUp();
        // The program's transitions: the default Dissolve draws into the view whenever nothing is
        // drawn over the mix, so an overlay shown on the mix must keep the full way.
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        UnitSources sources;
        sources.builtInUnits = units;
        sources.overlayEffectUnits = [] { return std::make_unique<OverlayEffectUnitsController>(); };
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        parts.mixer.services.overlays = &overlays;
        loop.setParts(parts);
    }

    // Pixels of the view that only the white text can make (the decks are red and blue).
    int whitePixels()
    {
        step();
        view->makeCurrent();
        const std::vector<uint8_t> pixels = view->view.read();
        view->doneCurrent();
        int count = 0;
        for (size_t index = 0; index < pixels.size(); index += 4)
            if (pixels[index] > 160 && pixels[index + 1] > 160 && pixels[index + 2] > 160) ++count;
        return count;
    }

    // Columns of the view with a pixel that only the white picture or text can make.
    int whiteColumns()
    {
        step();
        view->makeCurrent();
        const std::vector<uint8_t> pixels = view->view.read();
        view->doneCurrent();
        int count = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                const size_t index = size_t(y * kWidth + x) * 4;
                if (pixels[index] > 160 && pixels[index + 1] > 160 && pixels[index + 2] > 160) {
                    ++count;
                    break;
                }
            }
        return count;
    }

    // Large white text without an effect, off until switched on.
    OverlayStateModel& plainText()
    {
        OverlayStateModel& state = overlays.state();
        state.setText("HH");
        state.setTextHeight(1.0);
        state.setTextEffect(OverlayEffectUnitsController::kNone, 0.0);
        return state;
    }

    // Null plugs them out again.
    void plugInPresets(PresetServices* presets)
    {
        if (presets)
            presets->plugInto(parts.mixer.services);
        else
            parts.mixer.services.presetManager = nullptr;
        loop.setParts(parts);
    }

    OverlayServices overlays;
};

// The presets as the application plugs them in, filled from and applied to the fixture's
// overlays, and a trigger pressed as a controller presses it.
struct OverlayPresets {
    explicit OverlayPresets(OverlayFrameTest& test) : test(test), services(folder(), resources(), sources(test))
    {
        createControlDefinitions();
        test.plugInPresets(&services);
    }
    ~OverlayPresets()
    {
        test.plugInPresets(nullptr);
        freeControlDefinitions();
    }

    void press(presets::PresetKind kind, unsigned slot)
    {
        controls.lockControlDefinitions();
        ControlDefinition* definition =
            controls.controlDefinition(presets::PresetManager::baseTriggerControl(kind) + slot);
        setControlDefinitionValue(definition, 1.0);
        touchControlDefinition(definition);
        controls.unlockControlDefinitions();
        services.pollTick(&controls);
    }

    static std::string folder() { return test::TempHome::path().string(); }
    static std::string resources() { return std::string(PRASKET_SOURCE_DIR) + "/resources"; }
    static PresetSources sources(OverlayFrameTest& test)
    {
        PresetSources sources;
        sources.overlays = &test.overlays.state();
        sources.overlayServices = &test.overlays;
        return sources;
    }

    OverlayFrameTest& test;
    ControlManager controls;
    PresetServices services;
};

TEST_F(OverlayFrameTest, TextFromTheStateModelIsDrawnOverTheMixAndFollowsEdits)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    OverlayStateModel& state = plainText();
    EXPECT_EQ(whitePixels(), 0);  // still off

    state.setTextEnabled(true);
    const int shown = whitePixels();
    EXPECT_GT(shown, 10);

    state.setText("HHHH");
    EXPECT_GT(whitePixels(), shown * 3 / 2);
    state.setTextOpacity(0.0);
    EXPECT_EQ(whitePixels(), 0);
    state.setTextOpacity(1.0);
    state.setTextEnabled(false);
    EXPECT_EQ(whitePixels(), 0);
}

TEST_F(OverlayFrameTest, TextRoutedToADeckIsDrawnOnlyWhenThatDeckIsShown)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    OverlayStateModel& state = plainText();
    state.setTextEnabled(true);
    state.setTextOutputChannel(1);     // deck B
    deckManager.setSmoothedMix(0.0f);  // only deck A on air
    EXPECT_EQ(whitePixels(), 0);
    deckManager.setSmoothedMix(1.0f);
    step();
    EXPECT_GT(whitePixels(), 10);
}

// Text overlay presets triggered through the control table, as a controller triggers them: the
// frame applies them to the model and the renderer draws the new text; saving one takes the
// live state back.
TEST_F(OverlayFrameTest, TriggeredTextPresetsChangeTheDrawnTextAndSaveTheLiveOne)
{
    using presets::PresetKind;
    OverlayPresets presets(*this);
    presets::PresetManager& manager = presets.services.manager();
    const auto textPreset = [&](unsigned slot) -> presets::PresetTextOverlay& {
        return static_cast<presets::PresetTextOverlay&>(*manager.preset(PresetKind::TextOverlay, slot, 0));
    };
    const auto press = [&](unsigned slot) { presets.press(PresetKind::TextOverlay, slot); };

    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    plainText().setTextEnabled(true);
    const int shown = whitePixels();
    ASSERT_GT(shown, 10);

    // Slot 0 keeps the live "HH"; its name becomes the text.
    manager.setSelectedRow(PresetKind::TextOverlay, 0);
    manager.saveSelected(PresetKind::TextOverlay);
    EXPECT_EQ(textPreset(0)._text, "HH");
    EXPECT_EQ(textPreset(0).displayName(), "HH");
    EXPECT_EQ(textPreset(0)._height, 1.0f);
    EXPECT_EQ(textPreset(0)._effect.id, "None");

    presets::PresetTextOverlay& longer = textPreset(1);
    longer = textPreset(0);
    longer._text = "HHHH";
    presets::PresetTextOverlay& yellow = textPreset(2);
    yellow = textPreset(0);
    yellow._blue = 0.0f;

    press(1);
    EXPECT_GT(whitePixels(), shown * 3 / 2);
    EXPECT_EQ(overlays.state().text(), "HHHH");
    press(2);
    EXPECT_EQ(whitePixels(), 0) << "yellow text has no white pixels";
    press(0);
    EXPECT_NEAR(whitePixels(), shown, shown / 10);
}

// A stored image width is the live width, 2 x the scale knob: 1.0 is half the output wide.
TEST_F(OverlayFrameTest, TriggeredImagePresetLoadsPlacesAndFadesThePicture)
{
    using presets::PresetKind;
    OverlayPresets presets(*this);
    presets::PresetManager& manager = presets.services.manager();
    const auto imagePreset = [&](unsigned slot) -> presets::PresetImageOverlay& {
        return static_cast<presets::PresetImageOverlay&>(*manager.preset(PresetKind::ImageOverlay, slot, 0));
    };
    const auto liveWidth = [this] {
        OverlayStateModel::ImageSnapshot snapshot;
        overlays.state().imageSnapshot(snapshot);
        return snapshot.attributes._imageOverlayWidth;
    };
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    overlays.state().setImageEnabled(true);
    EXPECT_EQ(whitePixels(), 0) << "no picture yet";

    presets::PresetImageOverlay& shown = imagePreset(0);
    shown._imagePath = test::picture("overlay-white.png", {"-size", "32x16", "xc:white"});
    shown._height = 1.0f;
    shown._x = 0.5f;
    shown._y = 0.5f;
    presets::PresetImageOverlay& faded = imagePreset(1);
    faded = shown;
    faded._opacity = 0.0f;

    presets.press(PresetKind::ImageOverlay, 0);
    EXPECT_NEAR(whiteColumns(), kWidth / 2, 2) << "half the output wide";
    EXPECT_DOUBLE_EQ(liveWidth(), 1.0);  // the frame applied the preset
    EXPECT_EQ(overlays.state().imagePath(), shown._imagePath);
    presets.press(PresetKind::ImageOverlay, 1);
    EXPECT_EQ(whitePixels(), 0);

    // Saved from the live state and recalled after the knob moved: the picture is as wide as it
    // was when saved.
    overlays.state().setImageOpacity(1.0);
    overlays.state().setImageScale(0.25);
    manager.setSelectedRow(PresetKind::ImageOverlay, 2);
    manager.saveSelected(PresetKind::ImageOverlay);
    EXPECT_FLOAT_EQ(imagePreset(2)._height, 0.5f);
    const int savedColumns = whiteColumns();
    EXPECT_NEAR(savedColumns, kWidth / 4, 2);
    overlays.state().setImageScale(1.0);
    EXPECT_EQ(whiteColumns(), kWidth);
    presets.press(PresetKind::ImageOverlay, 2);
    EXPECT_EQ(whiteColumns(), savedColumns);
    EXPECT_DOUBLE_EQ(liveWidth(), 0.5);
}

// The composition overlay over the mix, with the blend-mode pass the application registers:
// a pure blue composition over deck A's red.
class CompositionOverlayTest : public OverlayFrameTest {
protected:
    void SetUp() override
    {
        OverlayFrameTest::SetUp();
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        UnitSources sources;
        sources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        compositionPath = (test::TempHome::path() / "Blue.fs").string();
        std::ofstream(compositionPath) << R"(/*{}*/
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); })";
    }
    void TearDown() override
    {
        view->makeCurrent();
        overlays.openGLDealloc();
        view->doneCurrent();
        OverlayFrameTest::TearDown();
    }

    test::RGBA frameCentre()
    {
        step();
        return centre();
    }

    std::string compositionPath;
};

TEST_F(CompositionOverlayTest, TriggeredPresetsSetTheOpacityAndBlendModeOfTheDrawnComposition)
{
    using presets::PresetKind;
    OverlayPresets presets(*this);
    presets::PresetManager& manager = presets.services.manager();
    const auto compositionPreset = [&](unsigned slot) -> presets::PresetQCOverlay& {
        return static_cast<presets::PresetQCOverlay&>(*manager.preset(PresetKind::QCOverlay, slot, 0));
    };
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);  // deck A: red 220, blue 20
    ASSERT_TRUE(stepUntilBothPrepared());

    presets::PresetQCOverlay& opaque = compositionPreset(0);
    opaque._path = compositionPath;
    presets::PresetQCOverlay& half = compositionPreset(1);
    half = opaque;
    half._opacity = 0.5f;
    presets::PresetQCOverlay& multiplied = compositionPreset(2);
    multiplied = opaque;
    multiplied._blendModeID = "Multiply";

    presets.press(PresetKind::QCOverlay, 0);
    EXPECT_EQ(overlays.state().compositionPath(), compositionPath) << "the path is set on the main thread";
    test::RGBA colour = frameCentre();
    EXPECT_GT(colour[0], 180) << "the overlay is still off: deck A shows";
    ASSERT_TRUE(overlays.compositionOverlay()) << "loaded on the frame thread all the same";

    overlays.state().setCompositionEnabled(true);
    EXPECT_TRUE(test::colourNear(frameCentre(), {0, 0, 255, 255}, 6)) << "opaque and Normal";

    presets.press(PresetKind::QCOverlay, 1);
    colour = frameCentre();
    EXPECT_NEAR(colour[0], 110, 12) << "half of deck A's red";
    EXPECT_NEAR(colour[2], 137, 12);

    presets.press(PresetKind::QCOverlay, 2);
    colour = frameCentre();
    EXPECT_LT(colour[0], 12) << "red x blue";
    EXPECT_NEAR(colour[2], 20, 10) << "deck A's own blue";

    // Saving takes the live composition, opacity and blend mode back.
    manager.setSelectedRow(PresetKind::QCOverlay, 3);
    manager.saveSelected(PresetKind::QCOverlay);
    EXPECT_EQ(compositionPreset(3)._path, compositionPath);
    EXPECT_EQ(compositionPreset(3)._opacity, 1.0f);
    EXPECT_EQ(compositionPreset(3)._blendModeID, "Multiply");
    EXPECT_EQ(compositionPreset(3).displayName(), "Blue.fs");
}

// The composition is loaded once per path; a file that cannot be played is not tried again on
// every frame, and an emptied path takes the composition away.
TEST_F(CompositionOverlayTest, CompositionIsLoadedOncePerPathAndRemovedWithItsPath)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    OverlayStateModel& state = overlays.state();
    state.setCompositionEnabled(true);
    state.setCompositionPath(compositionPath);
    step();
    const std::shared_ptr<MediaSource> loaded = overlays.compositionOverlay();
    ASSERT_TRUE(loaded);
    state.setCompositionPath(compositionPath + "x");
    state.setCompositionPath(compositionPath);  // moved, but the same file again
    step();
    EXPECT_EQ(overlays.compositionOverlay(), loaded);

    const std::string broken = (test::TempHome::path() / "Broken.fs").string();
    std::ofstream(broken) << "not a composition";
    state.setCompositionPath(broken);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    step();
    EXPECT_FALSE(overlays.compositionOverlay());
    EXPECT_GT(frameCentre()[0], 180) << "nothing over deck A";
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();

    state.setCompositionPath(compositionPath);
    EXPECT_TRUE(test::colourNear(frameCentre(), {0, 0, 255, 255}, 6));
    state.setCompositionPath("");
    EXPECT_GT(frameCentre()[0], 180);
    EXPECT_FALSE(overlays.compositionOverlay());
}

// A preset writes the model on the frame thread while the main thread edits it: every frame
// sees whole values (a colour is never half of one edit and half of another).
TEST(OverlayStateModelTest, EditsFromTwoThreadsNeverTearASnapshot)
{
    OverlayStateModel state;
    std::atomic<bool> done{false};
    std::thread presets([&] {
        for (int index = 0; index < 20000; ++index) {
            const double value = (index % 100) / 100.0;
            state.setTextColour(value, value, value);
            state.setText(index % 2 ? "odd" : "even");
        }
        done = true;
    });
    OverlayStateModel::TextSnapshot snapshot;
    uint32_t lastCount = 0;
    while (!done) {
        state.setTextPosition(0.1, 0.1);
        state.textSnapshot(snapshot);
        ASSERT_EQ(snapshot.attributes._colorRed, snapshot.attributes._colorGreen);
        ASSERT_EQ(snapshot.attributes._colorGreen, snapshot.attributes._colorBlue);
        ASSERT_GE(snapshot.textCount, lastCount);
        lastCount = snapshot.textCount;
        const std::string text = state.text();
        ASSERT_TRUE(text == "odd" || text == "even" || text.empty());
    }
    presets.join();
    state.textSnapshot(snapshot);
    EXPECT_EQ(snapshot.textCount, 20000u);
}

// The picture-in-picture camera through whole frames: a green lavfi picture stands in for the
// camera over the red and blue decks, and the test plays the main-thread poll between frames.
class PIPFrameTest : public OverlayFrameTest {
protected:
    void SetUp() override
    {
        OverlayFrameTest::SetUp();
        VideoCapture::setDefaultInput({"lavfi", "color=c=0x00ff00:s=64x48:r=30,realtime", {}});
        overlays.setPIPVideoInput(pip);
    }
    void TearDown() override
    {
        overlays.setPIPVideoInput(nullptr);
        pip->mainThreadPoll();
        view->makeCurrent();
        pip->openGLDealloc();
        view->doneCurrent();
        pip.reset();
        VideoCapture::setDefaultInput({"video4linux2", "/dev/video0", {}});
        OverlayFrameTest::TearDown();
    }

    static bool green(const test::RGBA& colour) { return colour[1] > 200 && colour[0] < 60 && colour[2] < 60; }
    test::RGBA pixel(int x, int y)
    {
        view->makeCurrent();
        const test::RGBA colour = view->view.pixel(x, y);
        view->doneCurrent();
        return colour;
    }
    // Frames with the poll between them until the pixel turns green (or three seconds pass).
    bool stepUntilGreen(int x, int y)
    {
        for (int frame = 0; frame < 300; ++frame) {
            step();
            pip->mainThreadPoll();
            if (green(pixel(x, y))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::shared_ptr<PIPVideoInput> pip = std::make_shared<PIPVideoInput>();
};

TEST_F(PIPFrameTest, CameraIsDrawnInItsAreaOnlyWhileEnabled)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    OverlayStateModel& state = overlays.state();
    state.setVideoInputScale(0.5);
    for (int frame = 0; frame < 20; ++frame) {
        step();
        pip->mainThreadPoll();
    }
    EXPECT_EQ(pip->opensRequested(), 0) << "off: the camera is never opened";
    EXPECT_FALSE(green(centre()));

    state.setVideoInputEnabled(true);
    ASSERT_TRUE(stepUntilGreen(kWidth / 2, kHeight / 2));
    EXPECT_EQ(pip->opensRequested(), 1);
    for (const auto& [x, y] : {std::pair{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}})
        EXPECT_FALSE(green(pixel(x, y))) << "half size: the corners keep the decks " << x << "," << y;

    // Moved a quarter of the output to the right: the old centre's left neighbourhood is the decks'.
    state.setVideoInputPosition(0.75, 0.5);
    ASSERT_TRUE(stepUntilGreen(kWidth * 3 / 4, kHeight / 2));
    EXPECT_FALSE(green(pixel(kWidth / 2 - 8, kHeight / 2)));

    state.setVideoInputOpacity(0.0);
    step();
    EXPECT_FALSE(green(pixel(kWidth * 3 / 4, kHeight / 2))) << "fully transparent";
    state.setVideoInputOpacity(1.0);

    state.setVideoInputEnabled(false);
    step();
    pip->mainThreadPoll();
    EXPECT_FALSE(pip->isReady()) << "the poll closed the camera";
    step();
    EXPECT_FALSE(green(pixel(kWidth * 3 / 4, kHeight / 2)));
}

// Camera presets triggered through the control table: the camera and its quality are chosen at
// once on the main thread, opacity, size and place by the frame.
TEST_F(PIPFrameTest, TriggeredCameraPresetsChooseTheCameraAndPlaceAndFadeItsPicture)
{
    using presets::PresetKind;
    OverlayPresets presets(*this);
    presets::PresetManager& manager = presets.services.manager();
    const auto cameraPreset = [&](unsigned slot) -> presets::PresetVideoInputOverlay& {
        return static_cast<presets::PresetVideoInputOverlay&>(*manager.preset(PresetKind::VideoInputOverlay, slot, 0));
    };
    // Centres of the picture at x 0.6 and 0.4, each outside the other's picture.
    constexpr int kRight = kWidth * 7 / 10, kLeft = kWidth * 3 / 10;
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    overlays.state().setVideoInputEnabled(true);

    presets::PresetVideoInputOverlay& right = cameraPreset(0);
    right._deviceName = "Default";
    right._quality = PIPVideoInput::kQualityLow;
    right._scale = 0.4f;
    right._x = 0.6f;  // a tenth of the position range moves the picture a fifth of the output
    right._y = 0.5f;
    presets::PresetVideoInputOverlay& left = cameraPreset(1);
    left = right;
    left._deviceName = "No Such Camera";
    left._quality = PIPVideoInput::kQualityMedium;
    left._x = 0.4f;
    presets::PresetVideoInputOverlay& faded = cameraPreset(2);
    faded = left;
    faded._opacity = 0.0f;

    presets.press(PresetKind::VideoInputOverlay, 0);
    EXPECT_EQ(pip->quality(), PIPVideoInput::kQualityLow) << "set at the trigger";
    ASSERT_TRUE(stepUntilGreen(kRight, kHeight / 2));
    EXPECT_FALSE(green(pixel(kLeft, kHeight / 2)));
    EXPECT_FALSE(green(pixel(kRight, kHeight - 3))) << "0.4 of the output high";
    EXPECT_EQ(pip->outputScale(), 0.25);

    presets.press(PresetKind::VideoInputOverlay, 1);
    EXPECT_EQ(pip->selectedDeviceTitle(), "Default") << "an unknown camera keeps the chosen one";
    ASSERT_TRUE(stepUntilGreen(kLeft, kHeight / 2));
    EXPECT_FALSE(green(pixel(kRight, kHeight / 2)));
    EXPECT_EQ(pip->outputScale(), 0.5);
    EXPECT_EQ(pip->opensRequested(), 1) << "the same camera: not reopened";

    presets.press(PresetKind::VideoInputOverlay, 2);
    step();
    EXPECT_FALSE(green(pixel(kLeft, kHeight / 2))) << "fully transparent";

    // Saving takes the live camera and its place back.
    manager.setSelectedRow(PresetKind::VideoInputOverlay, 3);
    manager.saveSelected(PresetKind::VideoInputOverlay);
    const presets::PresetVideoInputOverlay& saved = cameraPreset(3);
    EXPECT_EQ(saved._deviceName, "Default");
    EXPECT_EQ(saved.displayName(), "Default");
    EXPECT_EQ(saved._quality, PIPVideoInput::kQualityMedium);
    EXPECT_EQ(saved._opacity, 0.0f);
    EXPECT_EQ(saved._x, 0.4f);
    EXPECT_EQ(saved._scale, 0.4f);
}

// A camera that stops delivering while open (unplugged; here a lavfi source that ends) is
// closed by the poll and, the overlay still being on, opened once more; a camera that then fails
// to open is not tried again and again.
TEST_F(PIPFrameTest, ACameraThatGoesAwayIsOpenedOnceMoreButNotRetriedAfterFailing)
{
    VideoCapture::setDefaultInput({"lavfi", "color=c=0x00ff00:s=64x48:r=30:d=0.2", {}});
    overlays.state().setVideoInputEnabled(true);
    const auto runUntilOpens = [&](int opens, int frames = 300) {
        for (int frame = 0; frame < frames && pip->opensRequested() < opens; ++frame) {
            step();
            pip->mainThreadPoll();
            overlays.pollTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pip->opensRequested();
    };
    EXPECT_EQ(runUntilOpens(2), 2);
    VideoCapture::setDefaultInput({"video4linux2", (test::TempHome::path() / "no-camera").string(), {}});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runUntilOpens(3), 3);
    EXPECT_EQ(runUntilOpens(4, 60), 3) << "a camera that never opened is left alone";
    ::testing::internal::GetCapturedStderr();
}

// The camera and quality are read from "VideoInput.xml" when the camera is handed over and
// written back when it is taken back at quit.
TEST(PIPHandOverTest, SettingsAreLoadedOnHandOverAndSavedOnTakingBack)
{
    const std::string folder = (test::TempHome::path() / "settings").string();
    ASSERT_TRUE(OverlayStateFiles(folder).savePIPVideoInputSettings({"Default", PIPVideoInput::kQualityLow}));
    auto pip = std::make_shared<PIPVideoInput>();
    {
        OverlayServices overlays(folder);
        overlays.setPIPVideoInput(pip);
        EXPECT_EQ(pip->quality(), PIPVideoInput::kQualityLow);
        pip->setQuality(PIPVideoInput::kQualityHigh);
        overlays.setPIPVideoInput(pip);  // the same camera again: nothing read
        EXPECT_EQ(pip->quality(), PIPVideoInput::kQualityHigh);
        pip->setQuality(PIPVideoInput::kQualityMedium);
        overlays.setPIPVideoInput(nullptr);
    }
    const auto saved = OverlayStateFiles(folder).loadPIPVideoInputSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->deviceName, "Default");
    EXPECT_EQ(saved->quality, PIPVideoInput::kQualityMedium);

    // Taking back with no camera held writes nothing.
    const std::string empty = (test::TempHome::path() / "empty").string();
    OverlayServices overlays(empty);
    overlays.setPIPVideoInput(nullptr);
    EXPECT_FALSE(OverlayStateFiles(empty).loadPIPVideoInputSettings());
}

}  // namespace
}  // namespace prasket
