// Preset kinds, banks and their files: what a preset writes, how hand-made and damaged files
// are read, and the manager's bank-array files round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fxauto/PresetMixerFX.h"
#include "media/MediaBank.h"
#include "presets/PresetBank.h"
#include "presets/PresetManager.h"
#include "sampler/SamplerSettings.h"
#include "support/TempHome.h"

namespace prasket::presets {
namespace {

namespace fs = std::filesystem;

// Serializes through spitXML into a fresh document and saves it raw, without indentation, line
// breaks or an XML declaration. The result can then be compared character by character with the
// one-line strings the tests expect.
std::string xmlOf(const Preset& preset)
{
    pugi::xml_document document;
    preset.spitXML(document);
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Reads the root element of the text into a preset that may already hold values; nothing is reset
// first, and several tests rely on that. It returns void because gtest's ASSERT macros need it. A
// failed parse leaves this helper before eatXML runs, but the calling test goes on.
void eat(Preset& preset, const std::string& xml)
{
    pugi::xml_document document;
    // pugixml drops text made of nothing but whitespace by default; parse_ws_pcdata keeps it, so a
    // name consisting of blanks would reach the preset.
    ASSERT_TRUE(document.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    preset.eatXML(document.document_element());
}

void writeFile(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // manager can read the file straight after the call. Existing content is replaced.
    std::ofstream(path) << text;
}

// Takes the bytes as they are, blanks and line ends included. A file that cannot be opened gives
// an empty string, which then fails the content check made on it.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The name goes in unescaped, so it must hold no XML special characters. The other fields are left
// out and keep what the reading preset had.
std::string fxElement(const std::string& name)
{
    return "<fxpreset><displayname>" + name + "</displayname></fxpreset>";
}

TEST(PresetKindTest, NewEffectAndTransitionPresetsWriteTheirDefaults)
{
    // A new effect preset writes both of its fxvalue slots even though they are at their defaults,
    // but it writes no target child.
    EXPECT_EQ(xmlOf(PresetFX()),
              "<fxpreset><displayname>Empty</displayname><unitname>None</unitname><mix>0</mix>"
              "<blendmode>Normal</blendmode>"
              "<fxvalue index=\"0\" control=\"Manual\"><knobvalue>0</knobvalue>"
              "<mapping inlo=\"0\" inhi=\"0\" outlo=\"0\" outhi=\"0\"/></fxvalue>"
              "<fxvalue index=\"1\" control=\"Manual\"><knobvalue>0</knobvalue>"
              "<mapping inlo=\"0\" inhi=\"0\" outlo=\"0\" outhi=\"0\"/></fxvalue></fxpreset>");
    EXPECT_EQ(xmlOf(PresetTransition()),
              "<transitionpreset><displayname>Empty</displayname><unitname>Dissolve</unitname>"
              "<parameter>0</parameter></transitionpreset>");
}

TEST(PresetKindTest, EffectPresetReadingRules)
{
    PresetFX preset;
    preset.setFXTarget(0);
    eat(preset, "<fxpreset><mix>5</mix></fxpreset>");
    EXPECT_EQ(preset.fxTarget(), 0u) << "no target child keeps the target";
    EXPECT_EQ(preset.fxMix(), 5.0) << "no clamping";
    // The first entry spells out std::pair because the list's type is deduced from it; bare braces
    // give nothing to deduce. The words are case-sensitive: "A" gives 0, while "a" ends at 5.
    for (const auto& [text, target] : {std::pair{"A", 0u}, {"B", 1u}, {"M", 2u}, {"App", 5u}, {"a", 5u}}) {
        eat(preset, std::string("<fxpreset><target>") + text + "</target></fxpreset>");
        EXPECT_EQ(preset.fxTarget(), target) << text;
    }

    // fxvalue: the index decides; a bad index drops the element, a non-number reads as 0.
    struct Case {
        // Pasted as raw text into the fxvalue tag, so a case can also leave the index out
        // altogether.
        const char* attributes;
        double value0, value1;
    };
    // A missing index is not the same as an unreadable one: with no attribute both values stay 0,
    // whereas "x" counts as index 0 and puts 0.25 into the first slot. The valid indices are 0 and
    // 1.
    for (const Case& c : {Case{"index=\"2\"", 0, 0}, Case{"index=\"-1\"", 0, 0}, Case{"", 0, 0},
                          Case{"index=\"x\"", 0.25, 0}, Case{"index=\"1\"", 0, 0.25}}) {
        // A new preset for each case, since reading resets nothing and a 0.25 left by one case
        // would show up in the next.
        PresetFX fresh;
        eat(fresh,
            std::string("<fxpreset><fxvalue ") + c.attributes + "><knobvalue>0.25</knobvalue></fxvalue></fxpreset>");
        EXPECT_EQ(fresh.fxValue(0), c.value0) << c.attributes;
        EXPECT_EQ(fresh.fxValue(1), c.value1) << c.attributes;
    }

    PresetFX mapped;
    // The value comes first and the slot second. The 1 is the output's upper end: reading outhi
    // 200 turns {1, 2, 3, 4} into {200, 2, 3, 4}.
    mapped.setFXMapping({1, 2, 3, 4}, 0);
    eat(mapped, "<fxpreset><fxvalue index=\"0\" control=\"Bass\"><mapping outhi=\"200\"/></fxvalue></fxpreset>");
    EXPECT_EQ(mapped.fxControl(0), 9u);
    EXPECT_EQ(mapped.fxMapping(0), (PresetFX::Mapping{200, 2, 3, 4})) << "only outhi changes";
    // Range ends are unsigned 32-bit numbers and a negative text is not refused: -1 wraps around
    // to 0xFFFFFFFF.
    eat(mapped, "<fxpreset><fxvalue index=\"0\"><mapping inlo=\"-1\"/></fxvalue></fxpreset>");
    EXPECT_EQ(mapped.fxMapping(0).inputRangeBottom, 0xFFFFFFFFu);

    // Elements of another kind change nothing.
    PresetFX untouched;
    eat(untouched, "<transitionpreset><displayname>X</displayname></transitionpreset>");
    EXPECT_EQ(untouched.displayName(), "Empty");
    PresetTransition transition;
    eat(transition, fxElement("X"));
    EXPECT_EQ(transition.displayName(), "Empty");
}

TEST(PresetKindTest, CopiesAreIndependentAndRoundTrip)
{
    PresetFX original;
    original.setDisplayName("Strobe");
    original.setFXID("Strobe");
    original.setFXMix(0.75);
    original.setBlendModeID("Add");
    // These setters take the value first and the slot last, so this is control 2 in slot 1.
    // Swapped numbers would still compile.
    original.setFXControl(2, 1);
    original.setFXMapping({10, 20, 30, 40}, 1);
    original.setFXValue(0.3, 0);
    original.setFXTarget(2);
    std::unique_ptr<Preset> copy = original.copy();
    // Resetting the original after the copy was made exposes shared state: if the copy pointed
    // into the original, its name would now read "Empty".
    original.reset();
    EXPECT_EQ(copy->displayName(), "Strobe");

    PresetFX reread;
    eat(reread, xmlOf(*copy));
    EXPECT_EQ(xmlOf(reread), xmlOf(*copy));
    // Checked directly because the comparison of the two XML texts cannot notice a field that the
    // writer leaves out both times.
    EXPECT_EQ(reread.fxTarget(), 2u);
    EXPECT_EQ(reread.fxValue(0), 0.3);

    // The sampler's kind: two samplebank children fill banks 0 and 1 only; a copy keeps its own.
    auto samples = makePreset(PresetKind::SampleBanks);
    // The cast is unchecked and holds only because makePreset was asked for SampleBanks one line
    // earlier. The reference points into the preset, so it lives no longer than samples does.
    auto& banks = static_cast<PresetOf<PresetSampleBanks, PresetKind::SampleBanks>&>(*samples).value();
    // Filled before the read, so that a reader that clears the banks it finds no child for would
    // lose this path.
    banks.samplerBank(2)->setMediaPath("/clips/keep.mov", 0);
    eat(*samples,
        "<samplebankpreset><displayname>Set</displayname>"
        "<samplebank><sample><path>/clips/a.mov</path></sample></samplebank>"
        "<samplebank><sample><path>/clips/b.mov</path></sample></samplebank></samplebankpreset>");
    EXPECT_EQ(banks.samplerBank(0)->mediaPath(0), "/clips/a.mov");
    EXPECT_EQ(banks.samplerBank(1)->mediaPath(0), "/clips/b.mov");
    EXPECT_EQ(banks.samplerBank(2)->mediaPath(0), "/clips/keep.mov");
    std::unique_ptr<Preset> samplesCopy = samples->copy();
    samples->reset();
    EXPECT_EQ(samples->displayName(), "Empty");
    using SampleBanksPreset = PresetOf<PresetSampleBanks, PresetKind::SampleBanks>;
    EXPECT_EQ(static_cast<SampleBanksPreset&>(*samplesCopy).value().samplerBank(0)->mediaPath(0), "/clips/a.mov");
}

// The overlay kinds write their numbers as attributes and their strings as children.
TEST(OverlayPresetKindTest, NewPresetsWriteTheirDefaults)
{
    // Strings that are empty still get their element, with an opening and a closing tag, while the
    // childless ofx element closes itself. The comparison is exact, so attribute order and number
    // formatting count too.
    const std::pair<PresetKind, std::string> cases[] = {
        {PresetKind::TextOverlay,
         "<textpreset red=\"1\" green=\"1\" blue=\"1\" scale=\"0.5\" opacity=\"1\" x=\"0\" y=\"0\">"
         "<displayname>Empty</displayname><unitname></unitname><font></font><ofx unitname=\"None\" ofxvalue=\"0\"/>"
         "</textpreset>"},
        {PresetKind::ImageOverlay,
         "<imagepreset scale=\"0.5\" opacity=\"1\" x=\"0\" y=\"0\"><displayname>Empty</displayname><path></path>"
         "<ofx unitname=\"None\" ofxvalue=\"0\"/></imagepreset>"},
        {PresetKind::QCOverlay,
         "<quartzcompositionpreset opacity=\"1\"><displayname>Empty</displayname><path></path>"
         "<blendmode>Normal</blendmode></quartzcompositionpreset>"},
        {PresetKind::VideoInputOverlay,
         "<videoinputpreset scale=\"0.5\" opacity=\"1\" x=\"0\" y=\"0\"><displayname>Empty</displayname>"
         "<devicename></devicename><quality>High</quality></videoinputpreset>"},
    };
    for (const auto& [kind, xml] : cases) {
        std::unique_ptr<Preset> preset = makePreset(kind);
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset->fileExtension(), kindNames(kind).extension);
        EXPECT_EQ(xmlOf(*preset), xml);
    }
}

// Hand-written elements, children and attributes in the order the files use, read and written back
// unchanged; a copy keeps its own strings.
TEST(OverlayPresetKindTest, HandWrittenElementsRoundTrip)
{
    // Numbers must return as the same text, 0.3333333 included, so a change in the digits the
    // writer prints shows up here. The ampersand has to be unescaped on reading and escaped again
    // on writing. Code below picks entries 0 and 3 by position, so the order of the table matters.
    const std::pair<PresetKind, std::string> cases[] = {
        {PresetKind::TextOverlay,
         "<textpreset red=\"0.25\" green=\"0.5\" blue=\"0.75\" scale=\"0.3\" opacity=\"0.8\" x=\"-0.2\" y=\"0.4\">"
         "<displayname>Intro</displayname><unitname>HELLO &amp; welcome</unitname><font>Sans Bold 24</font>"
         "<ofx unitname=\"Scroll\" ofxvalue=\"0.3333333\"/></textpreset>"},
        {PresetKind::ImageOverlay,
         "<imagepreset scale=\"0.9\" opacity=\"0.5\" x=\"0.25\" y=\"0.75\"><displayname>logo.png</displayname>"
         "<path>/pictures/logo.png</path><ofx unitname=\"Box Reverse\" ofxvalue=\"1\"/></imagepreset>"},
        {PresetKind::QCOverlay,
         "<quartzcompositionpreset opacity=\"0.6\"><displayname>waves.qtz</displayname>"
         "<path>/compositions/waves.qtz</path><blendmode>Screen</blendmode></quartzcompositionpreset>"},
        {PresetKind::VideoInputOverlay,
         "<videoinputpreset scale=\"0.25\" opacity=\"0.7\" x=\"0.1\" y=\"0.9\"><displayname>Camera 1</displayname>"
         "<devicename>Camera 1</devicename><quality>Low</quality></videoinputpreset>"},
    };
    for (const auto& [kind, xml] : cases) {
        std::unique_ptr<Preset> preset = makePreset(kind);
        eat(*preset, xml);
        std::unique_ptr<Preset> copy = preset->copy();
        preset->reset();
        EXPECT_EQ(xmlOf(*copy), xml);
        // A newly made preset of the same kind serves as the reference, which covers each written
        // field without listing the defaults again.
        EXPECT_EQ(xmlOf(*preset), xmlOf(*makePreset(kind))) << "reset brings back every default";
    }

    PresetTextOverlay text;
    eat(text, cases[0].second);
    EXPECT_EQ(text._text, "HELLO & welcome");
    EXPECT_EQ(text._displayName, "Intro") << "the text travels under unitname, apart from the name";
    EXPECT_EQ(text._effect.id, "Scroll");
    EXPECT_FLOAT_EQ(text._x, -0.2f);
    PresetVideoInputOverlay camera;
    eat(camera, cases[3].second);
    EXPECT_EQ(camera._quality, 2);
}

TEST(OverlayPresetKindTest, ReadingRules)
{
    // Only the exact words give Medium and Low.
    for (const auto& [word, quality] :
         {std::pair{"Medium", 1}, {"Low", 2}, {"High", 0}, {"low", 0}, {"MEDIUM", 0}, {"", 0}, {"2", 0}}) {
        PresetVideoInputOverlay camera;
        // Starting from 1 shows that an unknown word is stored as 0 (High) and does not merely
        // leave the old quality in place.
        camera._quality = 1;
        eat(camera, std::string("<videoinputpreset><quality>") + word + "</quality></videoinputpreset>");
        EXPECT_EQ(camera._quality, quality) << word;
    }
    // A number outside 0 to 2 falls back to "High", just as an unknown word does when read.
    EXPECT_EQ(PresetVideoInputOverlay::stringForQuality(7), "High");

    // Nothing is reset: what the element lacks stays.
    PresetVideoInputOverlay camera;
    camera._scale = 0.8f;
    camera._deviceName = "Kept";
    eat(camera, "<videoinputpreset/>");
    EXPECT_EQ(camera._scale, 0.8f);
    EXPECT_EQ(camera._deviceName, "Kept");

    // Another kind's element changes nothing.
    PresetTextOverlay text;
    text._text = "mine";
    const std::string before = xmlOf(text);
    eat(text, "<imagepreset scale=\"0.9\"><displayname>X</displayname><path>/a.png</path></imagepreset>");
    EXPECT_EQ(xmlOf(text), before);

    // A later child wins, unknown children and attributes are skipped, numbers are read leniently,
    // and an ofx attribute that is missing keeps its field.
    eat(text,
        "<textpreset red=\"0.5abc\" green=\"none\" size=\"9\"><unitname>one</unitname><colour>1</colour>"
        "<unitname>two</unitname><ofx ofxvalue=\"0.5\"/></textpreset>");
    EXPECT_EQ(text._text, "two");
    // The leading number of "0.5abc" counts and the rest is ignored. "none" has no number and
    // becomes 0, replacing the default 1, whereas blue is absent from the element and so stays 1.
    EXPECT_EQ(text._red, 0.5f);
    EXPECT_EQ(text._green, 0.0f);
    EXPECT_EQ(text._blue, 1.0f);
    EXPECT_EQ(text._effect.id, "None");
    EXPECT_EQ(text._effect.value, 0.5);

    // The effect value is kept to 32 bits on its way through a file.
    PresetImageOverlay image;
    // 0.1 has no exact binary form, and its 32-bit rounding, about 0.10000000149, differs from the
    // 64-bit one. The expected value is therefore 0.1f widened to double; comparing with plain 0.1
    // would fail.
    image._effect.value = 0.1;
    PresetImageOverlay reread;
    eat(reread, xmlOf(image));
    EXPECT_EQ(reread._effect.value, double(0.1f));
}

TEST(PresetBankTest, ChildNGoesToSlotNWhateverItsKind)
{
    PresetBank bank(PresetKind::FX);
    // A bank has twelve slots, 0 to 11; an index past the end gives null, which callers must check
    // before using the result.
    EXPECT_EQ(bank.presetAtIndex(12), nullptr);
    pugi::xml_document document;
    std::string xml = "<bank>" + fxElement("0") + fxElement("1") + "<transitionpreset/>";
    // Fills up to fourteen children, two more than there are slots. The surplus ones, "12" and
    // "13", are ignored and the read still succeeds.
    for (int n = 3; n < 14; ++n)
        xml += fxElement(std::to_string(n));
    xml += "</bank>";
    document.load_string(xml.c_str());
    EXPECT_TRUE(bank.eatXML(document.document_element()));
    // The transition element at position 2 uses up its slot without changing it; the next child
    // goes to slot 3 and does not move up.
    EXPECT_EQ(bank.presetAtIndex(2)->displayName(), "Empty");
    EXPECT_EQ(bank.presetAtIndex(3)->displayName(), "3");
    EXPECT_EQ(bank.presetAtIndex(11)->displayName(), "11");

    PresetBank shortBank(PresetKind::FX);
    // Loading again discards the document's previous tree, so no node from the first bank may be
    // used after this point.
    document.load_string(("<bank>" + fxElement("a") + fxElement("b") + "</bank>").c_str());
    shortBank.eatXML(document.document_element());
    EXPECT_EQ(shortBank.presetAtIndex(1)->displayName(), "b");
    EXPECT_EQ(shortBank.presetAtIndex(2)->displayName(), "Empty");

    document.load_string("<bankarray/>");
    // A root element of another name is refused before any slot is touched: slot 0 still holds "a"
    // from the previous read.
    EXPECT_FALSE(shortBank.eatXML(document.document_element()));
    EXPECT_EQ(shortBank.presetAtIndex(0)->displayName(), "a");
}

TEST(PresetBankTest, ClipboardRecordsStayWithinTheirKind)
{
    PresetFX copied;
    copied.setDisplayName("Copied");
    const std::string record = pasteboardRecord(copied);
    EXPECT_EQ(pasteboardType(PresetKind::FX), "PresetDataPBTypePresetFX");
    // rfind with position 0 looks only at the start of the string, so 0 means the record begins
    // with its type name as the root element.
    EXPECT_EQ(record.rfind("<PresetDataPBTypePresetFX>", 0), 0u) << record;

    PresetFX pasted;
    EXPECT_TRUE(pastePasteboardRecord(pasted, pasteboardType(copied.kind()), record));
    EXPECT_EQ(pasted.displayName(), "Copied");
    PresetTransition other;
    // The type passed in belongs to effects and the receiving preset is a transition, so the paste
    // is refused and the receiver keeps its name.
    EXPECT_FALSE(pastePasteboardRecord(other, pasteboardType(copied.kind()), record));
    // Even with the matching type a record can be refused: here the wrapper holds no preset, and
    // in the next check the XML does not parse.
    EXPECT_FALSE(pastePasteboardRecord(pasted, pasteboardType(PresetKind::FX), "<PresetDataPBTypePresetFX/>"));
    EXPECT_FALSE(pastePasteboardRecord(pasted, pasteboardType(PresetKind::FX), "<unclosed"));
    EXPECT_EQ(other.displayName(), "Empty");
}

// Gives the tests one folder that serves both as the manager's preset folder and as the place
// where they put hand-made files and look at written ones.
class PresetManagerFileTest : public ::testing::Test {
protected:
    fs::path folder() const { return test::TempHome::path(); }
    fs::path defaultMixerFX() const { return fs::path(PRASKET_SOURCE_DIR) / "resources/Default.PresetMixerFX"; }
};

TEST_F(PresetManagerFileTest, FirstStartWritesTenFilesThatReadBack)
{
    {
        PresetManager manager(folder().string());
        manager.loadPresets();
        EXPECT_EQ(manager.numBanks(PresetKind::FX), 1u);
        // Set while bank 0 is still the selected one; the check after the reload therefore names
        // bank 0 explicitly. The leading blank and the newline must survive the pretty-printed
        // file.
        manager.preset(PresetKind::FX, 4)->setDisplayName(" spaced\n");
        // Selecting a bank that does not exist yet creates the banks up to it: one bank before,
        // and after index 3 is selected the reloaded file has four.
        manager.selectBank(PresetKind::FX, 3);
        manager.setPresetFXTarget(3);
        manager.setIndividualBankMappings(PresetKind::Transition, true);
        EXPECT_TRUE(manager.savePresets());
    }
    const std::string fx = readFile(folder() / "PresetFX.xml");
    EXPECT_NE(fx.find("<bankarray selectedindex=\"3\" target=\"3\" individualtriggermappings=\"0\">"),
              std::string::npos);
    EXPECT_EQ(std::count(fx.begin(), fx.end(), '\n') > 12, true) << "pretty-printed";
    const std::string transitions = readFile(folder() / "PresetTransitions.xml");
    // The target attribute belongs to effects alone of these two kinds, so the transition array
    // goes straight from the selected index to the mappings flag.
    EXPECT_NE(transitions.find("<bankarray selectedindex=\"0\" individualtriggermappings=\"1\">"), std::string::npos);
    for (const char* name :
         {"PresetTextOverlays.xml", "PresetImageOverlays.xml", "PresetQCOverlays.xml", "PresetVideoInputOverlays.xml",
          "PresetFXSequences.xml", "PresetMixerFX.xml", "PresetMediaBanks.xml", "PresetSampleBanks.xml"})
        EXPECT_TRUE(fs::exists(folder() / name)) << name;

    // A second manager on the same folder starts from the files alone, so what it reports must
    // have been saved and not merely remembered.
    PresetManager reloaded(folder().string());
    reloaded.loadPresets();
    EXPECT_EQ(reloaded.numBanks(PresetKind::FX), 4u);
    EXPECT_EQ(reloaded.bankIndex(PresetKind::FX), 3u);
    EXPECT_EQ(reloaded.presetFXTarget(), 3u);
    EXPECT_TRUE(reloaded.individualBankMappings(PresetKind::Transition));
    EXPECT_EQ(reloaded.preset(PresetKind::FX, 4, 0)->displayName(), " spaced\n");
}

TEST_F(PresetManagerFileTest, HandMadeBankArrays)
{
    std::string eightBanks = "<bankarray selectedindex=\"7\">";
    for (int n = 0; n < 8; ++n)
        eightBanks += "<bank>" + fxElement("bank" + std::to_string(n)) + "</bank>";
    eightBanks += "</bankarray>";
    writeFile(folder() / "PresetFX.xml", eightBanks);
    // Two banks but a selected index of 4: the index is within the limit of six, so empty banks
    // are added until it exists, giving five.
    writeFile(folder() / "PresetTransitions.xml", "<bankarray selectedindex=\"4\"><bank/><bank/></bankarray>");
    PresetManager manager(folder().string());
    EXPECT_EQ(manager.loadKind(PresetKind::FX), PresetFileResult::Read);
    // At most six banks are read. The last two of the eight are dropped, which leaves the selected
    // index 7 pointing at nothing, so selection falls back to 0.
    EXPECT_EQ(manager.numBanks(PresetKind::FX), 6u);
    EXPECT_EQ(manager.bankIndex(PresetKind::FX), 0u) << "7 is out of range";
    EXPECT_EQ(manager.preset(PresetKind::FX, 0, 5)->displayName(), "bank5");
    manager.loadKind(PresetKind::Transition);
    EXPECT_EQ(manager.numBanks(PresetKind::Transition), 5u);
    EXPECT_EQ(manager.bankIndex(PresetKind::Transition), 4u);
}

TEST_F(PresetManagerFileTest, DamagedFileIsKeptAsideAndTheKindStartsEmpty)
{
    const std::string damaged = "<bankarray selectedindex=\"1\"><bank><fxpreset><displayname>half";
    // The text breaks off inside an element and ends in control bytes and stray brackets, so the
    // XML parser fails and the load reports Unreadable.
    writeFile(folder() / "PresetFX.xml", damaged + "\x01\x02<<<");
    PresetManager manager(folder().string());
    EXPECT_EQ(manager.loadKind(PresetKind::FX), PresetFileResult::Unreadable);
    EXPECT_EQ(manager.numBanks(PresetKind::FX), 1u);
    EXPECT_EQ(manager.preset(PresetKind::FX, 0)->displayName(), "Empty");
    // Saving writes a new PresetFX.xml for the emptied kind. Without the copy set aside under the
    // .unreadable name, this is the step that would destroy the user's data.
    EXPECT_TRUE(manager.saveKind(PresetKind::FX));
    EXPECT_EQ(readFile(folder() / "PresetFX.xml.unreadable").rfind(damaged, 0), 0u) << "the user's bytes survive";
}

TEST_F(PresetManagerFileTest, MixerFXDefaultOnlyWhenTheFileIsMissing)
{
    PresetManager missing(folder().string(), defaultMixerFX().string());
    // Missing is reported even though the default preset was loaded. That preset fills slot 0, and
    // the following slot stays "Empty".
    EXPECT_EQ(missing.loadKind(PresetKind::MixerFX), PresetFileResult::Missing);
    EXPECT_EQ(missing.preset(PresetKind::MixerFX, 0)->displayName(), "Default");
    EXPECT_EQ(missing.preset(PresetKind::MixerFX, 1)->displayName(), "Empty");

    writeFile(folder() / "PresetMixerFX.xml", "<mixerfx/>");
    PresetManager foreign(folder().string(), defaultMixerFX().string());
    // Well-formed XML with an unexpected root counts as Foreign, not Unreadable. The file exists,
    // so the default is not brought in and slot 0 stays "Empty".
    EXPECT_EQ(foreign.loadKind(PresetKind::MixerFX), PresetFileResult::Foreign);
    EXPECT_EQ(foreign.preset(PresetKind::MixerFX, 0)->displayName(), "Empty");
}

TEST_F(PresetManagerFileTest, BankAndSinglePresetFilesRoundTrip)
{
    PresetBank bank(PresetKind::MediaBank);
    // The cast relies on the bank having been made for MediaBank. Slot 7 is used so that the read
    // below also proves that the position within the bank is kept.
    auto& media = static_cast<PresetOf<PresetMediaBank, PresetKind::MediaBank>&>(*bank.presetAtIndex(7)).value();
    media.setDisplayName("Loops");
    media.mediaBank().addMediaPath("/clips/loop one.mov");
    const fs::path bankFile = folder() / ("Bank 1." + bankFileExtension(PresetKind::MediaBank));
    // path::extension starts at the last dot and includes it. The doubled "Bank" is intended: it
    // tells a file with a whole bank from one with a single media bank preset.
    EXPECT_EQ(bankFile.extension(), ".PresetMediaBankBank");
    ASSERT_TRUE(writeBankFile(bank, bankFile.string()));
    PresetBank imported(PresetKind::MediaBank);
    EXPECT_EQ(readBankFile(imported, bankFile.string()), PresetFileResult::Read);
    EXPECT_EQ(imported.presetAtIndex(7)->displayName(), "Loops");

    const fs::path single = folder() / ("Loops." + bank.presetAtIndex(7)->fileExtension());
    ASSERT_TRUE(writePresetFile(*bank.presetAtIndex(7), single.string()));
    PresetFX wrongKind;
    // Bank files and single-preset files are told apart by content, whatever reads them: a media
    // bank preset is Foreign both to an effect preset and to a bank.
    EXPECT_EQ(readPresetFile(wrongKind, single.string()), PresetFileResult::Foreign);
    EXPECT_EQ(readBankFile(imported, single.string()), PresetFileResult::Foreign);
    // A single-preset file does not tie its content to a slot: written from slot 7, it is read
    // into slot 0 and must give the same XML there, media path included.
    EXPECT_EQ(readPresetFile(*imported.presetAtIndex(0), single.string()), PresetFileResult::Read);
    EXPECT_EQ(xmlOf(*imported.presetAtIndex(0)), xmlOf(*bank.presetAtIndex(7)));
}

}  // namespace
}  // namespace prasket::presets
