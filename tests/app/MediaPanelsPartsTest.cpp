// MediaPanels over its real parts outside the whole program: the composition overlay's panel
// follows the overlay's composition through the two-step removal, and a deck's media is linked
// with the song the DJ software (its simulator) plays.
#include <gtest/gtest.h>

#include <QGroupBox>

#include <filesystem>
#include <fstream>

#include "DeckFixture.h"
#include "app/AppSettingsFiles.h"
#include "app/DeckManager.h"
#include "app/MediaPanels.h"
#include "app/SongLoadFollower.h"
#include "composition/CompositionSource.h"
#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"
#include "panels/media/CompositionParametersView.h"
#include "panels/media/RenderParametersView.h"
#include "platform/RootGLContext.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"

namespace prasket {
namespace {

// Writes an ISF shader with one float input, glow, from 0 to 4 with default 1, and returns its
// path. The file name without its ending is what the tests later expect as the panel's title.
std::string composition(const std::string& name)
{
    const auto path = test::TempHome::path() / (name + ".fs");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone opens the path.
    std::ofstream(path) << R"(/*{"ISFVSN": "2", "INPUTS": [
        {"NAME": "glow", "TYPE": "float", "MIN": 0, "MAX": 4, "DEFAULT": 1}
    ]}*/
void main() { gl_FragColor = vec4(glow / 4.0); }
)";
    return path.string();
}

// Runs MediaPanels with just a control manager and an overlay callback. A test plays the frame
// loop by calling frame() and the main thread's poll by calling pollTick().
class MediaPanelsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        CompositionSource::load();
        context = std::make_unique<platform::RootGLContext>();
        ASSERT_TRUE(context->isValid());
        ASSERT_TRUE(context->makeCurrent());
        // The definitions and the shared helper outlive a single test, so TearDown has to undo
        // both.
        createControlDefinitions();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);
        MediaPanelsParts parts;
        parts.controlManager = &manager;
        // Reads the member at each call, so a test changes the overlay simply by assigning to it.
        parts.overlayComposition = [this] { return overlay; };
        panels = std::make_unique<MediaPanels>(std::move(parts));
    }
    void TearDown() override
    {
        // Without a context SetUp ended early and there is nothing to undo. Otherwise the panels
        // go before the sources they show, and the context stays current until all of them are
        // gone.
        if (!context) return;
        panels.reset();
        overlay.reset();
        others.clear();
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        freeControlDefinitions();
        context->doneCurrent();
    }
    std::shared_ptr<MediaSource> open(const std::string& name)
    {
        std::string error;
        // A failed open is reported but does not stop the test, and the caller then gets null.
        std::shared_ptr<MediaSource> source = CompositionSource::open(composition(name), Size{32, 32}, 0, &error);
        EXPECT_TRUE(source) << error;
        others.push_back(source);
        return source;
    }
    // One frame with this overlay, as the frame loop hands it over.
    void frame() { panels->updateCompositions({nullptr, nullptr, overlay.get()}); }
    RenderParametersView& stack() { return *panels->parametersView(MediaPanels::kOverlay); }

    std::unique_ptr<platform::RootGLContext> context;
    ControlManager manager;
    std::shared_ptr<MediaSource> overlay;
    // Holds a reference to each opened source until TearDown, so a replaced renderer is not
    // destroyed and its address cannot come back as that of a new one.
    std::vector<std::shared_ptr<MediaSource>> others;
    std::unique_ptr<MediaPanels> panels;
};

