// The mixer FX: knob zones and enables, the ten records per deck, the value generators, the
// presets and the settings file with the shipped default preset.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "FXAutomationTestSupport.h"
#include "effects/BlendModeNames.h"
#include "fxauto/MixerFX.h"
#include "fxauto/PresetMixerFX.h"

namespace prasket {
namespace {

using test::curveThrough;
using test::parse;
using test::textOf;

using DeckRecords = std::array<RenderEffectAttributes, MixerFX::kRecordsPerChannel>;

// These are the section numbers that mappingIndex and section take. They also place the results:
// section s with sub-mapping b fills record 2 * s + b, so the filter has records 6 and 7 and FX
// has 8 and 9.
constexpr int kHi = 0, kMid = 1, kLo = 2, kFilter = 3, kFX = 4;

// Googletest builds a new fixture for each test, so every test starts with a fresh mixer, default
// bindings and all enables on.
class MixerFXTest : public test::WithEffectTitles {
protected:
    void SetUp() override
    {
        WithEffectTitles::SetUp();
        // Without smoothing a knob is at its new position in the very next frame, so tests can
        // compare exact values. The gliding test switches it back on.
        mixerFX.setIsSmoothed(false);
    }

    // Binds an effect whose mix and value 1 follow the knob value (value 2 stays 0.5).
    MixerFXMapping& bind(int mappingIndex, int section, int sub, const char* effect)
    {
        // For the four zone knobs, mapping 0 is the counter-clockwise side and 1 the clockwise
        // side; for FX the index is one of six selectable mappings. An index out of range gives
        // null, which is dereferenced here, so callers must pass valid ones.
        MixerFXMapping& mapping = *mixerFX.mappingIndex(mappingIndex, section, sub);
        mapping._fxID = effect;
        mapping._blendModeID = "Multiply";
        // Only value 1 needs a new curve: the default mix curve already runs from (0, 0) to (1,
        // 1), while the parameter curves start as a single point at 0.5.
        mapping._parameters[0]._graphs[0] = curveThrough({{0, 0}, {1, 1}});
        return mapping;
    }

    // Positions run from 0 to 1 over the knob's full travel. Any section number other than the
    // first four moves the FX knob.
    void setKnob(int section, double position, int channel = 0)
    {
        mixerFX.lockMixerFX();
        switch (section) {
            case kHi:
                mixerFX.setKnobHi(position, channel);
                break;
            case kMid:
                mixerFX.setKnobMid(position, channel);
                break;
            case kLo:
                mixerFX.setKnobLo(position, channel);
                break;
            case kFilter:
                mixerFX.setKnobFilter(position, channel);
                break;
            default:
                mixerFX.setKnobFX(position, channel);
                break;
        }
        mixerFX.unlockMixerFX();
    }

    // One frame as the frame loop runs it for one deck.
    DeckRecords frame(int channel = 0, double beat = 0.0)
    {
        DeckRecords records;
        for (auto& record : records)
            record = {5, 0.3f, 0.3f, 0.3f, 99};  // whatever the last frame left
        // One lock covers both calls, and the beat goes in first, so the records are worked out
        // for this frame's beat with no knob change in between.
        mixerFX.lockMixerFX();
        mixerFX.updateWithBeat(beat, channel);
        mixerFX.fillEffectAttributes(records.data(), int(records.size()), channel);
        mixerFX.unlockMixerFX();
        return records;
    }

