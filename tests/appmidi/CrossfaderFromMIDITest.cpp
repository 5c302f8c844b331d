// A MIDI controller on the crossfader, end to end: a second JACK client plays a control change
// into "Prasket In", the program's poll (interpreter, crossfader copy, follow-up, panels,
// feedback, as AppController runs it) and its frames (real decks with generated clips, a real
// renderer on an EGL context) take it, the output picture and the panel's fader move, and
// "Prasket Out" answers with the feedback the mapping asks for.
#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <thread>

#include "app/EffectsServices.h"
#include "app/MixerPanels.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MIDIPoint.h"
#include "panels/mixer/TransitionViewObject.h"
#include "platform/UserDefaults.h"
#include "support/EffectsFrameLoopFixture.h"
#include "support/JackServer.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/RoundedSlider.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
using Message = std::vector<unsigned char>;
using test::RGBA;

constexpr uint32_t kCrossfaderCC = 7;

// Opens `port` of `object` on the JACK port whose name ends in ":<target>".
template <class Port>
bool openEndingIn(Port& port, const std::string& target, const std::string& ownName)
{
    const std::string suffix = ":" + target;
    for (unsigned index = 0; index < port.getPortCount(); ++index) {
        const std::string name = port.getPortName(index);
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            port.openPort(index, ownName);
            // JACK takes a new connection into its graph a few periods later.
            std::this_thread::sleep_for(100ms);
            return port.isPortOpen();
        }
    }
    return false;
}

class CrossfaderFromMIDITest : public test::EffectsFrameLoopFixture {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        if (!server.start()) GTEST_SKIP() << "jackd did not start";
        EffectsFrameLoopFixture::SetUp();
        // The crossfader follows its control (MIDI) rather than the DJ software.
        defaults->setBool(true, "linkXFaderToXFader");
        controls.setUserDefaults(defaults.get());
        if (const ControlDefinition* xfader = controlDefinitionAt(0)) loop.mixer().initXFaderDefinition(*xfader);

        midi = std::make_shared<MIDIControl>(MIDIControl::Backend::JACK);
        ASSERT_TRUE(midi->hasClient());
        ASSERT_TRUE(midi->openInput());
        ASSERT_TRUE(midi->openOutput());
        controls.lockObject();
        controls.setMIDIControl(midi);
        controls.unlockObject();

        MixerPanelParts mixer;
        mixer.controls = &controls;
        mixer.decks = &deckManager;
        mixer.effects = effects.get();
        mixer.frameLoop = &loop;
        mixer.displayLock = &displayLock;
        mixer.effectTags = {0};
        mixer.transitionTags = {1};
        panels = std::make_unique<MixerPanels>(mixer, *defaults);
    }
    void TearDown() override
    {
        panels.reset();
        if (midi) {
            controls.lockObject();
            controls.setMIDIControl(nullptr);
            controls.unlockObject();
            midi->closeOutput();
            midi->closeInput();
        }
        EffectsFrameLoopFixture::TearDown();
    }

    void select(const std::vector<std::unique_ptr<MIDIPoint>>& points, const std::string& name)
    {
        for (const auto& point : points)
            if (point->name() == name) point->setSelected(true);
        midi->updateSourcesAndDestinations();
        std::this_thread::sleep_for(100ms);
    }

    // One tick of the main-thread poll as AppController runs it, with a frame in between.
    void tick()
    {
        midi->pollEndpoints();
        controls.lockObject();
        controls.updateControlDefinitions();
        controls.unlockObject();
        controls.lockControlDefinitions();
        loop.mixer().copyXFaderDefinition(*controls.controlDefinition(0));
        controls.unlockControlDefinitions();
        panels->followControls();
        step();
        panels->updatePanels();
        controls.lockObject();
        controls.lockControlDefinitions();
        controls.broadcastUpdates();
        controls.unlockControlDefinitions();
        controls.unlockObject();
    }

    test::JackServer server;  // stopped after the clients below have closed
    std::shared_ptr<MIDIControl> midi;
    std::unique_ptr<MixerPanels> panels;
};

TEST_F(CrossfaderFromMIDITest, AControlChangeMovesThePictureAndTheFaderAndIsFedBack)
{
    select(midi->sources(), "Prasket In");
    select(midi->destinations(), "Prasket Out");
    RtMidiOut controller(RtMidi::UNIX_JACK, "Controller");
    RtMidiIn lights(RtMidi::UNIX_JACK, "ControllerLights");
    ASSERT_TRUE(openEndingIn(controller, "Prasket In", "Controller Out"));
    ASSERT_TRUE(openEndingIn(lights, "Prasket Out", "Controller In"));

    auto input = std::make_shared<MapControlDataMIDI>();
    input->setControlMIDIEventType(MIDIMappingControlChange);
    input->setControlMIDIID(kCrossfaderCC);
    input->setControlInterpretationMode(ModeRangeCCAnalog);
    auto output = std::make_shared<MapOutputDataMIDI>();
    output->setOutputMIDIEventType(MIDIMappingControlChange);
    output->setOutputMIDIID(kCrossfaderCC);
    output->setOutputChannel(0);
    controls.lockObject();
    controls.currentControlMapping()->addMapping(input, "XFader");
    controls.addNewMIDIOutputMapping(output, "XFader");
    controls.unlockObject();

    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    tick();
    const RGBA deckA = centre();
    EXPECT_NEAR(deckA[0], 220, 12);  // deck A's red
    Message drained;
    do {
        lights.getMessage(&drained);
    } while (!drained.empty());

    RoundedSlider& fader = *panels->transitionView()->transitionSlider();
    Message move = {0xB0, kCrossfaderCC, 127};
    std::vector<Message> fedBack;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline && !(deckManager.getMix() == 1.0 && !fedBack.empty())) {
        controller.sendMessage(&move);  // sent again until the connection carries it
        tick();
        for (Message message; lights.getMessage(&message), !message.empty();)
            fedBack.push_back(message);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(deckManager.getMix(), 1.0);
    EXPECT_EQ(fader.doubleValue(), 1.0);
    for (int frame = 0; frame < 3; ++frame)
        step();  // the smoothed crossfader follows
    const RGBA deckB = centre();
    EXPECT_NEAR(deckB[2], 220, 12);  // deck B's blue
    EXPECT_NEAR(deckB[0], 20, 12);
    ASSERT_FALSE(fedBack.empty());
    EXPECT_EQ(fedBack.front(), (Message{0xB0, kCrossfaderCC, 127}));
}

}  // namespace
}  // namespace prasket
