/*
 * Covers the control manager: learning MIDI messages into mapping sets, saving and loading those
 * sets, and guarding the control table against use from two threads. There are two separate locks,
 * one for editing mappings and one for reaching control definitions, and calls made without the
 * right one are refused with false or null. Learning picks an interpretation mode from the
 * control's type and the kind of message, unless a widget supplies its own. The file tests write
 * below the temporary home, and the control table lasts for one test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ControlTableFixture.h"
#include "control/ControlManager.h"
#include "control/MappingSetFolder.h"
#include "core/DebugLogger.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"

using namespace prasket;
namespace fs = std::filesystem;

namespace {

class Manager : public test::WithControlTable {
protected:
    ControlManager manager;

    ControlDefinition* entry(const char* key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }
};

MIDIEvent midi(int8_t kind, int8_t number, int8_t channel = 1)
{
    MIDIEvent e;
    e.event = kind;
    e.note = number;
    e.channel = channel;
    return e;
}

}  // namespace

TEST_F(Manager, MappingEditsNeedTheObjectLock)
{
    const MIDIEvent note = midi(MIDIEventNoteOn, 60);
    EXPECT_EQ(manager.currentControlMapping(), nullptr);
    EXPECT_FALSE(manager.addNewMIDIMapping(&note, "Load1", entry("Load1")));
    EXPECT_FALSE(manager.addNewMIDIOutputMapping(std::make_shared<MapOutputDataMIDI>(), "Load1"));
    manager.lockObject();
    EXPECT_TRUE(manager.isLockedObject());
    // Under the lock, asking for the current set creates one if there is none. The second call
    // answers the same set, and it is still listed after unlocking.
    const auto first = manager.currentControlMapping();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.currentControlMapping(), first);
    manager.unlockObject();
    EXPECT_EQ(manager.mappings(), MappingSetList{first});
}

TEST_F(Manager, LearntMappingsGetTheDefaultModeOfTheirControl)
{
    struct Case {
        const char* key;
        int8_t kind;
        uint32_t mode;
    };
    // The mode depends on the control's type and on whether the message is a control change or a
    // note; note on and note off count alike, as the LinkXFader note-off case shows.
    const Case cases[] = {
        {"FXA1Mix", MIDIEventControlChange, ModeRangeCCAnalog},
        {"FXA1Mix", MIDIEventNoteOn, ModeRangeNoteToggle},
        {"LinkXFader", MIDIEventControlChange, ModeSwitchCCToggle},
        {"LinkXFader", MIDIEventNoteOff, ModeSwitchNoteToggle},
        {"CutToA", MIDIEventControlChange, ModeSignalCCOn},
        {"CutToA", MIDIEventNoteOn, ModeSignalNoteOn},
    };
    manager.lockObject();
    for (const Case& c : cases) {
        const MIDIEvent e = midi(c.kind, 5);
        ASSERT_TRUE(manager.addNewMIDIMapping(&e, c.key, entry(c.key)));
        const MIDIMappingList learnt = manager.currentControlMapping()->mappingsForKey(c.key);
        // FXA1Mix is learnt twice and keeps both mappings, so the newest is the last in its list.
        EXPECT_EQ(learnt.back()->controlInterpretationMode(), c.mode) << c.key << " kind " << int(c.kind);
        EXPECT_EQ(learnt.back()->controlChannel(), 1u);
    }
    const MIDIEvent other = midi(3, 5);
    // A message kind that is neither a note nor a control change is refused, as are a missing
    // event, a missing control and an empty key.
    EXPECT_FALSE(manager.addNewMIDIMapping(&other, "FXA1Mix", entry("FXA1Mix")));
    EXPECT_FALSE(manager.addNewMIDIMapping(nullptr, "FXA1Mix", entry("FXA1Mix")));
    const MIDIEvent note = midi(MIDIEventNoteOn, 5);
    EXPECT_FALSE(manager.addNewMIDIMapping(&note, "FXA1Mix", nullptr));
    EXPECT_FALSE(manager.addNewMIDIMapping(&note, "", entry("FXA1Mix")));

    // A widget that declares its own default wins over the control type's.
    manager.setWidgetDefaultModeProvider([](uint32_t type, const std::string& key) -> std::optional<uint32_t> {
        if (key == "FXA1Value1" && type == MIDIMappingControlChange) return ModeRangeCCRelativeTwosComplement;
        return std::nullopt;
    });
    EXPECT_EQ(
        manager.defaultAdvancedControlTypeForControlType(ControlTypeRange, MIDIMappingControlChange, "FXA1Value1"),
        uint32_t(ModeRangeCCRelativeTwosComplement));
    EXPECT_EQ(manager.defaultAdvancedControlTypeForControlType(ControlTypeRange, MIDIMappingNote, "FXA1Value1"),
              uint32_t(ModeRangeNoteToggle));
    manager.unlockObject();
}

TEST_F(Manager, FourteenBitLearningNeedsAControlChange)
{
    manager.lockObject();
    // MIDI pairs a coarse controller with the fine one 32 above it, here 1 and 33. The coarse
    // number becomes the mapping's main ID and the fine one is kept beside it.
    const MIDIEvent coarse = midi(MIDIEventControlChange, 1), fine = midi(MIDIEventControlChange, 33);
    const MIDIEvent note = midi(MIDIEventNoteOn, 1);
    EXPECT_FALSE(manager.addNew14BitMIDIMapping(&note, &fine, "XFader", entry("XFader")));
    ASSERT_TRUE(manager.addNew14BitMIDIMapping(&coarse, &fine, "XFader", entry("XFader")));
    const auto learnt = manager.currentControlMapping()->mappingsForKey("XFader").at(0);
    EXPECT_TRUE(learnt->controlIs14Bit());
    EXPECT_EQ(learnt->controlMIDIID(), 1u);
    EXPECT_EQ(learnt->control14BitMIDIID(), 33u);
    EXPECT_EQ(learnt->controlInterpretationMode(), uint32_t(ModeRangeCCAnalog));
    manager.unlockObject();
}

TEST_F(Manager, RelearningKeepsTheModeOnlyForTheSameKindOfMessage)
{
    manager.lockObject();
    auto mapping = std::make_shared<MapControlDataMIDI>();
    // A new mapping counts as a note mapping, so relearning it to another note keeps this
    // hand-picked mode and the modifier.
    mapping->setControlInterpretationMode(ModeRangeNoteHoldIncrement);
    mapping->setControlModifierMask(ModifierShiftKey);
    const MIDIEvent note = midi(MIDIEventNoteOn, 70, 4);
    ASSERT_TRUE(manager.updateMIDIMapping(&note, mapping, "FXA1Mix", entry("FXA1Mix")));
    EXPECT_EQ(mapping->controlMIDIID(), 70u);
    EXPECT_EQ(mapping->controlChannel(), 4u);
    EXPECT_EQ(mapping->controlInterpretationMode(), uint32_t(ModeRangeNoteHoldIncrement));
    EXPECT_EQ(mapping->controlModifierMask(), uint32_t(ModifierShiftKey));
    const MIDIEvent change = midi(MIDIEventControlChange, 71);
    ASSERT_TRUE(manager.updateMIDIMapping(&change, mapping, "FXA1Mix", entry("FXA1Mix")));
    EXPECT_EQ(mapping->controlMIDIEventType(), uint32_t(MIDIMappingControlChange));
    // A mode meant for notes cannot interpret a control change, so when the kind of message
    // changes the mode goes back to the default for the control's type.
    EXPECT_EQ(mapping->controlInterpretationMode(), uint32_t(ModeRangeCCAnalog));
    manager.unlockObject();
}

TEST_F(Manager, SavedAndLoadedSetsSurviveAndForeignFilesChangeNothing)
{
    const std::string path = mappingsAutoSaveFile();
    manager.lockObject();
    const MIDIEvent e = midi(MIDIEventControlChange, 9);
    ASSERT_TRUE(manager.addNewMIDIMapping(&e, "UpFaderB", entry("UpFaderB")));
    manager.unlockObject();
    ASSERT_TRUE(manager.saveXML(path));

    // A second manager starts without sets, so what it holds after loading can only have come from
    // the file.
    ControlManager reloaded;
    reloaded.loadXML(path);
    ASSERT_EQ(reloaded.mappings().size(), 1u);
    EXPECT_EQ(reloaded.mappings()[0]->mappingsForKey("UpFaderB").size(), 1u);

    const std::string foreign = mappingsFolder() + "foreign.xml";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is loaded.
    std::ofstream(foreign) << "<mediaBank version=\"1.0\"/>";
    reloaded.loadXML(foreign);
    // Well-formed XML with another root element leaves the loaded sets as they were, rather than
    // clearing them first.
    EXPECT_EQ(reloaded.mappings()[0]->mappingsForKey("UpFaderB").size(), 1u);

    reloaded.resetMapping();
    EXPECT_TRUE(reloaded.mappings().empty());
}

// A set file that cannot be read is moved aside, said in the log with its path, and the
// program goes on with the defaults; the save at quit then cannot cost the user's file.
TEST_F(Manager, AnUnreadableSetFileIsKeptAsideOnceAndLogged)
{
    const std::string path = mappingsAutoSaveFile();
    const std::string log = (test::TempHome::path() / "Videos/Prasket/Prasket.log").string();
    static constexpr char kGarbled[] = "<mapp\0\xff\xfe ing>\x01";
    const std::pair<const char*, std::string> damaged[] = {
        {"truncated", R"(<?xml version="1.0"?><mapping version="1.1"><midi><control key="XFad)"},
        {"garbled", std::string(kGarbled, sizeof(kGarbled) - 1)},
        {"another document", R"(<preset version="1.0"/>)"},
        {"empty", ""},
    };
    // From the second round on, the aside file of the round before still exists, so setting a file
    // aside has to replace an older one.
    for (const auto& [what, content] : damaged) {
        SCOPED_TRACE(what);
        DebugLogger::cleanUpDebugLogger();  // the log of this test's home
        // With the old log gone, the messages found below can only come from this round's load.
        fs::remove(log);
        std::ofstream(path, std::ios::binary) << content;
        ControlManager loaded;
        loaded.loadXML(path);
        EXPECT_TRUE(loaded.mappings().empty());
        // The file is moved, not copied, which leaves the path free for the save at the end of the
        // round.
        EXPECT_FALSE(fs::exists(path));
        std::ifstream aside(path + ".unreadable", std::ios::binary);
        // Read in binary and compared byte for byte, since the point is that the user can still
        // recover the original content.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), content);
        std::ifstream logFile(log);
        const std::string logged(std::istreambuf_iterator<char>(logFile), {});
        EXPECT_NE(logged.find("Control mappings file " + path + " could not be read ("), std::string::npos) << logged;
        EXPECT_NE(logged.find("kept as " + path + ".unreadable, starting with the default mappings"), std::string::npos)
            << logged;
        ASSERT_TRUE(loaded.saveXML(path));
    }
    // A missing file is a first start: nothing to keep, nothing to say.
    fs::remove(path);
    fs::remove(path + ".unreadable");
    fs::remove(log);
    ControlManager fresh;
    fresh.loadXML(path);
    EXPECT_FALSE(fs::exists(path + ".unreadable"));
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(Manager, HeldControlsAreKeptOncePerEntry)
{
    HeldControl held;
    held.cdef = entry("FXA1Mix");
    manager.addHeldControl(held);
    held.increment = true;
    // The second entry differs only in its direction. Entries are told apart by their control
    // definition alone, so the one already held stays and its increment remains false.
    manager.addHeldControl(held);
    ASSERT_EQ(manager.heldControls().size(), 1u);
    EXPECT_FALSE(manager.heldControls()[0].increment);
    manager.removeHeldControl(held.cdef);
    EXPECT_TRUE(manager.heldControls().empty());
}

TEST(ControlManagerTexts, ModesAndModifiersHaveDisplayTexts)
{
    const std::pair<uint32_t, const char*> modes[] = {{0, "Note On"},
                                                      {3, "Any"},
                                                      {7, "> 50% On, < 50% Off"},
                                                      {16, "Relative (Two's Complement)"},
                                                      {21, "Increment/Decrement"},
                                                      {22, "Undefined"}};
    for (const auto& [mode, text] : modes)
        EXPECT_EQ(ControlManager::humanReadableTextForAdvancedControlType(mode), text);
    // The values are bit masks. Bits 8 and 16 together read as one Option key, while bit 1 names
    // no modifier and reads as "None".
    const std::pair<uint32_t, const char*> masks[] = {
        {0, "None"}, {2, "Shift Key"}, {8 | 16, "Option Key"}, {256, "Button 4"}, {1, "None"}};
    for (const auto& [mask, text] : masks)
        EXPECT_EQ(ControlManager::humanReadableTextForModifierType(mask), text);
}

TEST_F(Manager, ControlDefinitionsAreReachableOnlyUnderTheLock)
{
    EXPECT_EQ(manager.controlDefinition(0), nullptr);
    manager.lockControlDefinitions();
    EXPECT_NE(manager.controlDefinition(0), nullptr);
    EXPECT_EQ(manager.controlDefinition(kNoControl), nullptr);
    EXPECT_TRUE(manager.isLockedControlDefinitions());
    // The lookup only asks whether somebody holds the lock, so it also answers on a thread that
    // does not. isLockedControlDefinitions asks about the calling thread,
    // internalIsLockedControlDefinitions about any thread.
    std::thread other([&] {
        EXPECT_NE(manager.controlDefinition(0), nullptr);
        EXPECT_FALSE(manager.isLockedControlDefinitions());
        EXPECT_TRUE(manager.internalIsLockedControlDefinitions());
    });
    // Joined before unlocking, so the other thread runs entirely while the lock is held here. It
    // must not try to take the lock itself, or this join would never return.
    other.join();
    manager.unlockControlDefinitions();
    EXPECT_FALSE(manager.isLockedControlDefinitions());
    EXPECT_EQ(manager.controlDefinition(0), nullptr);
}

// The frame loop reads while the main thread writes; under the lock a reader never sees a value
// and its on flag disagree, nor a change time go backwards.
TEST_F(Manager, TableWrittenOnOneThreadAndReadOnAnotherStaysConsistent)
{
    constexpr int kWrites = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i) {
            manager.lockControlDefinitions();
            ControlDefinition* cdef = manager.controlDefinition(control::XFader);
            // Runs through 0.00 to 1.00 in steps of 0.01 and starts over, so the on flag flips in
            // both directions many times while the reader looks on.
            setControlDefinitionValue(cdef, (i % 101) / 100.0);
            touchControlDefinition(cdef);
            stepControlDefinition(manager.controlDefinition(control::TabPresetSelect), true);
            manager.unlockControlDefinitions();
        }
        done = true;
    });
    double lastSeen = 0.0;
    int changesSeen = 0;
    auto readOnce = [&] {
        manager.lockControlDefinitions();
        const ControlDefinition* cdef = manager.controlDefinition(control::XFader);
        EXPECT_EQ(cdef->_boolValue, cdef->_doubleValue > 0.5);
        // Touches that fall within one clock reading still raise the stamp, so even a fast writer
        // never makes it go back.
        EXPECT_GE(cdef->_updateFlag, lastSeen);
        if (cdef->_updateFlag > lastSeen) {
            lastSeen = cdef->_updateFlag;
            ++changesSeen;
        }
        manager.unlockControlDefinitions();
    };
    while (!done)
        readOnce();
    writer.join();
    readOnce();  // the writer may have finished before the reader's first turn
    EXPECT_GT(changesSeen, 0);
    // The reader may miss writes, but it can never see more changes than there were touches.
    EXPECT_LE(changesSeen, kWrites);
}

TEST_F(Manager, PreferencesAndControlsFollowEachOther)
{
    platform::UserDefaults defaults((test::TempHome::path() / "prefs.conf").string());
    manager.setUserDefaults(&defaults);
    defaults.setBool(true, "linkCrossfader");
    // Deliberately above 1: the control must end up clamped at 1.0 while the preference keeps what
    // was written.
    defaults.setDouble(1.4, "crossfaderContour");
    bool button = false;
    // Goes from the preference to the control, and hands the value to the callback so that a
    // button can follow.
    manager.helperSyncControlDefinitionWithBooleanPreference(control::LinkXFader, "linkCrossfader",
                                                             [&](bool on) { button = on; });
    manager.helperSyncControlDefinitionWithRangePreference(99, "crossfaderContour");
    EXPECT_TRUE(button);
    EXPECT_TRUE(entry("LinkXFader")->_doubleValue == 1.0);
    EXPECT_EQ(entry("CrossfaderContour")->_doubleValue, 1.0);

    // Works the same when the caller already holds the lock (it is not recursive).
    manager.lockControlDefinitions();
    setControlDefinitionOn(manager.controlDefinition(control::LinkXFader), false);
    // Goes the other way: the control's off state is written to the preference and passed to the
    // callback. The helper has to notice that the lock is already held, because taking it again
    // would block for good.
    manager.helperSyncBooleanPreference("linkCrossfader", control::LinkXFader, [&](bool on) { button = on; });
    manager.unlockControlDefinitions();
    EXPECT_FALSE(defaults.boolForKey("linkCrossfader"));
    EXPECT_FALSE(button);
    manager.helperSyncControlDefinitionWithRangePreference(99, "neverSet");
    // A preference that was never set reads as 0, and that overwrites the 1.0 from before.
    EXPECT_EQ(entry("CrossfaderContour")->_doubleValue, 0.0);
}

TEST(MappingSetNames, TypedNamesCannotLeaveOrHideInTheFolder)
{
    // A name is refused if it is empty, begins with a dot, or contains a slash or a zero byte. A
    // dot further in is fine, and "Club.v2" becomes "Club.v2.xml" because the extension is
    // appended, not substituted.
    const std::pair<std::string, bool> cases[] = {
        {"Club", true},     {"Club Night 2", true}, {"..", false}, {".hidden", false},
        {"../Club", false}, {"a/b", false},         {"", false},   {std::string("Cl\0ub", 5), false},
        {"Club.v2", true},
    };
    for (const auto& [name, accepted] : cases) {
        std::string problem;
        const std::optional<std::string> path = mappingSetFilePath(name, &problem);
        EXPECT_EQ(path.has_value(), accepted) << name;
        // The problem text is filled exactly when no path is returned, so a caller can show it
        // without checking anything else.
        EXPECT_EQ(problem.empty(), accepted) << name;
        if (path) {
            EXPECT_EQ(*path, mappingsFolder() + name + ".xml");
        }
    }
    EXPECT_TRUE(fs::is_directory(mappingsFolder()));
    EXPECT_EQ(fs::path(mappingsAutoSaveFile()).filename(), "_AUTOSAVE.xml");
}