    MixerFX mixerFX;
};

TEST_F(MixerFXTest, KnobZonesChooseTheSideAndTheValue)
{
    bind(0, kHi, 0, "Hue");     // CCW
    bind(1, kHi, 0, "Invert");  // CW
    struct Case {
        double knob;
        const char* effect;  // null: nothing drawn
        float value;
    };
    // Positions 62/127 to 65/127 form the dead zone in the middle. To the left the value is 1 -
    // knob / (62/127), to the right (knob - 65/127) / (62/127). So 61/127 gives 1 - 61/62 = 1/62,
    // 66/127 gives 1/62 as well, and 0.25 gives about 0.488.
    const Case cases[] = {
        {0.5, nullptr, 0},
        {62.0 / 127, nullptr, 0},
        {65.0 / 127, nullptr, 0},
        {61.0 / 127, "Hue", 1 / 62.f},
        {66.0 / 127, "Invert", 1 / 62.f},
        {0.0, "Hue", 1.0f},
        {1.0, "Invert", 1.0f},
        {0.25, "Hue", 1.0f - 0.25f / (62.0f / 127)},
    };
    for (const Case& c : cases) {
        setKnob(kHi, c.knob);
        // Both sides of the hi knob's first sub-mapping share record 0, so the effect tag tells
        // which side was chosen.
        const RenderEffectAttributes record = frame()[0];
        if (!c.effect) {
            EXPECT_EQ(record.effectTag, 0) << c.knob;
            EXPECT_EQ(record.mix, 0.0f) << c.knob;
            continue;
        }
        EXPECT_EQ(record.effectTag, tagOf(c.effect)) << c.knob;
        EXPECT_EQ(record.blendMode, blendModeForString("Multiply")) << c.knob;
        EXPECT_NEAR(record.mix, c.value, 1e-4f) << c.knob;
        EXPECT_NEAR(record.value1, c.value, 1e-4f) << c.knob;
        EXPECT_NEAR(record.value2, 0.5f, 1e-6f) << c.knob;
    }
    // The second argument selects between a knob that rests in the middle and one that rests at 0.
    // For the latter 1/127 still counts as rest and 2/127 is the first active step.
    EXPECT_TRUE(mixerKnobIsActive(61.0 / 127, true));
    EXPECT_FALSE(mixerKnobIsActive(1.0 / 127, false));
    EXPECT_TRUE(mixerKnobIsActive(2.0 / 127, false));
}

TEST_F(MixerFXTest, EachKnobFillsItsOwnPairOfRecords)
{
    // Eight different effects make a swapped record visible. They are bound to mapping 1 because
    // the knobs are turned fully clockwise below.
    const char* effects[] = {"Hue",        "Sepia Tone", "Zoom Blur", "Saturation",
                             "Brightness", "Contrast",   "Gamma",     "Posterize"};
    for (int section = 0; section < 4; ++section)
        for (int sub = 0; sub < 2; ++sub)
            bind(1, section, sub, effects[2 * section + sub]);
    bind(2, kFX, 0, "LED");
    bind(2, kFX, 1, "Strips");
    // Mapping 3 is never selected in this test, so its effect must not show up in place of mapping
    // 2's.
    bind(3, kFX, 0, "Crop");
    for (int section = 0; section < 5; ++section)
        setKnob(section, 1.0);

    DeckRecords records = frame();
    for (int record = 0; record < 8; ++record)
        EXPECT_EQ(records[size_t(record)].effectTag, tagOf(effects[record])) << record;
    EXPECT_EQ(records[8].effectTag, 0);  // no FX mapping selected
    EXPECT_EQ(records[9].effectTag, 0);

    // The FX knob alone draws nothing; a mapping must be selected too. Both of its sub-mappings
    // are then drawn, one in each of the last two records.
    mixerFX.setFXSelectButton(2, true);
    records = frame();
    EXPECT_EQ(records[8].effectTag, tagOf("LED"));
    EXPECT_EQ(records[9].effectTag, tagOf("Strips"));
    EXPECT_FLOAT_EQ(records[8].value1, 1.0f);

    // The FX knob has no middle zone: it rests at its lower end, and the first step above 0 still
    // counts as rest.
    for (const double rest : {0.0, 1.0 / 127}) {
        setKnob(kFX, rest);
        EXPECT_EQ(frame()[8].effectTag, 0) << rest;
    }
    // The knob goes back to full first, so that the empty record below can only come from the
    // enable button.
    setKnob(kFX, 1.0);
    mixerFX.setEnableButton(8, false, 0);
    EXPECT_FALSE(mixerFX.isEnableButtonOn(8, 0));
    EXPECT_EQ(frame()[8].effectTag, 0);

    // Deck B has its own knobs (at rest) but the same bindings.
    records = frame(1);
    for (const auto& record : records)
        EXPECT_EQ(record.effectTag, 0);
    setKnob(kMid, 1.0, 1);
    records = frame(1);
    EXPECT_EQ(records[2].effectTag, tagOf("Zoom Blur"));
    // Changing a binding while both decks have the mid knob turned up shows that the table is
    // shared: both decks draw the new effect at once.
    bind(1, kMid, 0, "Sharpen");
    EXPECT_EQ(frame(1)[2].effectTag, tagOf("Sharpen"));
    EXPECT_EQ(frame(0)[2].effectTag, tagOf("Sharpen"));
}

// Enable buttons are numbered 2 * section for the counter-clockwise side and one more for the
// clockwise side, so lo has 4 and 5. FX has the single button 8, which makes nine per deck.
TEST_F(MixerFXTest, EnablesAndSelectionsAreSwitches)
{
    bind(0, kLo, 0, "Hue");
    bind(1, kLo, 0, "Invert");
    mixerFX.setEnableButton(4, false, 0);  // lo CCW
    EXPECT_FALSE(mixerFX.isEnableButtonOn(4, 0));
    EXPECT_TRUE(mixerFX.isEnableButtonOn(5, 0));
    EXPECT_TRUE(mixerFX.isEnableButtonOn(4, 1));
    // Button 9 and deck 2 don't exist, and asking for them answers off.
    EXPECT_FALSE(mixerFX.isEnableButtonOn(9, 0));
    EXPECT_FALSE(mixerFX.isEnableButtonOn(4, 2));
    // Both sides of lo use record 4. With button 4 off the left turn draws nothing, while the
    // right turn still draws through button 5.
    setKnob(kLo, 0.0);
    EXPECT_EQ(frame()[4].effectTag, 0);
    setKnob(kLo, 1.0);
    EXPECT_EQ(frame()[4].effectTag, tagOf("Invert"));

    // The FX select buttons exclude each other: choosing 3 releases 1. Releasing the chosen one
    // leaves no selection, reported as -1, and the button number 6 is out of range and ignored.
    mixerFX.setFXSelectButton(1, true);
    mixerFX.setFXSelectButton(3, true);
    EXPECT_FALSE(mixerFX.isFXSelectButtonOn(1));
    EXPECT_EQ(mixerFX.selectedFXMapping(), 3);
    mixerFX.setFXSelectButton(3, false);
    EXPECT_EQ(mixerFX.selectedFXMapping(), -1);
    mixerFX.setFXSelectButton(6, true);
    EXPECT_EQ(mixerFX.selectedFXMapping(), -1);
    // Each line is one step past a limit: two sides per zone knob, six FX mappings, two
    // sub-mappings and two decks. The answer is null, which callers have to check.
    EXPECT_EQ(mixerFX.mappingIndex(2, kHi, 0), nullptr);
    EXPECT_EQ(mixerFX.mappingIndex(6, kFX, 0), nullptr);
    EXPECT_EQ(mixerFX.mappingIndex(0, kFX, 2), nullptr);
    EXPECT_EQ(mixerFX.section(0, 2), nullptr);
}

// Two different reasons lead to the same empty record: a binding to no effect at full mix, and a
// real effect whose mix is 0. The knob is fully turned, so neither can be put down to the rest
// zone.
TEST_F(MixerFXTest, BindingsThatDrawNothingLeaveTheRecordEmpty)
{
    bind(1, kHi, 0, "None");
    MixerFXMapping& silent = bind(1, kHi, 1, "Invert");
    silent._mix._graphs[0] = curveThrough({{0, 0}});  // mix 0 everywhere
    setKnob(kHi, 1.0);
    const DeckRecords records = frame();
    EXPECT_EQ(records[0].effectTag, 0);
    EXPECT_EQ(records[1].effectTag, 0);
    EXPECT_EQ(records[1].mix, 0.0f);
}

// In Beats mode curve 0, read at the knob value, says how far to go from the Start curve to the
// End curve, which are both read at the position in the cycle.
TEST_F(MixerFXTest, BeatsGeneratorBlendsStartToEndOverTheCycle)
{
    MixerFXMappingGraphData beats;
    initMixerFXMappingGraphData(&beats, false);
    beats._type = MixerFXMappingGraphData::kBeats;
    beats._beatLength = 4;
    beats._graphs[0] = curveThrough({{0, 0}, {1, 1}});  // blend follows the knob
    beats._graphs[1] = curveThrough({{0, 0}, {1, 1}});  // start: the cycle position
    beats._graphs[2] = curveThrough({{0, 1}});          // end: 1
    struct Case {
        float knob;
        double beat;
        float position, value;
    };
    // With four beats per cycle, beat 3 is position 0.75. Start gives 0.75 and End 1, so a knob at
    // 0.5 gives 0.75 + 0.5 * 0.25 = 0.875. Beat -1 must also land at 0.75, so the position has to
    // wrap upwards for negative beats rather than turn negative.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 4, 0, 0}, Case{0, 8, 0, 0}, Case{0, 2, 0.5f, 0.5f},
                          Case{0, -1, 0.75f, 0.75f}, Case{1, 2, 0.5f, 1}, Case{0.5f, 3, 0.75f, 0.875f}}) {
        float position = -1;
        EXPECT_NEAR(MixerFX::calculateValueFor(c.knob, &beats, c.beat, &position), c.value, 1e-4f) << c.beat;
        EXPECT_NEAR(position, c.position, 1e-6f) << c.beat;
    }
    // A cycle of no beats has no position and can't be divided by, so the value is 0 and the
    // position output is left as it was.
    beats._beatLength = 0;
    float untouched = -1;
    EXPECT_EQ(MixerFX::calculateValueFor(1, &beats, 2, &untouched), 0.0f);
    EXPECT_EQ(untouched, -1);
    EXPECT_EQ(MixerFX::calculateValueFor(1, nullptr, 2, nullptr), 0.0f);