TEST_F(MediaPanelsOverlayTest, TheOverlayPanelFollowsTheOverlaysComposition)
{
    overlay = open("Glow");
    frame();
    EXPECT_EQ(stack().boxCount(), 0);  // boxes change on the main thread's poll
    panels->pollTick();
    ASSERT_EQ(stack().boxCount(), 1);
    EXPECT_EQ(stack().box(0)->title(), "Glow");
    auto* panel = stack().box(0)->findChild<CompositionParametersView*>();
    ASSERT_TRUE(panel);
    // The overlay's own values do not overwrite its controls.
    EXPECT_EQ(controlDefinitionAt(1342)->_doubleValue, 0.0);  // POS1

    auto* slider = static_cast<ControllableSlider*>(panel->controlForInput("glow"));
    EXPECT_EQ(slider->controlMapHelper()->controlKey(), "POS1");
    // The top of the slider has to arrive as the input's MAX, 4, not as 1. One frame carries it to
    // the renderer, without a poll.
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    frame();
    IsfRenderer* renderer = MediaPanels::compositionRenderer(overlay.get());
    EXPECT_DOUBLE_EQ(renderer->inputNumber("glow"), 4.0);

    // A new composition: the old panel stops driving anything in that very frame.
    const std::shared_ptr<MediaSource> old = overlay;
    overlay = open("Embers");
    frame();
    // The lookup is made under the stack's lock. No poll has run since the change, so the frame
    // alone must have dropped the old renderer.
    stack().lock();
    EXPECT_EQ(stack().viewForRenderer(MediaPanels::compositionRenderer(old.get())), nullptr);
    stack().unlock();
    // One poll both removes the old box and adds the new one, so the count stays at 1.
    panels->pollTick();
    ASSERT_EQ(stack().boxCount(), 1);
    EXPECT_EQ(stack().box(0)->title(), "Embers");

    // The source itself lives on in others, so the box goes because the overlay is empty, not
    // because its composition was destroyed.
    overlay.reset();
    frame();
    panels->pollTick();
    EXPECT_EQ(stack().boxCount(), 0);
}

class MediaPanelsLinkTest : public test::DeckFixture {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        DeckFixture::SetUp();
        for (unsigned index = 0; index < 2; ++index) {
            auto made = std::make_shared<Deck>();
            attachActions(*made);
            manager.setDeck(made, index);
        }
        const djlink::PlatraLinkSettings link = test::PlatraSimulator::linkSettings();
        // The simulator and the client take their DJ identifier from the same settings. The
        // simulator is started first because connect() has to succeed at once.
        peer = std::make_unique<test::PlatraSimulator>(false, link.platraDJIdentifier, "1.8",
                                                       test::PlatraSimulator::keyFolder() / "pllv_shar1");
        peer->start();
        front = std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(link));
        ASSERT_TRUE(front->connect());
        SongLoadFollowerParts followerParts;
        followerParts.externalControl = front.get();
        follower = std::make_unique<SongLoadFollower>(followerParts);
        MediaPanelsParts parts;
        parts.deckManager = &manager;
        parts.settingsFiles = &files;
        parts.songFollower = [this]() -> const SongLoadFollower* { return follower.get(); };
        panels = std::make_unique<MediaPanels>(std::move(parts));
    }
    // The assertion leaves only this helper: after a refused command the test goes on, already
    // marked as failed.
    void send(const std::string& command) { ASSERT_EQ(peer->send(command), "ok") << command; }

    // Members are destroyed in reverse order: the panels go before the follower, the follower
    // before the link it points to, and the manager and the files last, so no raw pointer outlives
    // its target.
    DeckManager manager;
    AppSettingsFiles files;
    std::unique_ptr<test::PlatraSimulator> peer;
    std::unique_ptr<djlink::ExternalControl> front;
    std::unique_ptr<SongLoadFollower> follower;
    std::unique_ptr<MediaPanels> panels;
};

TEST_F(MediaPanelsLinkTest, TheLinkButtonLinksTheDecksMediaWithItsSongAndUnlinksIt)
{
    EXPECT_FALSE(panels->linkDeckWithSong(1, true)) << "a deck without media links nothing";
    send("song 1 name Night Drive");
    send("song 1 artist Ann Artist");
    send("song 1 album Roads");
    send("load 1");
    // The follower takes over the loaded song in this poll, and the link below is stored under
    // that song's fields.
    follower->pollLoadTimer(true);
    ASSERT_EQ(follower->songFields(1).name, "Night Drive");
    manager.loadMedia(std::string("/media/night.tready"), 1);

    // The result is the link state after the call, so the false returned for unlinking further
    // down is not a failure.
    EXPECT_TRUE(panels->linkDeckWithSong(1, true));
    EXPECT_EQ(files.getExactLink("Night Drive", "Ann Artist", "Roads", ""), "/media/night.tready");
    // A second object reads the library from disk. The test never asks for a save, so linking
    // itself must have written it.
    AppSettingsFiles reread;
    reread.loadLinksLibrary();  // written at once
    EXPECT_EQ(reread.getExactLink("Night Drive", "Ann Artist", "Roads", ""), "/media/night.tready");

    EXPECT_FALSE(panels->linkDeckWithSong(1, false));
    EXPECT_EQ(files.getExactLink("Night Drive", "Ann Artist", "Roads", ""), std::nullopt);
}

}  // namespace
}  // namespace prasket
