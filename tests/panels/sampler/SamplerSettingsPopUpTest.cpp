// A pad's settings pop-up: opening and closing by its button, every control writing its setting
// of the pad, the pitch knob's rates and read-out, edit fields refusing bad numbers, copy, paste
// and reset of the settings, and edits that survive the settings file.
#include <QMenu>
#include <QMouseEvent>

#include "SamplerPanelFixture.h"
#include "support/ClipboardLock.h"
#include "control/ControlKeyUtils.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "panels/fxauto/SettingsClipboard.h"
#include "panels/sampler/SamplerMiniSettingsView.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "sampler/SampleCompositionTitles.h"
#include "support/TempHome.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedButtonGroup.h"

namespace prasket::test {
namespace {

// Adds short ways to open a pad's pop-up, press at a chosen time and confirm a typed text. Pads
// are numbered from 0, as in the manager.
class SamplerSettingsPopUpTest : public SamplerPanelFixture {
protected:
    SamplerMiniSettingsView& button(uint32_t pad) { return *view->settingsButton(pad); }
    // Gives the editor that the pad's button holds, so the reference is for use only while that
    // pop-up stays open. The check is an EXPECT because GoogleTest's ASSERT macros cannot stand in
    // a function that returns a value.
    SamplerSettingsEditor& open(uint32_t pad)
    {
        button(pad).openPopup();
        EXPECT_TRUE(button(pad).isEditing());
        return *button(pad).editor();
    }
    // Sends only the press, with no release. The time is set by the caller because the button
    // tells clicks apart by it; two presses with the same time stand for one click.
    static void press(QWidget& widget, const QPointF& point, uint64_t time)
    {
        QMouseEvent event(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(&widget, &event);
    }
    // Confirms a text typed into an edit field.
    static void type(CustomLabel& edit, const QString& text)
    {
        edit.setString(text);
        edit.doEditAction();
    }
};

// The times tell the story: 1000 opens, 2000 closes and arrives a second time at the button, 3000
// opens again, 4000 closes.
TEST_F(SamplerSettingsPopUpTest, TheClickThatClosesThePopUpDoesNotOpenItAgain)
{
    view->show();
    SamplerMiniSettingsView& settings = button(0);
    press(settings, QPointF(9, 9), 1000);
    ASSERT_TRUE(settings.isEditing());
    // Taken while the pop-up is open, because the next press goes to this window and not to the
    // button.
    QWidget* window = settings.editor()->window();

    // A click outside the pop-up (on its own button) closes it; the same click then reaches the
    // button and must not reopen it.
    press(*window, QPointF(-20, -20), 2000);
    // The closing may need the event loop to run, so the test waits for it and gives up if it does
    // not happen.
    ASSERT_TRUE(waitForEvents([&] { return !settings.isEditing(); }));
    // Same place as the press at 3000 below, but with the time of the click that closed the
    // pop-up; only the later time may open it.
    press(settings, QPointF(9, 9), 2000);
    EXPECT_FALSE(settings.isEditing());

    press(settings, QPointF(9, 9), 3000);
    EXPECT_TRUE(settings.isEditing()) << "a later click opens it";
    press(settings, QPointF(9, 9), 4000);
    EXPECT_FALSE(settings.isEditing()) << "a click on the button of an open pop-up closes it";
}

// The knob runs from 0 to 1 and the rate follows as 0.92 + 0.16 * knob, so the middle gives
// exactly 1.0. The read-out is the distance from 1.0 in percent: 0.92 reads "-8.00%".
TEST_F(SamplerSettingsPopUpTest, ThePitchKnobSpansEightPercentEitherWay)
{
    SamplerSettingsEditor& editor = open(3);
    // The control key counts pads from 1, so pad 3 is "SamplePitch4".
    EXPECT_EQ(editor.playRateKnob()->controlMapHelper()->controlKey(), "SamplePitch4");
    const struct {
        double knob, rate;
        const char* readOut;
    } cases[] = {{0.0, 0.92, "-8.00%"}, {0.5, 1.0, "0.00%"}, {1.0, 1.08, "8.00%"}};
    for (const auto& c : cases) {
        editor.playRateKnob()->setNormalisedDoubleValue(c.knob);
        editor.playRateKnob()->sendAction();
        EXPECT_DOUBLE_EQ(settings(3)._playRate, c.rate) << c.knob;
        EXPECT_EQ(editor.playRateLabel()->string(), c.readOut) << c.knob;
        EXPECT_DOUBLE_EQ(manager->samplerChannel(3)->playRate(), c.rate) << "a pitch pad takes the rate at once";
    }
    // The rate is next changed behind the editor's back, so the pop-up is closed first and opened
    // again to read it. The earlier editor reference is not used after this.
    button(3).closePopup();
    change(3, [](SamplerSettings& s) { s._playRate = 2.0; });
    // 2.0 lies far beyond the knob's top rate of 1.08, so the knob stands at its end, 1.0.
    EXPECT_DOUBLE_EQ(open(3).playRateKnob()->normalisedDoubleValue(), 1.0) << "a rate beyond the knob shows its end";
}

// Setting a control's value and sending its action are two steps, and the action is what writes
// the setting. chooseItemAtIndex needs no action after it.
TEST_F(SamplerSettingsPopUpTest, EachControlWritesItsSettingOfThePad)
{
    SamplerSettingsEditor& editor = open(1);
    editor.playModeGroup()->setPrimarySelection(2);
    editor.playModeGroup()->sendAction();
    editor.compositionSelect()->chooseItemAtIndex(editor.compositionSelect()->numberOfItems() - 1);
    editor.loopButton()->setState(1);
    editor.loopButton()->sendAction();
    editor.useAlphaButton()->setState(0);
    editor.useAlphaButton()->sendAction();
    // Items are picked by tag, which equals the stored mode, so the test does not depend on their
    // order in the pop-up.
    editor.playRateSelect()->selectItemWithTag(kSamplePlayRateSyncToBPM);
    editor.playRateSelect()->sendAction();
    editor.overrideBPMButton()->setState(1);
    editor.overrideBPMButton()->sendAction();
    type(*editor.overrideBPMEdit(), "128.5");
    editor.playFromSelect()->selectItemWithTag(kSamplePlayFromTime);
    editor.playFromSelect()->sendAction();
    type(*editor.playFromTimeEdit(), "0.25");
    editor.overrideDurationButton()->setState(1);
    editor.overrideDurationButton()->sendAction();
    type(*editor.overrideDurationEdit(), "3");
    // Section 1 is the X position curve; section 0 is the scale and section 2 the Y position.
    editor.curveSection(1).mode->selectItemWithTag(kSampleGraphBeats);
    editor.curveSection(1).mode->sendAction();
    // Button 4 is the last of the five lengths and stands for 16 beats.
    editor.curveSection(1).beats->setPrimarySelection(4);
    editor.curveSection(1).beats->sendAction();

    // Read once after all the edits, so a control that spoils what an earlier one wrote is caught
    // too.
    const SamplerSettings written = settings(1);
    EXPECT_EQ(written._playMode, kSamplePlayStop);
    EXPECT_EQ(written._compositionMode, "Luminosity") << "the last blend mode can be chosen";
    EXPECT_TRUE(written._loop);
    EXPECT_FALSE(written._useAlpha);
    EXPECT_EQ(written._playRateMode, kSamplePlayRateSyncToBPM);
    EXPECT_TRUE(written._overrideBPM);
    EXPECT_DOUBLE_EQ(written._overrideBPMValue, 128.5);
    EXPECT_EQ(written._playFrom, kSamplePlayFromTime);
    EXPECT_DOUBLE_EQ(written._playFromTime, 0.25);
    EXPECT_TRUE(written._overrideDuration);
    EXPECT_DOUBLE_EQ(written._overrideDurationTime, 3.0);
    EXPECT_EQ(written._positionXMappingData._graphMode, kSampleGraphBeats);
    EXPECT_EQ(written._positionXMappingData._beatLength, 16u);
    EXPECT_EQ(written._scaleMappingData._graphMode, kSampleGraphDuration) << "only the X curve changed";
    EXPECT_TRUE(manager->samplerChannel(1)->isLooping()) << "the channel follows the settings";
    EXPECT_DOUBLE_EQ(manager->samplerChannel(1)->playFromTime(), 0.25);
    EXPECT_EQ(editor.overrideBPMEdit()->string(), "128.5");
    // The typed "3" comes back as "3.0": after a confirmed edit the field shows the stored number
    // in its own format, not the text as typed.
    EXPECT_EQ(editor.overrideDurationEdit()->string(), "3.0");
}

TEST_F(SamplerSettingsPopUpTest, EditFieldsRefuseWhatIsNoNumberWithinTheirLimits)
{
    SamplerSettingsEditor& editor = open(0);
    // A valid value goes in first, so that a refusal shows as 140 being kept.
    type(*editor.overrideBPMEdit(), "140");
    // 19.9 and 600.1 lie just outside the limits. "nan" and "inf" are texts that number parsers
    // commonly accept, so refusing plain words is not enough.
    for (const char* text : {"abc", "19.9", "600.1", "nan", "inf"}) {
        type(*editor.overrideBPMEdit(), text);
        EXPECT_DOUBLE_EQ(settings(0)._overrideBPMValue, 140.0) << text;
        // The refused text must not stay in the field; the last good value is shown again.
        EXPECT_EQ(editor.overrideBPMEdit()->string(), "140.0") << text;
    }
    type(*editor.overrideDurationEdit(), "61");
    // 61 is refused and not cut down to a limit, so the default of 2.0 stays.
    EXPECT_DOUBLE_EQ(settings(0)._overrideDurationTime, 2.0);
    type(*editor.playFromTimeEdit(), "-1");
    EXPECT_DOUBLE_EQ(settings(0)._playFromTime, 0.0);
}

TEST_F(SamplerSettingsPopUpTest, BeatLengthsAreShownAndWrittenByTheirButtons)
{
    // No button stands for 32 beats, though a pad's settings can hold it. The group then shows
    // button 2, the one for 4 beats.
    change(2, [](SamplerSettings& s) { s._scaleMappingData._beatLength = 32; });
    SamplerSettingsEditor& editor = open(2);
    EXPECT_EQ(editor.curveSection(0).beats->primarySelection(), 2u) << "a length no button offers, read from a file";
    // The length doubles from button to button, from 1 beat at button 0 to 16 at button 4.
    const uint32_t lengths[] = {1, 2, 4, 8, 16};
    for (uint32_t button = 0; button < 5; ++button) {
        editor.curveSection(0).beats->setPrimarySelection(button);
        editor.curveSection(0).beats->sendAction();
        EXPECT_EQ(settings(2)._scaleMappingData._beatLength, lengths[button]) << button;
    }
    // A button index past the last one gives 1 beat.
    EXPECT_EQ(SamplerSettingsEditor::beatLengthForButton(5), 1u);
}

// The read-outs are static functions of mode, curve and position, so they are checked here without
// a pad or a pop-up.
TEST(SamplerCurveReadOuts, WordTheDraggedPointByModeAndCurve)
{
    const struct {
        int32_t mode;
        uint32_t beats;
        double x;
        const char* text;
    } xs[] = {{kSampleGraphBeats, 4, 0.5, "3.000"},
              {kSampleGraphBeats, 1, 0.0, "1.000"},
              {kSampleGraphDuration, 4, 0.25, "25.0"}};
    // In beats the text counts from 1: the middle of 4 beats is 1 + 0.5 * 4 = "3.000". By duration
    // it is the plain percentage, so 0.25 reads "25.0".
    for (const auto& c : xs)
        EXPECT_EQ(SamplerSettingsEditor::curveReadOutX(c.mode, c.beats, c.x), c.text) << c.text;
    const struct {
        int section;
        double y;
        const char* text;
    } ys[] = {{0, 0.0, "25.0%"}, {0, 0.5, "100.0%"}, {0, 1.0, "400.0%"}, {1, 0.0, "-100.0%"}, {2, 0.75, "50.0%"}};
    // The scale multiplies by four over each half of the height: 25% at the bottom, 100% in the
    // middle, 400% at the top. The offsets run evenly from -100% to 100%, so 0.75 reads "50.0%".
    for (const auto& c : ys)
        EXPECT_EQ(SamplerSettingsEditor::curveReadOutY(c.section, c.y), c.text) << c.text;
}

TEST_F(SamplerSettingsPopUpTest, DraggingACurvePointEditsThePadsCurveAndReadsOutItsMeaning)
{
    // Only the X curve is set to beats and the scale curve stays with duration, so the loop below
    // sees both kinds of read-out.
    change(0, [](SamplerSettings& s) {
        s._positionXMappingData._graphMode = kSampleGraphBeats;
        s._positionXMappingData._beatLength = 4;
    });
    SamplerSettingsEditor& editor = open(0);
    for (int section : {0, 1}) {
        MappingCurveEditor& curve = *editor.curveSection(section).editor;
        // Curve positions run from 0 to 1 and are turned into view coordinates first. The press at
        // the middle takes hold of the curve's first point, which the drag then moves.
        curve.mouseDownAt(curve.toViewPoint(QPointF(0.5, 0.5)), Qt::NoModifier, 1);
        curve.mouseDraggedTo(curve.toViewPoint(QPointF(0.75, 1.0)));
        // Read while the button is still down. At 0.75 the X curve with its 4 beats gives 1 + 0.75
        // * 4 = "4.000", and the scale curve gives "75.0" percent.
        EXPECT_EQ(curve.readoutTextX(), section == 0 ? "75.0" : "4.000") << "duration percent, or the beat";
        EXPECT_EQ(curve.readoutTextY(), section == 0 ? "400.0%" : "100.0%") << "scale, or offset";
        curve.mouseUpAt();
    }
    const SamplerSettings written = settings(0);
    // The position went to view coordinates and back, so it is compared with a small tolerance.
    EXPECT_NEAR(written._scaleMappingData._graph._mappingPoints[0]._point.x, 0.75, 1e-3);
    EXPECT_NEAR(written._scaleMappingData._graph._mappingPoints[0]._point.y, 1.0, 1e-3);
    EXPECT_NEAR(written._positionXMappingData._graph._mappingPoints[0]._point.y, 1.0, 1e-3);
    EXPECT_NEAR(written._positionYMappingData._graph._mappingPoints[0]._point.y, 0.5, 1e-3) << "Y untouched";
}

TEST_F(SamplerSettingsPopUpTest, ResettingACurveGivesItTheDefaultCurve)
{
    // A straight line between the corners, set before the pop-up opens. Its first point lies at
    // height 0, unlike the default curve's, so the reset has something to change.
    change(0, [](SamplerSettings& s) {
        s._scaleMappingData._graph._numPoints = 2;
        s._scaleMappingData._graph._mappingPoints[0]._point = {0.0f, 0.0f};
        s._scaleMappingData._graph._mappingPoints[1]._point = {1.0f, 1.0f};
    });
    SamplerSettingsEditor& editor = open(0);
    MappingCurveEditor* curve = editor.curveSection(0).editor;
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->mappingGraphData()->_numPoints, 2u);
    // The menu is only built, not opened. It has to live until the action has been triggered,
    // since the action found in it is a plain pointer.
    std::unique_ptr<QMenu> menu = curve->menuForPoint(QPointF(5, 5));
    QAction* reset = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Reset") reset = action;
    ASSERT_TRUE(reset) << "the pop-up offers the curve's reset";
    reset->trigger();
    // The expected curve comes from the same function that sets up a new one, so the test holds no
    // copy of its points.
    MappingGraphData defaultCurve;
    initMappingGraphData(&defaultCurve);
    const SamplerSettings written = settings(0);
    // Both sides are checked: the pad's stored curve and the curve that the open editor shows.
    EXPECT_TRUE(isEqualMappingGraphData(&written._scaleMappingData._graph, &defaultCurve));
    EXPECT_TRUE(isEqualMappingGraphData(curve->mappingGraphData(), &defaultCurve));
}

using SamplerSettingsClipboard = OwnClipboard<SamplerSettingsPopUpTest>;

TEST_F(SamplerSettingsClipboard, SettingsAreCopiedPastedAndReset)
{
    change(0, [](SamplerSettings& s) {
        s._playMode = kSamplePlayWhileHeld;
        s._compositionMode = "Screen";
        s._positionYMappingData._beatLength = 8;
    });
    // Pad 1 gets a setting that pad 0 lacks, so that a paste which merely merged the two would
    // show.
    change(1, [](SamplerSettings& s) { s._loop = true; });
    // Takes Paste by its position, second after Copy, from a menu built anew on each call so that
    // it reflects the current clipboard.
    auto pasteEnabled = [&] {
        std::unique_ptr<QMenu> menu = button(1).menuForEvent();
        return menu->actions().at(1)->isEnabled();
    };
    EXPECT_FALSE(pasteEnabled());
    button(0).onCopy();
    EXPECT_TRUE(pasteEnabled());
    // Opened before the paste, because the editor has to follow changes made through the button's
    // menu while it is open.
    SamplerSettingsEditor& editor = open(1);
    button(1).onPaste();
    EXPECT_EQ(settings(1)._playMode, kSamplePlayWhileHeld);
    EXPECT_EQ(settings(1)._compositionMode, "Screen");
    EXPECT_EQ(settings(1)._positionYMappingData._beatLength, 8u);
    EXPECT_FALSE(settings(1)._loop) << "the pad's settings are replaced, not merged";
    EXPECT_EQ(editor.playModeGroup()->primarySelection(), 1u) << "the open pop-up shows the pasted settings";

    // A clipboard document without a sample changes nothing.
    settings_clipboard::copy(kSampleSettingsPBType, [](pugi::xml_node) {});
    button(1).onPaste();
    // The blend mode still is the one pasted before, so the document without a sample neither
    // replaced nor reset the settings.
    EXPECT_EQ(settings(1)._compositionMode, "Screen");

    button(1).onReset();
    EXPECT_EQ(settings(1)._compositionMode, "Normal");
    EXPECT_EQ(settings(1)._playMode, kSamplePlayAll);
    // The reset reaches the open pop-up as well: tag 0 is the "Normal" blend mode.
    EXPECT_EQ(editor.compositionSelect()->selectedTag(), 0);
}

TEST_F(SamplerSettingsPopUpTest, EditsAreSavedAndReadBackFromTheSettingsFile)
{
    manager->loadMedia(clip(), 4);  // a pad without media keeps no settings in the file
    SamplerSettingsEditor& editor = open(4);
    editor.playModeGroup()->setPrimarySelection(1);
    editor.playModeGroup()->sendAction();
    editor.compositionSelect()->chooseItemAtIndex(6);
    // Three quarters of the knob's way give 0.92 + 0.16 * 0.75 = 1.04, the rate expected from the
    // file below.
    editor.playRateKnob()->setNormalisedDoubleValue(0.75);
    editor.playRateKnob()->sendAction();
    type(*editor.overrideDurationEdit(), "4.5");
    editor.curveSection(2).mode->selectItemWithTag(kSampleGraphBeats);
    editor.curveSection(2).mode->sendAction();
    // A copy of what the pad holds before saving, to compare with what comes back from the file.
    const SamplerSettings edited = settings(4);

    const std::string file = (TempHome::path() / "MediaSamplePlayerSettings.xml").string();
    ASSERT_TRUE(manager->saveSettings(file));
    // A second manager starts without these edits, so whatever it holds after loading can only
    // come from the file.
    SamplerManager reloaded;
    ASSERT_TRUE(reloaded.loadSettings(file));
    const SamplerSettings& read = *reloaded.currentSamplerBank().samplerSettings(4);
    EXPECT_EQ(read._playMode, kSamplePlayWhileHeld);
    EXPECT_EQ(read._compositionMode, std::string(*sampleCompositionTitle(6)));
    // A rate such as 1.04 has no exact binary form, so the file has to carry enough digits for the
    // number to come back the same.
    EXPECT_DOUBLE_EQ(read._playRate, edited._playRate);
    EXPECT_DOUBLE_EQ(read._playRate, 1.04);
    EXPECT_DOUBLE_EQ(read._overrideDurationTime, 4.5);
    EXPECT_EQ(read._positionYMappingData._graphMode, kSampleGraphBeats);
    // TearDown ejects the media of the fixture's manager only, so this local one is emptied here
    // before it goes out of scope.
    reloaded.samplerChannel(4)->ejectMedia();
}

}  // namespace
}  // namespace prasket::test