    // Through a frame: the deck's own beat drives its records.
    MixerFXMapping& mapping = bind(1, kFilter, 0, "Zoom");
    beats._beatLength = 4;
    // This copies the whole generator and replaces the curve that bind set. The length had to be
    // put back to 4 first, or the copy would carry the 0 from the check above.
    mapping._parameters[0] = beats;
    setKnob(kFilter, 1.0);
    EXPECT_NEAR(frame(0, 2.0)[6].value1, 1.0f, 1e-4f);
    // This works out to 96/127, halfway along the clockwise travel, since that side starts at
    // 65/127 and is 62/127 long.
    setKnob(kFilter, 65.0 / 127 + 0.5 * 62.0 / 127);  // knob value 0.5
    EXPECT_NEAR(frame(0, 3.0)[6].value1, 0.875f, 1e-4f);

    // The editor's indicators: x becomes the cycle position in Beats mode.
    MixerFXPoint mix, value1;
    // The mix is still in Direct mode, so its x is the knob value, 0.5. Value 1 runs on beats, so
    // its x is 0.75 for beat 3. Outputs that aren't wanted may be null, as value 2 is here.
    ASSERT_TRUE(MixerFX::calculatePoints(&mix, &value1, nullptr, 3.0, mixerFX.section(kFilter, 0),
                                         mixerFX.mappingIndex(0, kFilter, 0), &mapping));
    EXPECT_NEAR(mix.x, 0.5f, 1e-4f);
    EXPECT_NEAR(mix.y, 0.5f, 1e-4f);
    EXPECT_NEAR(value1.x, 0.75f, 1e-4f);
    EXPECT_NEAR(value1.y, 0.875f, 1e-4f);
    // In the middle zone neither side is active, so there is nothing to indicate and the answer is
    // false.
    setKnob(kFilter, 0.5);
    EXPECT_FALSE(MixerFX::calculatePoints(&mix, nullptr, nullptr, 3.0, mixerFX.section(kFilter, 0),
                                          mixerFX.mappingIndex(0, kFilter, 0), &mapping));
}

