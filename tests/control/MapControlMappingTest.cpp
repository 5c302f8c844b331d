/*
 * Checks how MIDI mappings are matched to events, kept in sets under control keys, and carried
 * through mapping files. The matching tests use events and mappings built by hand. The file tests
 * write or hand-craft XML in a temporary home folder, read it with readMappingSetFile, and then
 * look at the resulting sets, the file text and the Backup folder beside the file. Checks that
 * count copies or expect no Backup folder hold only if the folder starts without one. The last
 * test covers the atomic file write by itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ControlTableFixture.h"
#include "control/MapControlMapping.h"
#include "control/MappingSetFile.h"
#include "platform/FileWriting.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

using namespace prasket;
namespace fs = std::filesystem;

namespace {

// The value is fixed at 100 and the times keep their defaults, since the tests here tell events
// apart by kind, channel, number and modifiers.
MIDIEvent event(int8_t kind, int8_t channel, int8_t number, uint32_t modifiers = 0)
{
    MIDIEvent e;
    e.event = kind;
    e.channel = channel;
    e.note = number;
    e.value = 100;
    e.modifierMask = modifiers;
    return e;
}

// The channel comes before the mode, and 16 stands for any channel. Modes and modifiers left out
// are 0, which is enough for tests that only match.
std::shared_ptr<MapControlDataMIDI> inputMapping(uint32_t type, uint32_t number, uint32_t channel, uint32_t mode = 0,
                                                 uint32_t modifiers = 0)
{
    auto mapping = std::make_shared<MapControlDataMIDI>();
    mapping->setControlMIDIEventType(type);
    mapping->setControlMIDIID(number);
    mapping->setControlChannel(channel);
    mapping->setControlInterpretationMode(mode);
    mapping->setControlModifierMask(modifiers);
    return mapping;
}

// A file that cannot be opened gives empty text instead of an error, so a missing backup shows up
// as a failed comparison.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is complete on disk
    // before the caller reads it. An existing file is replaced.
    std::ofstream(path) << text;
}

class MappingSets : public test::WithControlTable {};

}  // namespace

// A note mapping answers both note on and note off, while a control change mapping answers control
// changes only. Channel 16 accepts events from any channel; other channels must be equal. The last
// row uses a kind that is neither a note on nor a control change event.
TEST(MapControlDataMIDI, MatchesByChannelNumberAndKind)
{
    struct Case {
        uint32_t mappingType, mappingChannel;
        int8_t kind, channel, number;
        bool matches;
    };
    const Case cases[] = {
        {MIDIMappingNote, 16, MIDIEventNoteOn, 9, 60, true},
        {MIDIMappingNote, 3, MIDIEventNoteOn, 3, 60, true},
        {MIDIMappingNote, 3, MIDIEventNoteOn, 4, 60, false},
        {MIDIMappingNote, 3, MIDIEventNoteOff, 3, 60, true},
        {MIDIMappingNote, 3, MIDIEventControlChange, 3, 60, false},
        {MIDIMappingNote, 3, MIDIEventNoteOn, 3, 61, false},
        {MIDIMappingControlChange, 16, MIDIEventControlChange, 0, 60, true},
        {MIDIMappingControlChange, 16, MIDIEventNoteOn, 0, 60, false},
        {MIDIMappingControlChange, 16, 3, 0, 60, false},
    };
    for (const Case& c : cases) {
        const MIDIEvent e = event(c.kind, c.channel, c.number);
        // The int casts make a failure print numbers; an int8_t would be streamed as a character.
        EXPECT_EQ(inputMapping(c.mappingType, 60, c.mappingChannel)->matchesEvent(&e), c.matches)
            << "kind " << int(c.kind) << " channel " << int(c.channel) << " number " << int(c.number);
    }
}

// Both mappings listen to the same control change on the same channel and differ only in the
// modifier and the control they drive.
TEST_F(MappingSets, ModifierMappingsTakePrecedenceOnlyWhenTheirBitIsHeld)
{
    MapControlMapping set;
    auto plain = inputMapping(MIDIMappingControlChange, 7, 0);
    auto shifted = inputMapping(MIDIMappingControlChange, 7, 0, 0, ModifierShiftKey);
    set.addMapping(shifted, "UpFaderA");
    set.addMapping(plain, "UpFaderB");
    const std::pair<uint32_t, std::shared_ptr<MapControlDataMIDI>> cases[] = {
        {ModifierShiftKey, shifted}, {ModifierCommandKey, plain}, {0, plain}};
    for (const auto& [modifiers, expected] : cases) {
        const MIDIEvent e = event(MIDIEventControlChange, 0, 7, modifiers);
        // The whole list is compared: with Shift held the plain mapping is left out, not merely
        // placed second. With Command held, which neither asks for, the plain one still answers.
        EXPECT_EQ(set.mappingsMatching(&e), MIDIMappingList{expected}) << modifiers;
    }
    // 14 is the number of UpFaderB, where the plain mapping was added. A mapping that is not in
    // the set gives 0.
    EXPECT_EQ(set.controlIDForMapping(plain.get()), 14u);
    EXPECT_EQ(set.controlIDForMapping(nullptr), 0u);
    const MIDIEvent unmapped = event(MIDIEventControlChange, 0, 8);
    EXPECT_TRUE(set.mappingsMatching(&unmapped).empty());
}

TEST_F(MappingSets, AddAndRemoveByKeyIgnoreUnknownControls)
{
    MapControlMapping set;
    auto mapping = inputMapping(MIDIMappingNote, 1, 16);
    set.addMapping(mapping, "Undefined Control");
    set.addMapping(nullptr, "XFader");
    // The unknown key stored nothing, so the mapping has no control. The same object can still be
    // added under a valid key below.
    EXPECT_EQ(set.controlIDForMapping(mapping.get()), 0u);
    EXPECT_TRUE(set.mappingsForKey("XFader").empty());
    set.addMapping(mapping, "Load3");
    EXPECT_EQ(set.mappingsForKey("Load3").size(), 1u);
    set.removeMapping(mapping, "Load3");
    EXPECT_TRUE(set.mappingsForKey("Load3").empty());
    EXPECT_TRUE(set.outputMappingsMatching(kNoControl).empty());
}

TEST(MapOutputDataMIDI, ChangingWhereItSendsForgetsTheLastValue)
{
    MapOutputDataMIDI output;
    MIDIEvent sent = event(MIDIEventControlChange, 0, 0);
    // Nothing has been recorded yet, so even an event with default-like values must not match.
    EXPECT_FALSE(output.matchesLastEvent(&sent));
    output.updateLastEvent(&sent);
    EXPECT_TRUE(output.matchesLastEvent(&sent));
    output.setOutputChannel(0);  // unchanged: the last value stays
    EXPECT_TRUE(output.matchesLastEvent(&sent));
    // Moving to another channel drops the recorded event, so the very same event no longer matches
    // until it is recorded again.
    output.setOutputChannel(5);
    EXPECT_FALSE(output.matchesLastEvent(&sent));
    EXPECT_FALSE(output.matchesLastEvent(nullptr));
}

// Every kind of mapping through a file and back: modes are read back by control type and event
// type, several modifier bits are written as the lowest one.
TEST_F(MappingSets, SetSurvivesAFileRoundTrip)
{
    auto set = std::make_shared<MapControlMapping>();
    // Signal, Switch and Range controls each appear with both event types, because the mode text
    // in the file gets its meaning from that pair. Two mappings share LinkXFader and two share
    // FXA1Mix, so the order within one control is tested as well.
    set->addMapping(inputMapping(MIDIMappingControlChange, 20, 1, ModeSignalCCAll), "CutToA");
    set->addMapping(inputMapping(MIDIMappingNote, 21, 16, ModeSignalNoteBoth), "CutToB");
    set->addMapping(inputMapping(MIDIMappingNote, 22, 2, ModeSwitchNoteAnalog), "LinkXFader");
    set->addMapping(inputMapping(MIDIMappingControlChange, 23, 2, ModeSwitchCCBoth), "LinkXFader");
    set->addMapping(inputMapping(MIDIMappingNote, 24, 3, ModeRangeNoteHoldDecrement), "FXA1Mix");
    set->addMapping(
        inputMapping(MIDIMappingControlChange, 25, 4, ModeRangeCCRelativeMSB, ModifierShiftKey | ModifierOptionKey),
        "FXA1Mix");
    // The only mapping with a fine half, number 33 beside coarse number 1. It also carries
    // reversal and a modifier, so these settings must survive together.
    auto fine = inputMapping(MIDIMappingControlChange, 1, 16, ModeRangeCCAnalog, ModifierButton4);
    fine->setControlIs14Bit(true);
    fine->setControl14BitMIDIID(33);
    fine->setControlReversed(true);
    set->addMapping(fine, "XFader");
    set->addMapping(inputMapping(MIDIMappingNote, 26, 0, ModeSwitchNoteToggle), "MixerFXWindowDisplay");
    auto output = std::make_shared<MapOutputDataMIDI>();
    output->setOutputMIDIID(40);
    output->setOutputChannel(9);
    output->setOutputMIDIEventType(MIDIMappingControlChange);
    output->setOutputReversed(true);
    set->addOutputMapping(output, "FXA1Mix");

    const std::string path = (test::TempHome::path() / "set.xml").string();
    // The second set is empty and must still come back, so that sets keep their positions in the
    // file.
    ASSERT_TRUE(writeMappingSetFile(path, {set, std::make_shared<MapControlMapping>()}));
    const std::optional<MappingSetList> read = readMappingSetFile(path);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    const MapControlMapping& back = *read->front();
    // Walks every control instead of the mapped ones only, so a mapping read back under the wrong
    // control shows as a size mismatch.
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        const std::string key = ControlKeyUtils::sharedControlKeyUtils().getControlKey(number);
        const MIDIMappingList before = set->mappingsForKey(key), after = back.mappingsForKey(key);
        ASSERT_EQ(before.size(), after.size()) << key;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i]->controlMIDIID(), before[i]->controlMIDIID()) << key;
            EXPECT_EQ(after[i]->controlMIDIEventType(), before[i]->controlMIDIEventType()) << key;
            EXPECT_EQ(after[i]->controlChannel(), before[i]->controlChannel()) << key;
            EXPECT_EQ(after[i]->controlInterpretationMode(), before[i]->controlInterpretationMode()) << key;
            EXPECT_EQ(after[i]->controlReversed(), before[i]->controlReversed()) << key;
            EXPECT_EQ(after[i]->controlIs14Bit(), before[i]->controlIs14Bit()) << key;
            EXPECT_EQ(after[i]->control14BitMIDIID(), before[i]->control14BitMIDIID()) << key;
            // The original is reduced to its lowest bit first, since that is all the file holds.
            // For the mapping with Shift and Option this is Shift, as the text search at the end
            // confirms.
            EXPECT_EQ(after[i]->controlModifierMask(), lowestModifierBit(before[i]->controlModifierMask())) << key;
        }
    }
    const MIDIOutputMappingList outputs = back.outputMappingsForKey("FXA1Mix");
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0]->outputMIDIID(), 40u);
    EXPECT_EQ(outputs[0]->outputChannel(), 9u);
    EXPECT_EQ(outputs[0]->outputMIDIEventType(), uint32_t(MIDIMappingControlChange));
    EXPECT_TRUE(outputs[0]->outputReversed());
    EXPECT_NE(readFile(path).find("modifier=\"ShiftKey\""), std::string::npos);
}

// Entries with a key attribute use controlType for the kind of control, such as Range or Switch;
// the one with an id attribute uses it for the event type, Note. Entries with an empty, unknown or
// missing name and elements of other names are skipped without failing the whole file.
TEST_F(MappingSets, OldKeyFormatAndUnknownIdsAreReadAsBefore)
{
    const std::string path = (test::TempHome::path() / "old.xml").string();
    writeFile(path, R"(<mapping version="1.1"><midi>
        <control key="UpFaderA" controlType="Range" control="7"/>
        <control key="LinkXFader" controlType="Switch" control="8" channel="2" reverse="true"/>
        <control key="" controlType="Range" control="9"/>
        <control id="Undefined Control" control="10"/>
        <control control="11"/>
        <control id="FXSequencerWindowDisplay" control="12" controlType="Note" interpretation="Analog"/>
        <output id="" control="13"/>
        <something id="XFader"/>
    </midi></mapping>)");
    const std::optional<MappingSetList> read = readMappingSetFile(path);
    ASSERT_TRUE(read);
    const MapControlMapping& set = *read->front();
    const MIDIMappingList fader = set.mappingsForKey("UpFaderA");
    ASSERT_EQ(fader.size(), 1u);
    // The entry gives only its number, so the event type, channel and mode checked here are what
    // the reader fills in for a Range control.
    EXPECT_EQ(fader[0]->controlMIDIEventType(), uint32_t(MIDIMappingControlChange));
    EXPECT_EQ(fader[0]->controlChannel(), 16u);
    EXPECT_EQ(fader[0]->controlMIDIID(), 7u);
    EXPECT_EQ(fader[0]->controlInterpretationMode(), uint32_t(ModeRangeCCAnalog));
    const MIDIMappingList link = set.mappingsForKey("LinkXFader");
    ASSERT_EQ(link.size(), 1u);
    // For a Switch without an event type the reader settles on a note toggle, unlike the control
    // change chosen for a Range.
    EXPECT_EQ(link[0]->controlInterpretationMode(), uint32_t(ModeSwitchNoteToggle));
    EXPECT_TRUE(link[0]->controlReversed());
    // The key once shared by two panel toggles still means the FX sequencer's.
    const MIDIMappingList toggle = set.mappingsForKey("FXSequencerWindowDisplay");
    ASSERT_EQ(toggle.size(), 1u);
    EXPECT_EQ(set.controlIDForMapping(toggle[0].get()), 102u);
    EXPECT_EQ(toggle[0]->controlInterpretationMode(), uint32_t(ModeSwitchNoteAnalog));
    // Counts input and output mappings over the whole table. Exactly the three checked above may
    // exist, so no skipped entry has ended up under some other control.
    size_t total = 0;
    for (ControlEnum n = 0; n < kControlCount; ++n)
        total += set.mappingsForKey(ControlKeyUtils::sharedControlKeyUtils().getControlKey(n)).size() +
                 set.outputMappingsMatching(n).size();
    EXPECT_EQ(total, 3u);
}

// A well-formed file with another root element, an unclosed one, a missing one and an empty path
// all give no result. The foreign file has a version of 1.0, yet it must not be copied to Backup,
// since it is no mapping file.
TEST_F(MappingSets, ForeignAndBrokenFilesGiveNoSetsAndStayUntouched)
{
    const fs::path folder = test::TempHome::path();
    const std::string foreign = R"(<preset version="1.0"><midi/></preset>)";
    writeFile(folder / "foreign.xml", foreign);
    writeFile(folder / "broken.xml", "<mapping><midi>");
    EXPECT_FALSE(readMappingSetFile((folder / "foreign.xml").string()));
    EXPECT_FALSE(readMappingSetFile((folder / "broken.xml").string()));
    EXPECT_FALSE(readMappingSetFile((folder / "missing.xml").string()));
    EXPECT_FALSE(readMappingSetFile(""));
    EXPECT_EQ(readFile(folder / "foreign.xml"), foreign);
    EXPECT_FALSE(fs::exists(folder / "Backup"));
}

TEST_F(MappingSets, OlderVersionIsCopiedToBackupOnceUnderItsVersionAndName)
{
    const fs::path folder = test::TempHome::path();
    const std::string older =
        R"(<mapping version="1.0"><midi><control key="XFader" controlType="Range"/></midi></mapping>)";
    writeFile(folder / "Club.xml", older);
    // Without a version attribute there is nothing to put in front of the name, so this copy is
    // called plain Bare.xml.
    writeFile(folder / "Bare.xml", "<mapping><midi/></mapping>");
    ASSERT_TRUE(readMappingSetFile((folder / "Club.xml").string()));
    ASSERT_TRUE(readMappingSetFile((folder / "Bare.xml").string()));
    EXPECT_EQ(readFile(folder / "Backup" / "1.0Club.xml"), older);
    EXPECT_TRUE(fs::exists(folder / "Backup" / "Bare.xml"));

    // Rewriting in the current format keeps the backup, and reading again copies nothing more.
    const auto sets = readMappingSetFile((folder / "Club.xml").string());
    // The file now has the current version, so the read that follows has no reason to copy it and
    // must not replace the older text in Backup.
    ASSERT_TRUE(writeMappingSetFile((folder / "Club.xml").string(), *sets));
    EXPECT_NE(readFile(folder / "Club.xml").find("version=\"1.1\""), std::string::npos);
    ASSERT_TRUE(readMappingSetFile((folder / "Club.xml").string()));
    EXPECT_EQ(readFile(folder / "Backup" / "1.0Club.xml"), older);
    // One copy each for Club.xml and Bare.xml, although Club.xml was read three times.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Backup"), fs::directory_iterator()), 2);
}

// A backup cut short (here by the file-size limit, as a full disk or a kill would) must not
// leave a partial copy that counts as made: the next read makes it whole.
TEST_F(MappingSets, AnInterruptedBackupLeavesNoPartialCopy)
{
    const fs::path folder = test::TempHome::path();
    std::string older = R"(<mapping version="1.0"><midi>)";
    // The text must be well over the 1000-byte limit used below, so that the copy breaks off
    // partway.
    while (older.size() < 4000)
        older += R"(<control key="XFader" controlType="Range" control="7"/>)";
    older += "</midi></mapping>";
    writeFile(folder / "Club.xml", older);

    // The limit applies to this one read. The lambda returns only whether sets were found.
    const bool read =
        test::withFileSizeLimit(1000, [&] { return readMappingSetFile((folder / "Club.xml").string()).has_value(); });
    // Failing to make the backup does not fail the read itself.
    EXPECT_TRUE(read);
    // The folder was created but holds neither a partial copy nor a temporary file. fs::is_empty
    // would throw if the folder were missing.
    EXPECT_TRUE(fs::is_empty(folder / "Backup"));

    ASSERT_TRUE(readMappingSetFile((folder / "Club.xml").string()));
    EXPECT_EQ(readFile(folder / "Backup" / "1.0Club.xml"), older);
}

// The version text comes from the file; only a plain version string may become part of a name.
TEST_F(MappingSets, HostileVersionTextNeverSteersTheBackupCopy)
{
    // The folder lies one level below the home, so from Backup the text "../../escaped" would lead
    // to escapedSet.xml in the home itself, which is where the check at the end looks.
    const fs::path folder = test::TempHome::path() / "Control Mappings";
    fs::create_directories(folder);
    // Slashes, a space or a text of 17 characters rule the version out, and the copy then keeps
    // the bare file name. The last row has letters, a dot, a hyphen and an underscore and is used
    // as a prefix.
    const std::pair<std::string, std::string> cases[] = {
        {"../../escaped", "Set.xml"},     {"/tmp/abs", "Set.xml"}, {"1.0/..", "Set.xml"},
        {"12345678901234567", "Set.xml"}, {"1.0 beta", "Set.xml"}, {"2.0-rc_1", "2.0-rc_1Set.xml"},
    };
    for (const auto& [version, expectedName] : cases) {
        // Every row writes the same Set.xml, so copies of the row before have to go first.
        fs::remove_all(folder / "Backup");
        writeFile(folder / "Set.xml", "<mapping version=\"" + version + "\"><midi/></mapping>");
        ASSERT_TRUE(readMappingSetFile((folder / "Set.xml").string())) << version;
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(folder / "Backup"))
            copies.push_back(entry.path().filename());
        // Comparing the list checks both that there is a single copy and what it is called.
        EXPECT_EQ(copies, std::vector<std::string>{expectedName}) << version;
    }
    EXPECT_FALSE(fs::exists(test::TempHome::path() / "escapedSet.xml"));
    EXPECT_FALSE(fs::exists("/tmp/absSet.xml"));
}

TEST(AtomicFileWrite, ReplacesTheFileAndLeavesNoTemporaryBehind)
{
    // A folder of its own, so that the entry count below sees nothing but this test's files.
    const fs::path folder = test::TempHome::path() / "atomic";
    fs::create_directories(folder);
    writeFile(folder / "a.xml", "old");
    ASSERT_TRUE(platform::writeFileAtomically((folder / "a.xml").string(), "new"));
    EXPECT_EQ(readFile(folder / "a.xml"), "new");
    // Only a.xml may remain; a leftover temporary file would make this two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // A missing folder is reported as a failure and is not created.
    EXPECT_FALSE(platform::writeFileAtomically((folder / "missing" / "a.xml").string(), "x"));
    EXPECT_EQ(readFile(folder / "a.xml"), "new");
}
