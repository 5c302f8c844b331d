/*
 * Checks the contract between on-screen controls, the control table and the mapping registry. A
 * user's move writes the table first and then sends the action, while a move by the owner's setter
 * does neither, which keeps values arriving from elsewhere from echoing back. A learn click goes
 * to the learn action and leaves the control alone, and the overlay colours show which controls
 * have input or output mappings. The fixture builds the table, the registry link and a hand-set
 * clock for each test, so time stamps can be compared exactly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "control/MapControlDataMIDI.h"
#include "control/MapControlMapping.h"
#include "control/MapOutputDataMIDI.h"
#include "platform/UserDefaults.h"
#include "ThemedControlFixture.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"
#include "ui/RoundedSlider.h"

using namespace prasket;

namespace {

// Held outside the fixture because the clock is installed as a plain function pointer, which
// cannot capture a test object. Time moves only when a test assigns a new value.
double fakeNow = 100.0;
double fakeClock()
{
    return fakeNow;
}

// 255 * 0.35 = 89.25, which gives the 89 in both colours.
const QColor kRedOverBlack(89, 0, 0);    // unmapped: red at alpha 0.35 over black
const QColor kGreenOverBlack(0, 89, 0);  // mapped

::testing::AssertionResult near(QColor actual, QColor expected)
{
    // Allows 2 steps per channel for rounding in the blend, so 87 to 91 passes for 89. Alpha is
    // not compared.
    if (std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2 &&
        std::abs(actual.blue() - expected.blue()) <= 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual.name().toStdString() << " instead of "
                                         << expected.name().toStdString();
}

// The control table, a control manager known to the mapping registry, and a learn action
// that records which helpers asked for learn.
class ControlContract : public ::testing::Test {
protected:
    ControlManager manager;
    std::vector<ControlMapHelper*> learned;

    // The clock is replaced before the table is created, so that no time stamp can come from the
    // real clock. The registry gets the address of the fixture's manager, and the learn action
    // captures this fixture; both links have to be cut again in TearDown.
    void SetUp() override
    {
        setControlClock(&fakeClock);
        fakeNow = 100.0;
        createControlDefinitions();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);
        ControlMapHelper::setLearnAction([this](ControlMapHelper& sender) { learned.push_back(&sender); });
    }

    // Runs before the fixture's members are destroyed, so the learn action and the registry let go
    // of this object and its manager while both still exist. Entry pointers obtained from record
    // must not be used after the table is freed here.
    void TearDown() override
    {
        ControlMapHelper::setLearnAction({});
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        freeControlDefinitions();
        setControlClock(nullptr);
    }

    // Looks the key up as a control number and returns the live table entry, so a pointer kept by
    // a test shows later writes.
    static ControlDefinition* record(const std::string& key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }

    static void mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        test::sendMouse(widget, type, at, modifiers);
    }
    static QImage render(QWidget& widget) { return test::renderWidget(widget); }

    // Plays the part of an incoming MIDI event that completes a learn for the key. The manager's
    // lock is held around the change.
    void learnMapping(const std::string& key, int8_t kind)
    {
        MIDIEvent event;
        event.event = kind;
        event.note = 20;
        manager.lockObject();
        ASSERT_TRUE(manager.addNewMIDIMapping(&event, key, record(key)));
        manager.unlockObject();
    }

    // Adds only the output direction; an input mapping for the same key is independent of it,
    // which the overlay tests rely on.
    void addOutputMapping(const std::string& key)
    {
        manager.lockObject();
        ASSERT_TRUE(manager.addNewMIDIOutputMapping(std::make_shared<MapOutputDataMIDI>(), key));
        manager.unlockObject();
    }
};

// The action holds a pointer to this object, so the counter must not be moved or destroyed while
// the fader can still send.
struct ActionCounter {
    int count = 0;
    RoundedSlider::Action action()
    {
        return ActionObject<RoundedSlider>::actionObject([this](RoundedSlider*) { ++count; });
    }
};

}  // namespace

TEST_F(ControlContract, FaderGeometry)
{
    PRASKET_REQUIRE_WIDGETS();
    // The track is the view inset by 1 point and the knob is 12 points long, so a length of 100
    // leaves 98 - 12 = 86 for travel. At 0.5 the knob starts at 1 + 43 = 44; at 1.0 it starts at
    // 87 and ends at 99.
    const struct {
        QSize size;
        double value;
        bool horizontal;
        double trackDistance;
        QRectF knob;  // view coordinates, y up
    } cases[] = {
        {{100, 20}, 0.5, true, 86, {44, 1, 12, 18}},   {{100, 20}, 0.0, true, 86, {1, 1, 12, 18}},
        {{100, 20}, 1.0, true, 86, {87, 1, 12, 18}},    // the far edge touches the track's end
        {{20, 100}, 0.25, false, 86, {1, 23, 18, 12}},  // offset round(21.5) = 22 from the bottom
        {{30, 30}, 0.5, false, 16, {1, 9, 28, 12}},     // square: vertical
    };
    for (const auto& c : cases) {
        RoundedSlider fader(QRect(QPoint(), c.size));
        fader.setNormalisedValue(c.value);
        EXPECT_EQ(fader.isHorizontal(), c.horizontal);
        EXPECT_EQ(fader.trackDistance(), c.trackDistance);
        EXPECT_EQ(fader.knobTrackRect(), QRectF(1, 1, c.size.width() - 2, c.size.height() - 2));
        EXPECT_EQ(fader.knobRect(), c.knob) << c.size.width() << "x" << c.size.height() << " at " << c.value;
    }
}

TEST_F(ControlContract, FaderValuesAndBounds)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedSlider fader(QRect(0, 0, 100, 20));
    fader.setMinValue(10);
    fader.setMaxValue(20);
    EXPECT_EQ(fader.doubleValue(), 0.5);  // a bound change does not move the value
    // Setters clamp to the bounds: 25 becomes 20, and a normalised -1 becomes the minimum, 10.
    fader.setDoubleValue(25);
    EXPECT_EQ(fader.doubleValue(), 20);
    fader.setNormalisedValue(-1);
    EXPECT_EQ(fader.doubleValue(), 10);
    fader.setNormalisedValue(0.25);
    EXPECT_DOUBLE_EQ(fader.normalisedValue(), 0.25);

    // With both bounds at 10 there is no range to divide by; the position reads 0, and any
    // normalised value maps to the single value 10.
    fader.setMaxValue(10);
    EXPECT_EQ(fader.normalisedValue(), 0.0);
    fader.setNormalisedValue(0.7);
    EXPECT_EQ(fader.doubleValue(), 10);
}

TEST_F(ControlContract, FaderWritesTheControlTableBeforeItsAction)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedSlider fader(QRect(0, 0, 100, 20));
    fader.setControlKey("XFader");
    ControlDefinition* xfader = record("XFader");
    // Kept to show that the fader's own write leaves this stamp alone while it moves the broadcast
    // stamp.
    const double updateFlag = xfader->_updateFlag;
    std::vector<double> tableAtAction;
    fader.setAction(ActionObject<RoundedSlider>::actionObject([&](RoundedSlider* sender) {
        EXPECT_EQ(sender, &fader);
        // Reads the table inside the action, which proves that the value was already stored when
        // the action ran.
        tableAtAction.push_back(controlDefinitionAt(0)->_doubleValue);
    }));

    // A click on the track 30 points from its start: the knob centre jumps under the pointer.
    fakeNow = 101.0;
    // The knob rests at 44 to 56, so x 31 hits bare track. Centring the 12-point knob there puts
    // its start at 25, which is 24 past the track's start at 1, hence 24 / 86.
    mouse(fader, QEvent::MouseButtonPress, {31, 10});
    mouse(fader, QEvent::MouseButtonRelease, {31, 10});
    EXPECT_DOUBLE_EQ(fader.doubleValue(), 24.0 / 86);
    ASSERT_EQ(tableAtAction.size(), 1u);
    EXPECT_DOUBLE_EQ(tableAtAction[0], 24.0 / 86);
    EXPECT_DOUBLE_EQ(xfader->_doubleValue, 24.0 / 86);
    // 24 / 86 is about 0.28, and the boolean side of an entry turns on only above 0.5.
    EXPECT_FALSE(xfader->_boolValue);
    EXPECT_EQ(xfader->_broadcastFlag, 101.0);
    EXPECT_EQ(xfader->_updateFlag, updateFlag);  // the fader's own write is not "another source"

    // A drag from the knob follows the pointer one to one; past the end it sends nothing.
    fader.setNormalisedValue(0.5);
    tableAtAction.clear();
    mouse(fader, QEvent::MouseButtonPress, {50, 10});
    EXPECT_TRUE(tableAtAction.empty());  // a press on the knob moves nothing
    // From 50 to 93 is 43 points, the half of the travel that was left, so the value reaches
    // exactly 1.0. The next move to 99 is held there and, as nothing changes, sends nothing.
    mouse(fader, QEvent::MouseMove, {93, 10});
    mouse(fader, QEvent::MouseMove, {99, 10});
    mouse(fader, QEvent::MouseButtonRelease, {99, 10});
    EXPECT_EQ(fader.doubleValue(), 1.0);
    EXPECT_EQ(tableAtAction, std::vector<double>{1.0});
    EXPECT_TRUE(xfader->_boolValue);

    // A vertical fader counts from the bottom.
    RoundedSlider upFader(QRect(0, 0, 20, 100));
    upFader.setControlKey("UpFaderA");
    mouse(upFader, QEvent::MouseButtonPress, {10, 90});  // 10 points above the bottom edge
    // The press is 10 points above the bottom; less the 1-point inset and half the knob, 6, that
    // leaves 3 of 86. The write happens at the press, without a release and without an action set.
    EXPECT_DOUBLE_EQ(upFader.doubleValue(), 3.0 / 86);
    EXPECT_DOUBLE_EQ(record("UpFaderA")->_doubleValue, 3.0 / 86);
}

TEST_F(ControlContract, FaderFollowsTheTableThroughItsOwnerWithoutEcho)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedSlider fader(QRect(0, 0, 100, 20));
    fader.setControlKey("XFader");
    ActionCounter actions;
    fader.setAction(actions.action());
    ControlDefinition* xfader = record("XFader");

    // MIDI moves the crossfader: the value is written and the entry touched.
    fakeNow = 102.0;
    setControlDefinitionValue(xfader, 0.8);
    touchControlDefinition(xfader);
    const double broadcast = xfader->_broadcastFlag;

    // The owner's poll sees a newer change and moves the fader with its setter.
    double lastSeen = 101.0;
    // Moves time on, so a write back from the fader would leave a broadcast stamp different from
    // the one saved above.
    fakeNow = 103.0;
    // If the change were not seen as newer than 101, the fader would stay at 0.5 and the first
    // check below would fail.
    if (controlDefinitionUpdateFlag(xfader) > lastSeen) {
        fader.setDoubleValue(xfader->_doubleValue);
        lastSeen = controlDefinitionUpdateFlag(xfader);
    }
    EXPECT_DOUBLE_EQ(fader.doubleValue(), 0.8);
    EXPECT_EQ(actions.count, 0);
    EXPECT_EQ(xfader->_broadcastFlag, broadcast);  // nothing written back
    // An unchanged stamp means the owner's next poll finds nothing new, so the fader and the table
    // cannot drive each other in a loop.
    EXPECT_EQ(controlDefinitionUpdateFlag(xfader), lastSeen);
}

TEST_F(ControlContract, LearnClickStartsLearnAndLeavesTheFaderAlone)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedSlider fader(QRect(0, 0, 100, 20));
    fader.setControlKey("XFader");
    ActionCounter actions;
    fader.setAction(actions.action());
    const double before = record("XFader")->_doubleValue;

    // Alt-click outside mapping mode, then mapping mode with a plain click.
    for (const bool mappingMode : {false, true}) {
        ControlMapHelperManager::setControlMappingEnabled(mappingMode);
        learned.clear();
        // x 20 is bare track, so an ordinary press would move the knob at once and the drag to 80
        // would move it further. The value staying at 0.5 shows that the whole gesture is
        // swallowed, not just the press.
        mouse(fader, QEvent::MouseButtonPress, {20, 10}, mappingMode ? Qt::NoModifier : Qt::AltModifier);
        mouse(fader, QEvent::MouseMove, {80, 10});
        mouse(fader, QEvent::MouseButtonRelease, {80, 10});
        // Exactly one request: the press starts learn, while the move and the release add nothing.
        ASSERT_EQ(learned.size(), 1u) << mappingMode;
        EXPECT_EQ(learned[0], fader.controlMapHelper());
        EXPECT_EQ(learned[0]->controlKey(), "XFader");
        EXPECT_EQ(fader.doubleValue(), 0.5);
        EXPECT_EQ(actions.count, 0);
        EXPECT_EQ(record("XFader")->_doubleValue, before);
    }

    // A fader without a key operates normally even in mapping mode, and writes nothing.
    RoundedSlider unbound(QRect(0, 0, 100, 20));
    // Mapping mode is still on from the last pass of the loop. With no key there is nothing to
    // learn for, so the press moves the fader as usual.
    learned.clear();
    mouse(unbound, QEvent::MouseButtonPress, {31, 10});
    EXPECT_TRUE(learned.empty());
    EXPECT_DOUBLE_EQ(unbound.doubleValue(), 24.0 / 86);
    EXPECT_EQ(record("XFader")->_doubleValue, before);
}

TEST_F(ControlContract, MappingOverlayShowsWhatTheControlManagerLearned)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedSlider fader(QRect(0, 0, 100, 20));
    fader.setControlKey("XFader");
    EXPECT_TRUE(near(render(fader).pixelColor(50, 10), Qt::black));  // no theme, no mapping mode

    ControlMapHelperManager::setControlMappingEnabled(true);
    QImage image = render(fader);
    // The two sample points lie in different parts of the overlay: 10, 5 in the input shape and
    // 98, 18 in the output corner at the lower right. Both are red while nothing is mapped.
    EXPECT_TRUE(near(image.pixelColor(10, 5), kRedOverBlack));
    EXPECT_TRUE(near(image.pixelColor(98, 18), kRedOverBlack));

    // The learn pop-up asks the control manager to learn for the clicked helper's key; the
    // interpretation mode the widget declares wins over the control type's default.
    mouse(fader, QEvent::MouseButtonPress, {50, 10});
    mouse(fader, QEvent::MouseButtonRelease, {50, 10});
    ASSERT_EQ(learned.size(), 1u);
    // Has to be set before the mapping is added, since the mode is chosen when the mapping is
    // made.
    learned[0]->setDefaultAdvancedControlTypeForMIDICCType(7);
    learnMapping(learned[0]->controlKey(), MIDIEventControlChange);
    // The fader was bound before this mapping existed, so its mapped state is refreshed before the
    // next render.
    ControlMapHelperManager::updateMappedStates();
    manager.lockObject();
    const auto mappings = manager.currentControlMapping()->mappingsForKey("XFader");
    manager.unlockObject();
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0]->controlInterpretationMode(), 7u);

    // An input mapping on a Range control: green input shape, red output corner.
    image = render(fader);
    EXPECT_TRUE(near(image.pixelColor(10, 5), kGreenOverBlack));
    EXPECT_TRUE(near(image.pixelColor(98, 18), kRedOverBlack));
    EXPECT_TRUE(near(image.pixelColor(80, 18), kGreenOverBlack));  // left of the corner

    addOutputMapping("XFader");
    ControlMapHelperManager::updateMappedStates();
    image = render(fader);
    EXPECT_TRUE(near(image.pixelColor(98, 18), kGreenOverBlack));

    ControlMapHelperManager::setControlMappingEnabled(false);
    EXPECT_TRUE(near(render(fader).pixelColor(10, 5), Qt::black));
}

TEST_F(ControlContract, OverlayShapesByControlType)
{
    PRASKET_REQUIRE_WIDGETS();
    const std::string signalKey = ControlKeyUtils::sharedControlKeyUtils().getControlKey(7);
    // Checks the assumption that control 7 is a Signal, so a reordered table fails here and not in
    // the colour checks below.
    ASSERT_EQ(record(signalKey)->_type, ControlTypeSignal);
    addOutputMapping(signalKey);
    addOutputMapping("XFader");

    QWidget parent;
    parent.resize(60, 30);
    // Draws the overlay of a short-lived helper on a black image. The state is switched on for
    // that helper directly, so global mapping mode is not needed. A new helper for each call picks
    // up the mappings and the manager as they are at that moment.
    const auto overlay = [&](const std::string& key) {
        ControlMapHelper helper;
        helper.setControlKey(key);
        helper.setFrame(QRectF(0, 0, 60, 30));
        helper.setParent(&parent);
        helper.setShowControlState(true);
        QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        helper.drawControlState(painter, nullptr);
        return image;
    };
    // Only an output mapping: a Signal cannot map output, so it is green as a whole; a Range
    // shows a red input shape with a green corner.
    const QImage signal = overlay(signalKey);
    EXPECT_TRUE(near(signal.pixelColor(5, 5), kGreenOverBlack));
    EXPECT_TRUE(near(signal.pixelColor(58, 28), kGreenOverBlack));
    const QImage range = overlay("XFader");
    EXPECT_TRUE(near(range.pixelColor(5, 5), kRedOverBlack));
    EXPECT_TRUE(near(range.pixelColor(58, 28), kGreenOverBlack));
    EXPECT_TRUE(near(range.pixelColor(58, 15), kRedOverBlack));  // above the 12-point corner

    // A key that names no control is controllable: red in mapping mode.
    EXPECT_TRUE(near(overlay("NoSuchControl").pixelColor(5, 5), kRedOverBlack));
    // Without a control manager every state is 0.
    ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
    // The output mapping for XFader still exists in the manager, but the registry can no longer
    // ask for it, so the corner turns from green to red.
    EXPECT_TRUE(near(overlay("XFader").pixelColor(58, 28), kRedOverBlack));
}

// Uses helpers without any widget: writing to the table needs a key but no parent.
TEST_F(ControlContract, HelperSyncsAndBindings)
{
    ControlMapHelper unbound;
    EXPECT_FALSE(unbound.isControllable());
    const double before = record("XFader")->_doubleValue;
    unbound.syncWithDouble(0.3);
    EXPECT_EQ(record("XFader")->_doubleValue, before);

    ControlMapHelper noControl;
    noControl.setControlKey("NoSuchControl");
    // Being controllable depends on having a key, not on the key being found in the table.
    EXPECT_TRUE(noControl.isControllable());
    EXPECT_EQ(noControl.controlEnum(), kNoControl);
    noControl.syncWithDouble(0.3);  // writes nowhere

    ControlMapHelper helper;
    helper.setControlKey("UpFaderB");
    ControlDefinition* upFader = record("UpFaderB");
    // 1.7 is clamped to 1.0 before it is stored. The later 0.5 clears the boolean, because only
    // values above 0.5 count as on.
    helper.syncWithDouble(1.7);
    EXPECT_EQ(upFader->_doubleValue, 1.0);
    EXPECT_TRUE(upFader->_boolValue);
    helper.syncWithDouble(0.5);
    EXPECT_EQ(upFader->_doubleValue, 0.5);
    EXPECT_FALSE(upFader->_boolValue);
    helper.syncWithBoolean(true);
    EXPECT_EQ(upFader->_doubleValue, 1.0);
}

TEST_F(ControlContract, LaterRegisteredHelperDecidesTheDefaultMode)
{
    PRASKET_REQUIRE_WIDGETS();
    QWidget parent;
    ControlMapHelper first, second, other;
    for (ControlMapHelper* helper : {&first, &second, &other}) {
        helper->setControlKey(helper == &other ? "UpFaderA" : "XFader");
        // Setting a parent is what registers a helper, so second enters the registry after first
        // and wins for their common key.
        helper->setParent(&parent);
    }
    first.setDefaultAdvancedControlTypeForMIDINoteType(5);
    second.setDefaultAdvancedControlTypeForMIDINoteType(6);
    const ControlMapHelperManager& registry = ControlMapHelperManager::sharedControlMapHelperManager();
    EXPECT_EQ(registry.advancedControlTypeForBasicMIDIType(0, "XFader"), 6u);
    // Only note defaults were set, so asking for basic type 1 gives no answer instead of falling
    // back to the note mode.
    EXPECT_EQ(registry.advancedControlTypeForBasicMIDIType(1, "XFader"), std::nullopt);
    // The control manager passes the question to the registry, to which SetUp linked it, and so
    // gives the same answer.
    EXPECT_EQ(manager.defaultAdvancedControlTypeForControlType(ControlTypeRange, 0, "XFader"), 6u);

    second.setParent(nullptr);  // unregistered helpers are not asked
    EXPECT_EQ(registry.advancedControlTypeForBasicMIDIType(0, "XFader"), 5u);
}

TEST_F(ControlContract, DestroyedControlsLeaveTheRegistry)
{
    PRASKET_REQUIRE_WIDGETS();
    // A reference to the registry's own list, so its size follows controls as they come and go.
    const auto& helpers = ControlMapHelperManager::sharedControlMapHelperManager().helpers();
    const size_t before = helpers.size();
    {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        ControllableSlider slider(Qt::Horizontal);
        ControllableButton button("On");
        // Each control brings one helper, registered on construction even without a parent or a
        // key.
        EXPECT_EQ(helpers.size(), before + 3);
    }
    EXPECT_EQ(helpers.size(), before);
    ControlMapHelperManager::setControlMappingEnabled(true);  // touches no freed helper
    ControlMapHelperManager::setControlMappingEnabled(false);
}

TEST_F(ControlContract, FaderKeepsItsValueInAUserDefault)
{
    PRASKET_REQUIRE_WIDGETS();
    platform::UserDefaults defaults((test::TempHome::path() / "fader.conf").string());
    int writes = 0;
    defaults.addObserver([&](const std::string&) { ++writes; });
    defaults.setFloat(0.25f, "crossfader");
    // Seeding the default above also notified the observer, so the count starts again here.
    writes = 0;

    RoundedSlider fader(QRect(0, 0, 100, 20));
    fader.setUserDefaults(&defaults);
    // Naming the key is what loads the stored value, so the defaults object has to be set first.
    fader.setUserDefaultsKey("crossfader");
    EXPECT_EQ(fader.doubleValue(), 0.25);
    writes = 0;

    fader.setDoubleValue(0.25);  // the value already held: no write
    EXPECT_EQ(writes, 0);
    fader.setDoubleValue(0.75);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(defaults.floatForKey("crossfader"), 0.75f);

    defaults.setFloat(0.1f, "crossfader");
    fader.setUserDefaultsKey("crossfader");  // the same key: not read again
    // The fader keeps 0.75 although 0.1 is now stored: giving it the key it already has does not
    // reload, and it does not follow outside changes to the default.
    EXPECT_EQ(fader.doubleValue(), 0.75);
}

TEST_F(ControlContract, ControllableSliderAndButton)
{
    PRASKET_REQUIRE_WIDGETS();
    ControllableSlider slider(Qt::Horizontal);
    slider.resize(100, 20);
    slider.setRange(10, 20);
    slider.setValue(15);
    slider.setControlKey("UpFaderA");
    int actions = 0;
    slider.setAction(ActionObject<ControllableSlider>::actionObject([&](ControllableSlider*) { ++actions; }));
    ControlDefinition* upFader = record("UpFaderA");
    const double before = upFader->_doubleValue;

    slider.setValue(17);  // an owner's move: nothing written, no action
    EXPECT_EQ(upFader->_doubleValue, before);
    EXPECT_EQ(actions, 0);
    slider.setValue(15);
    // Goes through Qt's path for user input, unlike setValue. One step from 15 gives 16, and (16 -
    // 10) / 10 = 0.6 is written.
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the user's step
    EXPECT_EQ(slider.value(), 16);
    EXPECT_DOUBLE_EQ(upFader->_doubleValue, 0.6);
    EXPECT_EQ(actions, 1);
    slider.setValue(20);
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);  // at the end: no change, no action
    EXPECT_EQ(actions, 1);

    slider.setValue(15);
    // Pushes the current value although the user moved nothing; the table still held 0.6 from the
    // step.
    slider.sendAction();
    EXPECT_DOUBLE_EQ(upFader->_doubleValue, 0.5);
    EXPECT_FALSE(upFader->_boolValue);  // 0.5 is not above 0.5
    slider.setRange(0, 0);
    // An empty range reads 1 here, whereas RoundedSlider reads 0 in the same case.
    EXPECT_EQ(slider.normalisedValue(), 1.0);

    // An Alt-click starts learn and leaves the slider where it is.
    slider.setRange(10, 20);
    slider.setValue(15);
    mouse(slider, QEvent::MouseButtonPress, {95, 10}, Qt::AltModifier);
    mouse(slider, QEvent::MouseButtonRelease, {95, 10}, Qt::AltModifier);
    EXPECT_EQ(slider.value(), 15);
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0], slider.controlMapHelper());

    ControllableButton button("Invert");
    button.setControlKey("LinkXFader");
    ControlDefinition* link = record("LinkXFader");
    button.click();
    EXPECT_TRUE(link->_boolValue);
    button.setTristate(true);
    button.setCheckState(Qt::PartiallyChecked);  // mixed counts as off
    // Sends the state that the owner just set. The click had left the entry on, so a false value
    // shows that the mixed state was written.
    button.sendAction();
    EXPECT_FALSE(link->_boolValue);
}