TEST_F(MixerFXTest, SmoothedKnobsGlideToTheirPosition)
{
    bind(1, kHi, 0, "Invert");
    // Smoothing must be on before the knob moves, or the new position would take effect at once.
    mixerFX.setIsSmoothed(true);
    setKnob(kHi, 1.0);
    const float first = frame()[0].value1;
    EXPECT_LT(first, 1.0f);  // no jump
    float last = first;
    // The loop stops as soon as the value arrives and gives up after 300 pauses of at least 10 ms,
    // about three seconds, so a glide that never ends fails instead of hanging.
    for (int step = 0; step < 300 && last < 1.0f; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        last = frame()[0].value1;
    }
    // The glide has to reach its target, not just creep towards it.
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_DOUBLE_EQ(mixerFX.section(kHi, 0)->_knobPosition, 1.0);
}

TEST_F(MixerFXTest, ShortRecordArraysAreFilledOnlyAsFarAsTheyGo)
{
    bind(1, kFilter, 0, "Invert");
    setKnob(kFilter, 1.0);
    // There is room for seven records but the mixer is told of six. The bound and active filter
    // effect belongs in record 6, the first one outside, so a missing bounds check would overwrite
    // the marker set below.
    std::array<RenderEffectAttributes, 7> records{};
    records[6].effectTag = 9;
    mixerFX.lockMixerFX();
    mixerFX.fillEffectAttributes(records.data(), 6, 0);
    mixerFX.unlockMixerFX();
    EXPECT_EQ(records[6].effectTag, 9);  // beyond the array it was given
}

TEST_F(MixerFXTest, LoadingAPresetReplacesOnlyTheBindings)
{
    // A knob at 0.2 is on the counter-clockwise side, so the binding loaded into hi mapping 0 is
    // drawn in the final check without moving the knob again.
    setKnob(kHi, 0.2);
    mixerFX.setEnableButton(1, false, 1);
    mixerFX.setFXSelectButton(4, true);
    PresetMixerFX preset;
    preset.mixerFXMappings()->_hi[0][0]._fxID = "Hue";
    mixerFX.lockMixerFX();
    mixerFX.loadPreset(&preset);
    mixerFX.unlockMixerFX();
    EXPECT_EQ(mixerFX.mappingIndex(0, kHi, 0)->_fxID, "Hue");
    EXPECT_DOUBLE_EQ(mixerFX.section(kHi, 0)->_knobPosition, 0.2);
    EXPECT_FALSE(mixerFX.isEnableButtonOn(1, 1));
    EXPECT_EQ(mixerFX.selectedFXMapping(), 4);
    EXPECT_EQ(frame()[0].effectTag, tagOf("Hue"));
}

TEST(PresetMixerFXTest, DefaultBindingsAreLeftOut)
{
    pugi::xml_document document;
    PresetMixerFX preset;
    EXPECT_EQ(textOf(preset.spitXML(document)), "<mixerfx>\n\t<displayname>Empty</displayname>\n</mixerfx>\n");

    // Differing only in a Start curve that Direct mode ignores: written, but only with curve 0,
    // so the Start curve comes back as the default.
    MixerFXMapping& mapping = preset.mixerFXMappings()->_mid[1][1];
    // Any difference from the defaults, even in a curve that isn't used at present, is enough for
    // the whole binding to be written.
    mapping._parameters[0]._graphs[1] = curveThrough({{0, 1}});
    pugi::xml_document written;
    const pugi::xml_node element = preset.spitXML(written);
    EXPECT_EQ(textOf(element.child("mixerfxmapping")),
              "<mixerfxmapping type=\"mid\" index=\"1\" subindex=\"1\">\n"
              "\t<displayname>FX</displayname>\n"
              "\t<unitname>None</unitname>\n"
              "\t<blendmode>Normal</blendmode>\n"
              "\t<mappinggraphdata id=\"mix\" beats=\"1\" type=\"default\">\n"
              "\t\t<mappinggraph index=\"0\">\n"
              "\t\t\t<mappingpoint x=\"0\" y=\"0\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
              "\t\t\t<mappingpoint x=\"1\" y=\"1\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
              "\t\t</mappinggraph>\n"
              "\t</mappinggraphdata>\n"
              "\t<mappinggraphdata id=\"parameter1\" beats=\"1\" type=\"default\">\n"
              "\t\t<mappinggraph index=\"0\">\n"
              "\t\t\t<mappingpoint x=\"0.5\" y=\"0.5\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
              "\t\t</mappinggraph>\n"
              "\t</mappinggraphdata>\n"
              "\t<mappinggraphdata id=\"parameter2\" beats=\"1\" type=\"default\">\n"
              "\t\t<mappinggraph index=\"0\">\n"
              "\t\t\t<mappingpoint x=\"0.5\" y=\"0.5\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
              "\t\t</mappinggraph>\n"
              "\t</mappinggraphdata>\n"
              "</mixerfxmapping>\n");
    PresetMixerFX back;
    back.eatXML(element);
    const MixerFXMapping defaults;
    EXPECT_TRUE(isEqualMixerFXMapping(&back.mixerFXMappings()->_mid[1][1], &defaults));
}

TEST(PresetMixerFXTest, WrittenTableReadsBackTheSame)
{
    PresetMixerFX preset;
    preset.setDisplayName("Club");
    MixerFXMappings& table = *preset.mixerFXMappings();
    table._filter[0][1]._title = "Wash";
    table._filter[0][1]._fxID = "Zoom Blur";
    table._filter[0][1]._blendModeID = "Overlay";
    MixerFXMappingGraphData& beats = table._filter[0][1]._parameters[1];
    // In Beats mode all three curves matter, so this generator checks that the Start and End
    // curves are stored as well, unlike in Direct mode.
    beats._type = MixerFXMappingGraphData::kBeats;
    beats._beatLength = 8;
    beats._graphs[1] = curveThrough({{0, 0.2f}, {0.5f, 1}, {1, 0.2f}});
    beats._graphs[2] = curveThrough({{0.25f, 0.75f}});
    // The highest FX index and sub-mapping check that writing and reading go right to the end of
    // that part of the table.
    table._fx[5][1]._fxID = "Scale";

    pugi::xml_document document;
    PresetMixerFX back;
    back.eatXML(preset.spitXML(document));
    EXPECT_EQ(back.displayName(), "Club");
    // Comparing every slot, not just the changed ones, also catches a binding that was read back
    // into the wrong place.
    for (int index = 0; index < kNumMixerFXMappings; ++index)
        EXPECT_TRUE(
            isEqualMixerFXMapping(mixerFXMappingAt(back.mixerFXMappings(), index), mixerFXMappingAt(&table, index)))
            << index;
}

TEST(PresetMixerFXTest, BindingsOutsideTheTableAreSkipped)
{
    pugi::xml_document document;
    // The first six bindings each break one rule: an index too high for fx or hi, a sub-index too
    // high, a negative index, an unknown type and no type. Curve indexes are treated differently:
    // they are moved to the nearest valid curve, so 5 becomes 2 and -1 becomes 0.
    const pugi::xml_node element = parse(document, R"(<mixerfx>
        <mixerfxmapping type="fx" index="6"><unitname>Hue</unitname></mixerfxmapping>
        <mixerfxmapping type="hi" index="2"><unitname>Hue</unitname></mixerfxmapping>
        <mixerfxmapping type="hi" index="0" subindex="2"><unitname>Hue</unitname></mixerfxmapping>
        <mixerfxmapping type="hi" index="-1"><unitname>Hue</unitname></mixerfxmapping>
        <mixerfxmapping type="treble" index="0"><unitname>Hue</unitname></mixerfxmapping>
        <mixerfxmapping index="0"><unitname>Hue</unitname></mixerfxmapping>
        <mixerfxmapping type="lo" index="1"><unitname>Edges</unitname>
          <mappinggraphdata id="parameter1" type="beat" beats="2">
            <mappinggraph index="5"><mappingpoint x="0" y="0.9"/></mappinggraph>
            <mappinggraph index="-1"><mappingpoint x="0" y="0.1"/></mappinggraph>
          </mappinggraphdata>
          <mappinggraphdata id="other" type="beat"/>
          <mappinggraphdata type="beat"/>
        </mixerfxmapping>
        <mixerfxmapping type="fx" index="5" subindex="1"><unitname>LED</unitname>
          <mappinggraphdata id="mix" type="sometimes" beats="3"/>
        </mixerfxmapping>
      </mixerfx>)");
    PresetMixerFX preset;
    preset.eatXML(element);
    const MixerFXMappings& table = *preset.mixerFXMappings();
    int changed = 0;
    const MixerFXMapping defaults;
    for (int index = 0; index < kNumMixerFXMappings; ++index)
        changed += !isEqualMixerFXMapping(mixerFXMappingAt(&table, index), &defaults);
    // Only the lo and the last fx binding may differ from the defaults. Counting over the whole
    // table shows that no rejected binding ended up in another slot.
    EXPECT_EQ(changed, 2);
    const MixerFXMapping& lo = table._lo[1][0];  // no subindex: sub-mapping 0
    EXPECT_EQ(lo._fxID, "Edges");
    EXPECT_EQ(lo._parameters[0]._type, MixerFXMappingGraphData::kBeats);
    EXPECT_EQ(lo._parameters[0]._beatLength, 2u);
    EXPECT_FLOAT_EQ(lo._parameters[0]._graphs[2]._mappingPoints[0]._point.y, 0.9f);  // index 5: curve 2
    EXPECT_FLOAT_EQ(lo._parameters[0]._graphs[0]._mappingPoints[0]._point.y, 0.1f);  // index -1: curve 0
    // The two generators with an unknown or missing id ask for beats, and must not be taken for
    // the mix.
    EXPECT_EQ(lo._mix._type, MixerFXMappingGraphData::kDirect);
    const MixerFXMapping& led = table._fx[5][1];
    EXPECT_EQ(led._mix._type, MixerFXMappingGraphData::kDirect);  // unknown type text: kept
    // The beat count is read on its own, so it is taken over even though the type text beside it
    // wasn't understood.
    EXPECT_EQ(led._mix._beatLength, 3u);
}

class MixerFXSettingsTest : public MixerFXTest {
protected:
    // Takes the mixer's lock around loading and hands on the result. The reason text is optional.
    bool load(const std::string& path, std::string* why = nullptr)
    {
        mixerFX.lockMixerFX();
        const bool loaded = mixerFX.loadSettings(path, why);
        mixerFX.unlockMixerFX();
        return loaded;
    }
    const std::string path = test::fileInHome("MixerFXSettings.xml");
};

TEST_F(MixerFXSettingsTest, SettingsFileRoundTrips)
{
    bind(1, kFilter, 0, "Invert");
    // One button is switched off on each deck, mid counter-clockwise on deck B and FX on deck A,
    // so a file that mixed up the decks would be noticed.
    mixerFX.setEnableButton(2, false, 1);
    mixerFX.setEnableButton(8, false, 0);
    mixerFX.setFXSelectButton(3, true);
    setKnob(kFilter, 1.0);  // knob positions are not stored
    mixerFX.lockMixerFX();
    ASSERT_TRUE(mixerFX.saveSettings(path));
    mixerFX.unlockMixerFX();
    const std::string text = test::readFile(path);
    // rfind with position 0 can only match at the very start, so this compares the beginning of
    // the file without fixing the rest of it.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mixerfxsettings>\n\t<channel index=\"0\">\n"
                         "\t\t<section id=\"hi\">\n\t\t\t<enableccw>1</enableccw>\n\t\t\t<enablecw>1</enablecw>\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\t<selectedfx>3</selectedfx>\n\t<mixerfx>\n"), std::string::npos) << text;

    // A second mixer holds nothing but defaults, so whatever it shows after loading must have come
    // from the file. Its filter knob stays at the middle position, 0.5.
    MixerFX loaded;
    loaded.lockMixerFX();
    EXPECT_TRUE(loaded.loadSettings(path));
    loaded.unlockMixerFX();
    EXPECT_EQ(loaded.mappingIndex(1, kFilter, 0)->_fxID, "Invert");
    EXPECT_FALSE(loaded.isEnableButtonOn(2, 1));
    EXPECT_TRUE(loaded.isEnableButtonOn(2, 0));
    EXPECT_FALSE(loaded.isEnableButtonOn(8, 0));
    EXPECT_EQ(loaded.selectedFXMapping(), 3);
    EXPECT_DOUBLE_EQ(loaded.section(kFilter, 0)->_knobPosition, 0.5);
}

TEST_F(MixerFXSettingsTest, SettingsWithoutATableAnswerNoAfterApplyingTheRest)
{
    test::writeFile(path, R"(<mixerfxsettings>
        <channel index="1"><section id="mid"><enablecw>0</enablecw></section>
          <section id="lo"/><section id="bass"><enableccw>0</enableccw></section></channel>
        <channel index="2"><section id="hi"><enableccw>0</enableccw></section></channel>
        <channel><section id="hi"><enableccw>0</enableccw></section></channel>
        <selectedfx>3</selectedfx>
      </mixerfxsettings>)");
    // This is lo counter-clockwise on deck B. The file's empty lo section has to switch it on
    // again, so it must be off beforehand for the check to mean anything.
    mixerFX.setEnableButton(4, false, 1);
    std::string why = "stale";
    // False only says that no table of bindings was found. The enables and the selection have been
    // applied by then, so a caller must not read it as "nothing changed".
    EXPECT_FALSE(load(path, &why));
    EXPECT_TRUE(why.empty());  // readable, just without bindings
    EXPECT_EQ(mixerFX.selectedFXMapping(), 3);
    EXPECT_TRUE(mixerFX.isEnableButtonOn(2, 1));
    EXPECT_FALSE(mixerFX.isEnableButtonOn(3, 1));
    EXPECT_TRUE(mixerFX.isEnableButtonOn(4, 1));  // a section without flags enables both sides
    // Deck A isn't named in the file. A channel without an index or with index 2 must not be
    // applied to it, so all nine buttons have to stay on.
    for (int number = 0; number <= 8; ++number)
        EXPECT_TRUE(mixerFX.isEnableButtonOn(number, 0)) << number;
}

TEST_F(MixerFXSettingsTest, DamagedAndForeignFilesSayWhy)
{
    bind(0, kHi, 0, "Hue");
    std::string why;
    // The three contents are XML that breaks off, well-formed XML with another root element, and
    // bytes that aren't XML. Each must give a reason and leave the existing binding in place.
    for (const char* content : {"<mixerfxsettings><mixerfx>", "<fxsequencer/>", "\xff\xfe garbage"}) {
        test::writeFile(path, content);
        EXPECT_FALSE(load(path, &why)) << content;
        EXPECT_FALSE(why.empty()) << content;
        EXPECT_EQ(mixerFX.mappingIndex(0, kHi, 0)->_fxID, "Hue") << content;
    }
    // A missing file is an ordinary case and gives no reason. The text still holds the last
    // message from the loop, so this also shows that loading clears it.
    EXPECT_FALSE(load(test::fileInHome("missing.xml"), &why));
    EXPECT_TRUE(why.empty());
}

TEST_F(MixerFXSettingsTest, ShippedDefaultPresetBindsRegisteredEffects)
{
    const std::string resource = std::string(PRASKET_SOURCE_DIR) + "/resources/Default.PresetMixerFX";
    std::string why;
    ASSERT_TRUE(load(resource, &why)) << why;
    int bound = 0;
    for (int index = 0; index < kNumMixerFXMappings; ++index) {
        const MixerFXMapping& mapping = *mixerFXMappingAt(mixerFX.mixerFXMappings(), index);
        // Unbound slots have no effect to look up, so only the bound ones are checked and counted.
        if (mapping._fxID == "None") continue;
        ++bound;
        EXPECT_NE(tagOf(mapping._fxID.c_str()), 0) << mapping._fxID;
        // Turning the name into a mode and back must give the same text, which catches a misspelt
        // blend mode in the preset.
        EXPECT_STREQ(stringForBlendMode(blendModeForString(mapping._blendModeID)), mapping._blendModeID.c_str());
    }
    // Without a minimum, a preset that binds nothing would pass, because the loop would have
    // skipped every slot.
    EXPECT_GE(bound, 8);
    EXPECT_EQ(mixerFX.selectedFXMapping(), -1);  // a preset holds no selection
}

}  // namespace
}  // namespace prasket
