// The FX sequencer: positions of the three timing types, the trigger and finish states, the
// frame fill of the eight row records, its presets and its settings file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "FXAutomationTestSupport.h"
#include "effects/BlendModeNames.h"
#include "fxauto/FXSequencer.h"
#include "fxauto/PresetFXSequence.h"

namespace prasket {
namespace {

using test::curveThrough;
using test::parse;
using test::textOf;

using Records = std::array<RenderEffectAttributes, 8>;

// Drives one FXSequencer through its frame cycle and reads the result back from eight effect
// records and the overall mix. The base fixture registers the built-in effect titles first,
// because a row names its effect by title and the fill turns that title into a tag. Tests edit the
// live sequence and rows in place, then call frame(), which updates the position from beat and
// time before filling. Position, trigger state and mix stay in the sequencer between frames, so
// the order of frames and triggers within a test matters.
class FXSequencerTest : public test::WithEffectTitles {
protected:
    FXSequenceData& sequence() { return *sequencer.fxSequenceData(); }
    // The index must be below 8: mappingEffectData returns null for 8, and this helper
    // dereferences without checking.
    MappingEffectData& row(unsigned index) { return *sequencer.mappingEffectData(index); }

    // Row `index` draws Invert in "Screen" with its mix and value 1 following the phase.
    void bindRow(unsigned index, uint32_t groupLength = 1)
    {
        MappingEffectData& binding = row(index);
        binding._fxID = "Invert";
        binding._blendModeID = "Screen";
        binding._beatLength = groupLength;
        // The mix curve is flat at 1, so a bound row draws at full strength. The curve for value 1
        // is the identity, so value1 in a record equals the phase within the step group. The
        // second parameter keeps its default curve, which yields 0.5.
        binding._mixGraph = curveThrough({{0, 1}, {1, 1}});
        binding._parameterGraphs[0] = curveThrough({{0, 0}, {1, 1}});
    }

    // One frame as the frame loop runs it: the update, then the fill into fresh records.
    Records frame(double beat, double time = 0.0)
    {
        // The lock spans both calls, so the fill sees the position that this update computed. A
        // test that needs something to happen between the two steps, or records with known
        // contents beforehand, has to spell the sequence out instead of calling frame().
        sequencer.lockSequencer();
        sequencer.updateWithBeat(beat, time);
        Records records;
        sequencer.fillEffectAttributes(records.data(), &mix);
        sequencer.unlockSequencer();
        return records;
    }

    FXSequencer sequencer;
    // Starts at a value no test expects, so a check on the mix after the first fill shows that the
    // fill really wrote it.
    float mix = -1.0f;
};

// All cases share one sequencer and none calls trigger(), so the one-shot cases show the state
// before a first trigger. The synced one-shot then counts from beat 0, while the free-running one
// is already over.
TEST_F(FXSequencerTest, PositionFollowsTheTimingType)
{
    struct Case {
        const char* name;
        int32_t type, beats;
        double rate, beat;
        int index;
        float position;
    };
    // A loop's position is beat times rate, wrapped into the length. At rate 2, beat 5.25 gives
    // 10.5, which wraps in 4 steps to 2.5, so step 2. Beat -1.5 wraps up to 2.5 rather than giving
    // a negative step. A synced one-shot doesn't wrap: beat 4.0 in 4 steps is already past the
    // end.
    const Case cases[] = {
        {"loop", kFXSequenceLoopSynced, 4, 1.0, 5.25, 1, 1.25f},
        {"loop at rate 2 wraps", kFXSequenceLoopSynced, 4, 2.0, 5.25, 2, 2.5f},
        {"loop at rate 0.25: a step lasts four beats", kFXSequenceLoopSynced, 16, 0.25, 9.0, 2, 2.25f},
        {"loop before beat 0 wraps forward", kFXSequenceLoopSynced, 4, 1.0, -1.5, 2, 2.5f},
        {"unknown types loop", 7, 4, 1.0, 5.25, 1, 1.25f},
        {"loop without steps plays nothing", kFXSequenceLoopSynced, 0, 1.0, 5.25, -1, 0.0f},
        {"loop with a negative length plays nothing", kFXSequenceLoopSynced, -4, 1.0, 5.25, -1, 0.0f},
        {"one-shot synced from beat 0 before any trigger", kFXSequenceOneShotSynced, 4, 1.0, 2.5, 2, 2.5f},
        {"one-shot synced past its end", kFXSequenceOneShotSynced, 4, 1.0, 4.0, -1, 0.0f},
        {"one-shot before any trigger is over", kFXSequenceOneShot, 4, 1.0, 0.0, -1, 0.0f},
    };
    for (const Case& c : cases) {
        sequence()._type = c.type;
        sequence()._beats = c.beats;
        sequence()._beatMultiplier = c.rate;
        sequencer.updateWithBeat(c.beat, 100.0);
        float position = -7.0f;
        EXPECT_EQ(sequencer.beatIndex(&position), c.index) << c.name;
        // With nothing playing the index is -1 and the position is not checked, so the 0.0f in
        // those cases is a filler.
        if (c.index >= 0) {
            EXPECT_FLOAT_EQ(position, c.position) << c.name;
        }
    }
}

TEST_F(FXSequencerTest, DefaultSequenceClearsEveryRecordAndWritesTheMix)
{
    Records records;
    // Every record starts dirty, so the zeros checked below must come from the fill and not from
    // initialisation. The last member in this list is the effect tag.
    for (auto& record : records)
        record = {3, 0.7f, 0.1f, 0.2f, 9};
    sequencer.lockSequencer();
    sequencer.updateWithBeat(1.0, 0.0);
    sequencer.fillEffectAttributes(records.data(), &mix);
    sequencer.unlockSequencer();
    EXPECT_FLOAT_EQ(mix, 1.0f);
    for (const auto& record : records) {
        EXPECT_EQ(record.effectTag, 0);
        EXPECT_EQ(record.mix, 0.0f);
        EXPECT_EQ(record.blendMode, 0);
        EXPECT_EQ(record.value1, 0.0f);
    }
}

// A group takes its on/off state from its first step and runs its curves once over the whole
// group. Rows 0 and 1 are opposites: row 0 has just the first step set and plays throughout the
// group, row 1 has all but the first set and stays silent.
TEST_F(FXSequencerTest, StepGroupsDecideByTheirFirstStepAndReadCurvesAtTheirPhase)
{
    sequence()._beats = 16;
    bindRow(0, 4);
    setFXSequenceStep(&sequence(), 0, 0, true);  // group 0..3 on
    bindRow(1, 4);
    for (int column = 1; column < 4; ++column)  // group 0..3 off: only its first step counts
        setFXSequenceStep(&sequence(), 1, column, true);
    bindRow(2, 3);
    setFXSequenceStep(&sequence(), 2, 15, true);  // groups of 3: the last one is column 15 alone

    // Beat 1.5 lies in the group of steps 0 to 3, so the phase is 1.5 / 4 = 0.375, and the
    // identity curve passes that to value1.
    Records records = frame(1.5);
    EXPECT_EQ(records[0].effectTag, tagOf("Invert"));
    EXPECT_EQ(records[0].blendMode, blendModeForString("Screen"));
    EXPECT_NE(records[0].blendMode, 0);
    EXPECT_FLOAT_EQ(records[0].mix, 1.0f);
    EXPECT_NEAR(records[0].value1, 0.375f, 1e-4f);
    EXPECT_NEAR(records[0].value2, 0.5f, 1e-6f);
    EXPECT_EQ(records[1].effectTag, 0);

    records = frame(4.0);  // the next group: its first step is off
    EXPECT_EQ(records[0].effectTag, 0);

    records = frame(15.5);
    EXPECT_EQ(records[2].effectTag, tagOf("Invert"));
    // Sixteen steps in groups of 3 leave column 15 as a group of one. Its phase is still measured
    // over 3 steps: 15.5 / 3 is 5.1667, so group 5 at phase 0.1667, not 0.5.
    EXPECT_NEAR(records[2].value1, 15.5f / 3.0f - 5.0f, 1e-4f);
}

// Five rows have step 1 on, and all but row 0 are then changed in one respect each. Row 0 is the
// control that shows the frame itself draws.
TEST_F(FXSequencerTest, RowsDrawOnlyWhatTheyCan)
{
    for (unsigned index = 0; index < 5; ++index) {
        bindRow(index);
        setFXSequenceStep(&sequence(), int(index), 1, true);
    }
    sequence()._sequenceEnabled[1] = false;                   // switched off
    row(2)._fxID = "No Such Effect";                          // not registered: tag 0
    row(3)._blendModeID = "screen";                           // names are exact: Normal
    // Two points at the same x make a jump from 0 to 1 at the middle of the step. Beat 1.25 is at
    // phase 0.25, before the jump, so the mix is 0. Without the early stop at mix 0, value1 would
    // be 0.25 and value2 0.5.
    row(4)._mixGraph = curveThrough({{0.5f, 0}, {0.5f, 1}});  // 0 in the first half of the step
    Records records = frame(1.25);
    EXPECT_EQ(records[0].effectTag, tagOf("Invert"));
    EXPECT_EQ(records[1].effectTag, 0);
    EXPECT_EQ(records[2].effectTag, 0);
    EXPECT_EQ(records[3].blendMode, 0);
    EXPECT_EQ(records[3].effectTag, tagOf("Invert"));
    // Tag and blend mode set, nothing drawn: the mix and both values stay 0.
    EXPECT_EQ(records[4].effectTag, tagOf("Invert"));
    EXPECT_EQ(records[4].mix, 0.0f);
    EXPECT_EQ(records[4].value1, 0.0f);
    EXPECT_EQ(records[4].value2, 0.0f);

    sequencer.lockSequencer();
    // A sequencer mix of 0 silences the whole bank: even row 0, which drew in the frame before,
    // gets tag 0, and the zero is handed out as the mix.
    sequencer.setSequencerMix(0.0);
    sequencer.unlockSequencer();
    records = frame(1.25);
    EXPECT_EQ(mix, 0.0f);
    for (const auto& record : records)
        EXPECT_EQ(record.effectTag, 0);
}

// For a length of 0 or 17 the fill still writes the mix but skips the records, unlike a valid
// length, where rows that are off are cleared. The caller therefore keeps whatever the records
// held before.
TEST_F(FXSequencerTest, LengthsOutsideSixteenStepsLeaveTheRecordsAlone)
{
    bindRow(0);
    setFXSequenceStep(&sequence(), 0, 0, true);
    for (int32_t beats : {0, 17}) {
        sequence()._beats = beats;
        Records records;
        // Tag 7 is a marker: finding it again after the fill proves that the record was neither
        // cleared nor drawn over.
        records[0] = {2, 0.5f, 0.5f, 0.5f, 7};
        sequencer.lockSequencer();
        sequencer.updateWithBeat(0.0, 0.0);
        sequencer.fillEffectAttributes(records.data(), &mix);
        sequencer.unlockSequencer();
        EXPECT_EQ(records[0].effectTag, 7) << beats;
        EXPECT_FLOAT_EQ(mix, 1.0f);
        // The position has no limit of sixteen of its own. With 17 beats the index is 0 as usual,
        // and it is the fill that declines; with 0 beats there is no step at all.
        EXPECT_EQ(sequencer.beatIndex(), beats == 0 ? -1 : 0) << beats;
    }
}

// Scripted beats through a whole run: what row 0 (every step on) shows in each frame.
TEST_F(FXSequencerTest, OneShotSyncedRunsFromTheTriggerBeatToItsEnd)
{
    sequence()._type = kFXSequenceOneShotSynced;
    bindRow(0);
    // All sixteen steps are on although the default length is 4, so the end of the run comes from
    // the length and not from a step that is off.
    for (int column = 0; column < 16; ++column)
        setFXSequenceStep(&sequence(), 0, column, true);
    // A frame before the trigger puts the sequencer at beat 7.5, past the end of its 4 steps. The
    // trigger must override that at once, before another update.
    frame(7.5);
    sequencer.trigger();
    EXPECT_EQ(sequencer.beatIndex(), 0);  // armed: step 0
    struct Step {
        double beat;
        int index;
        bool drawn;
        float value1;
    };
    // The first frame after the trigger fixes the start at the nearest whole beat, here 8 for 7.6.
    // Later positions are beat minus start: 10.5 gives 2.5, so step 2 at phase 0.5, and 12.0 gives
    // 4.0, which is the end. Going back to 9.0 would be position 1 if the run had not been marked
    // finished.
    const Step run[] = {
        {7.6, 0, true, 0.0f},                              // latches the start at beat 8; before it the position is 0
        {7.9, 0, true, 0.0f},                              //
        {8.25, 0, true, 0.25f},                            //
        {10.5, 2, true, 0.5f},                             //
        {11.99, 3, true, 0.99f}, {12.0, -1, false, 0.0f},  // the end: finished
        {9.0, -1, false, 0.0f},                            // stays finished until the next trigger
    };
    for (const Step& step : run) {
        const Records records = frame(step.beat);
        EXPECT_EQ(sequencer.beatIndex(), step.index) << step.beat;
        EXPECT_EQ(records[0].effectTag != 0, step.drawn) << step.beat;
        EXPECT_NEAR(records[0].value1, step.value1, 1e-3f) << step.beat;
    }
    EXPECT_TRUE(sequencer.isTriggerFinished());
    sequencer.trigger();
    // Here the nearest beat lies behind the frame, so the run starts slightly late. Beat 21.5 is
    // then position 1.5 and step 1; rounding up to 21 would have given step 0.
    frame(20.4);  // latches 20
    EXPECT_FALSE(sequencer.isTriggerFinished());
    EXPECT_EQ(frame(21.5)[0].effectTag, tagOf("Invert"));
    EXPECT_EQ(sequencer.beatIndex(), 1);
}

// The free one-shot is timed by seconds and its own BPM. At 120 BPM a second holds two beats, so
// the four default steps last 2 seconds: 1.99 s is position 3.98 and still step 3, and 2.0 s is
// the end.
TEST_F(FXSequencerTest, OneShotRunsAtItsOwnTempo)
{
    sequence()._type = kFXSequenceOneShot;
    sequence()._oneShotBPM = 120.0;
    bindRow(0);
    for (int column = 0; column < 4; ++column)
        setFXSequenceStep(&sequence(), 0, column, true);
    sequencer.trigger();
    // The first frame after the trigger supplies the start time, so a clock that is not near zero
    // shows that elapsed time counts and not the absolute time.
    const double start = 50.0;
    struct Step {
        double seconds;
        int index;
    };
    for (const Step& step : {Step{0.0, 0}, Step{0.5, 1}, Step{1.0, 2}, Step{1.5, 3}, Step{1.99, 3}, Step{2.0, -1}}) {
        const Records records = frame(123.0, start + step.seconds);  // the deck beat plays no part
        EXPECT_EQ(sequencer.beatIndex(), step.index) << step.seconds;
        EXPECT_EQ(records[0].effectTag != 0, step.index >= 0) << step.seconds;
    }
    // Time running backwards ends the run.
    sequencer.trigger();
    // This frame sets the start at 10 s, so the next one is at minus one second. The synced type
    // holds position 0 before its start, but here a negative elapsed time finishes the run.
    frame(0.0, 10.0);
    frame(0.0, 9.0);
    EXPECT_EQ(sequencer.beatIndex(), -1);
    EXPECT_TRUE(sequencer.isTriggerFinished());
}

// A trigger can arrive after the update has already placed the loop at step 2. The fill must then
// use step 0 at phase 0, not the older position. Step 0 is the sole step on, so a drawn record
// proves which one was used.
TEST_F(FXSequencerTest, TriggerArmedBetweenUpdateAndFillPlaysStepZero)
{
    bindRow(0);
    setFXSequenceStep(&sequence(), 0, 0, true);
    Records records;
    sequencer.lockSequencer();
    sequencer.updateWithBeat(2.5, 0.0);  // a loop at step 2
    sequencer.trigger();
    sequencer.fillEffectAttributes(records.data(), &mix);
    sequencer.unlockSequencer();
    EXPECT_EQ(records[0].effectTag, tagOf("Invert"));
    EXPECT_NEAR(records[0].value1, 0.0f, 1e-6f);
    frame(2.5);
    EXPECT_EQ(sequencer.beatIndex(), 2);  // a loop is only held for one frame
}

TEST_F(FXSequencerTest, LoadingAPresetReplacesTheSequenceAndMayTrigger)
{
    struct Panel : FXSequencerPanel {
        void setFXSequencer(FXSequencer* model, LockPlus* lock) override
        {
            sequencer = model;
            sequencerLock = lock;
        }
        void reload() override { ++reloads; }
        FXSequencer* sequencer = nullptr;
        LockPlus* sequencerLock = nullptr;
        int reloads = 0;
    } panel;
    // Attaching a panel hands it both the model and the lock that guards it.
    sequencer.setFXSequencerView(&panel);
    EXPECT_EQ(panel.sequencer, &sequencer);
    EXPECT_EQ(panel.sequencerLock, &sequencer.sequencerLock());

    PresetFXSequence preset;
    preset.fxSequenceData()->_type = kFXSequenceOneShotSynced;
    preset.fxSequenceData()->_triggerOnLoad = true;
    preset.fxMappingsData(3)->_fxID = "Hue";
    EXPECT_EQ(preset.fxMappingsData(8), nullptr);
    EXPECT_EQ(sequencer.mappingEffectData(8), nullptr);
    sequencer.lockSequencer();
    // The mix belongs to the sequencer and not to the preset, so it is set to an unusual value
    // first and must survive the load.
    sequencer.setSequencerMix(0.4);
    sequencer.loadPreset(&preset);
    EXPECT_DOUBLE_EQ(sequencer.sequencerMix(), 0.4);
    sequencer.unlockSequencer();
    EXPECT_EQ(panel.reloads, 1);
    EXPECT_EQ(row(3)._fxID, "Hue");
    EXPECT_TRUE(sequencer.isTriggerArmed());
    // Loading armed the trigger through the preset's flag, so the run starts here at the nearest
    // beat, 6. Beat 8.5 is then position 2.5, step 2.
    frame(6.2);
    EXPECT_EQ(sequencer.beatIndex(), 0);
    frame(8.5);
    EXPECT_EQ(sequencer.beatIndex(), 2);

    // The panel is a local and is destroyed before the fixture's sequencer, so it is detached
    // first to leave no pointer to it behind. Detaching tells the panel by passing a null model.
    sequencer.setFXSequencerView(nullptr);
    EXPECT_EQ(panel.sequencer, nullptr);
}

// The preset element of a new preset, as files hold it.
std::string defaultPresetText()
{
    // All eight rows and mappings of a new preset are alike, so they are built in loops. Each
    // curve holds one point, which makes it constant: 1 for the mix and 0.5 for both parameters.
    // Changing a default in the preset, or the order in which elements are written, requires the
    // same change here.
    std::string rows, mappings;
    for (int i = 0; i < 8; ++i)
        rows += "\t\t<row mix=\"1\">0000000000000000</row>\n";
    for (int i = 0; i < 8; ++i)
        mappings +=
            "\t\t<fxmapping>\n"
            "\t\t\t<displayname>FX</displayname>\n"
            "\t\t\t<unitname>None</unitname>\n"
            "\t\t\t<blendmode>Normal</blendmode>\n"
            "\t\t\t<beats>1</beats>\n"
            "\t\t\t<mappinggraphdata dataid=\"mix\">\n"
            "\t\t\t\t<mappingpoint x=\"0.5\" y=\"1\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
            "\t\t\t</mappinggraphdata>\n"
            "\t\t\t<mappinggraphdata dataid=\"p0\">\n"
            "\t\t\t\t<mappingpoint x=\"0.5\" y=\"0.5\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
            "\t\t\t</mappinggraphdata>\n"
            "\t\t\t<mappinggraphdata dataid=\"p1\">\n"
            "\t\t\t\t<mappingpoint x=\"0.5\" y=\"0.5\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
            "\t\t\t</mappinggraphdata>\n"
            "\t\t</fxmapping>\n";
    return "<fxsequence>\n"
           "\t<displayname>Empty</displayname>\n"
           "\t<sequence beats=\"4\" beatmultiplier=\"1\" type=\"LoopSynced\" triggeronload=\"0\" bpm=\"120\">\n" +
           rows + "\t</sequence>\n\t<fxmappingarray>\n" + mappings + "\t</fxmappingarray>\n</fxsequence>\n";
}

TEST(PresetFXSequenceTest, DefaultPresetIsWrittenAsFilesHoldIt)
{
    pugi::xml_document document;
    const PresetFXSequence preset;
    EXPECT_EQ(textOf(preset.spitXML(document)), defaultPresetText());
}

TEST(PresetFXSequenceTest, WrittenPresetReadsBackTheSame)
{
    PresetFXSequence preset;
    // The ampersand and angle brackets have to be escaped in the file and restored on reading.
    preset.setDisplayName("Build & drop <4>");
    FXSequenceData& sequence = *preset.fxSequenceData();
    sequence._beats = 16;
    // The rate 0.25 and the tempo 126.5 have exact binary values, so the comparisons after reading
    // can demand equality.
    sequence._beatMultiplier = 0.25;
    sequence._type = kFXSequenceOneShot;
    sequence._triggerOnLoad = true;
    sequence._oneShotBPM = 126.5;
    sequence._sequenceEnabled[6] = false;
    // Row 7, column 15 is the last cell of the grid, where a row or column dropped at the edge
    // would show.
    setFXSequenceStep(&sequence, 7, 15, true);
    setFXSequenceStep(&sequence, 0, 3, true);
    MappingEffectData& row = *preset.fxMappingsData(5);
    row._title = "Strobe kick";
    row._fxID = "Strobe";
    row._blendModeID = "Difference";
    row._beatLength = 8;
    row._mixGraph = curveThrough({{0, 0}, {0.3f, 1}, {1, 0.2f}});
    row._mixGraph._mappingPoints[1]._inVector = {-0.1f, 0.05f};
    row._parameterGraphs[1] = curveThrough({{0.1f, 0.9f}});

    pugi::xml_document document;
    PresetFXSequence back;
    // The nodes belong to the document, which stays alive while the second preset reads them.
    back.eatXML(preset.spitXML(document));
    EXPECT_EQ(back.displayName(), "Build & drop <4>");
    const FXSequenceData& read = *back.fxSequenceData();
    EXPECT_EQ(read._beats, 16);
    EXPECT_EQ(read._beatMultiplier, 0.25);
    EXPECT_EQ(read._type, kFXSequenceOneShot);
    EXPECT_TRUE(read._triggerOnLoad);
    EXPECT_EQ(read._oneShotBPM, 126.5);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(read._sequenceEnabled[r], sequence._sequenceEnabled[r]) << r;
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(fxSequenceStep(&read, r, c), fxSequenceStep(&sequence, r, c)) << r << "," << c;
    }
    const MappingEffectData& readRow = *back.fxMappingsData(5);
    EXPECT_EQ(readRow._title, "Strobe kick");
    EXPECT_EQ(readRow._fxID, "Strobe");
    EXPECT_EQ(readRow._blendModeID, "Difference");
    EXPECT_EQ(readRow._beatLength, 8u);
    EXPECT_TRUE(isEqualMappingGraphData(&readRow._mixGraph, &row._mixGraph));
    EXPECT_TRUE(isEqualMappingGraphData(&readRow._parameterGraphs[0], &row._parameterGraphs[0]));
    EXPECT_TRUE(isEqualMappingGraphData(&readRow._parameterGraphs[1], &row._parameterGraphs[1]));
}

TEST(PresetFXSequenceTest, SequencesAreReadLeniently)
{
    // Each case reads a "sequence" element over a sequence whose rows 0..3 have steps 4..5 on.
    struct Case {
        const char* name;
        const char* xml;
        std::vector<std::pair<int, int>> onSteps;  // beyond the prepared ones
        std::vector<std::pair<int, int>> offSteps;
        std::array<bool, 8> enabled;
        int32_t beats, type;
    };
    // A case that doesn't touch the row switches expects them at their default, on.
    const std::array<bool, 8> allOn{true, true, true, true, true, true, true, true};
    // Row text is applied from step 0 on: "1" sets a step, "0" or "x" clears it, and steps beyond
    // the text stay as they were. In the column form the nth number stands for column n and its
    // value names a row, so 2, -1, 7, 9 sets row 2 in column 0 and row 7 in column 2, while -1 and
    // 9 match no row.
    const Case cases[] = {
        {"short row text keeps the later steps",
         "<sequence><row>1111</row></sequence>",
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}},
         {},
         allOn,
         4,
         0},
        {"x and 0 are both off; text past 16 ignored",
         "<sequence><row>x000010000000001111</row></sequence>",
         {{0, 5}, {0, 15}},
         {{0, 0}, {0, 4}},
         allOn,
         4,
         0},
        {"mix 0.5 is off, 0.6 on, none keeps the switch",
         "<sequence><row mix=\"0.5\"/><row mix=\"0.6\"/><row/></sequence>",
         {},
         {},
         {false, true, true, true, true, true, true, true},
         4,
         0},
        {"nine rows read eight",
         "<sequence><row/><row/><row/><row/><row/><row/><row/><row/><row>1</row></sequence>",
         {},
         {},
         allOn,
         4,
         0},
        {"older column form sets steps on only",
         "<sequence><number>2</number><number>-1</number><number>7</number><number>9</number></sequence>",
         {{2, 0}, {7, 2}},
         {},
         allOn,
         4,
         0},
        {"attributes as numbers and exact names",
         "<sequence beats=\"8x\" type=\"oneshot\" bpm=\"abc\"/>",
         {},
         {},
         allOn,
         8,
         0},
        {"one-shot synced", "<sequence type=\"OneShotSynced\" beats=\"0\"/>", {}, {}, allOn, 0, 1},
        {"another element name is not read", "<sequences beats=\"2\"><row>1111</row></sequences>", {}, {}, allOn, 4, 0},
    };
    for (const Case& c : cases) {
        FXSequenceData sequence;
        for (int r = 0; r < 4; ++r) {
            setFXSequenceStep(&sequence, r, 4, true);
            setFXSequenceStep(&sequence, r, 5, true);
        }
        pugi::xml_document document;
        PresetFXSequence::eatSequenceXML(parse(document, c.xml), &sequence);
        for (auto [r, col] : c.onSteps)
            EXPECT_TRUE(fxSequenceStep(&sequence, r, col)) << c.name << " " << r << "," << col;
        for (auto [r, col] : c.offSteps)
            EXPECT_FALSE(fxSequenceStep(&sequence, r, col)) << c.name << " " << r << "," << col;
        // The lists name just the steps a case cares about. Counting the whole grid as well
        // catches any step that was changed without being listed.
        int onCount = 0;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 16; ++col)
                onCount += fxSequenceStep(&sequence, r, col);
        int expected = 8;  // the prepared steps
        // A listed step adds to the total unless it was prepared as on, and a cleared one lowers
        // it only if it was. For the text starting with "x", step 5 was already on, step 15 is new
        // and step 4 is lost: 8 + 1 - 1 = 8.
        for (auto [r, col] : c.onSteps)
            expected += !(r < 4 && (col == 4 || col == 5));
        for (auto [r, col] : c.offSteps)
            expected -= r < 4 && (col == 4 || col == 5);
        EXPECT_EQ(onCount, expected) << c.name;
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(sequence._sequenceEnabled[r], c.enabled[size_t(r)]) << c.name << " row " << r;
        EXPECT_EQ(sequence._beats, c.beats) << c.name;
        EXPECT_EQ(sequence._type, c.type) << c.name;
        // One case has the text "abc" as its bpm, which reads as 0. The others have no bpm
        // attribute and keep the default of 120.
        EXPECT_EQ(sequence._oneShotBPM, std::string(c.xml).find("abc") != std::string::npos ? 0.0 : 120.0) << c.name;
    }
}

TEST(PresetFXSequenceTest, RowBindingsAreReadLeniently)
{
    pugi::xml_document document;
    const pugi::xml_node element = parse(document,
                                         "<fxsequence>"
                                         "<fxmappingarray>"
                                         "<fxmapping><beats>0</beats><unitname>Hue</unitname>"
                                         "<mappinggraphdata dataid=\"mix\"/></fxmapping>"
                                         "<fxmapping><beats>8</beats>"
                                         "<mappinggraphdata dataid=\"p9\"><mappingpoint x=\"1\"/>"
                                         "</mappinggraphdata></fxmapping>"
                                         "</fxmappingarray></fxsequence>");
    PresetFXSequence preset;
    // Differs from the default length of 4, so the check can tell a kept value from one that was
    // reset.
    preset.fxSequenceData()->_beats = 2;
    preset.eatXML(element);
    EXPECT_EQ(preset.fxSequenceData()->_beats, 2);  // no "sequence": kept
    EXPECT_EQ(preset.displayName(), "Empty");
    const MappingEffectData& first = *preset.fxMappingsData(0);
    // A group length of 0 in the file is raised to 1; the phase is a division by this length.
    EXPECT_EQ(first._beatLength, 1u);
    EXPECT_EQ(first._fxID, "Hue");
    EXPECT_EQ(first._title, "FX");
    // An empty curve element gives the default curve: the mix becomes a constant 0.5, not 1.
    EXPECT_FLOAT_EQ(MappingGraphV2::mapForValue(0.2f, &first._mixGraph), 0.5f);
    const MappingEffectData& second = *preset.fxMappingsData(1);
    EXPECT_EQ(second._beatLength, 8u);
    EXPECT_FLOAT_EQ(MappingGraphV2::mapForValue(0.2f, &second._mixGraph), 1.0f);  // unknown dataid: untouched

    // Type names must match exactly. A wrong case or a null name reads as the loop type, and an
    // unknown number is written as "LoopSynced".
    EXPECT_EQ(PresetFXSequence::typeForTypeString("oneshot"), 0);
    EXPECT_EQ(PresetFXSequence::typeForTypeString(nullptr), 0);
    EXPECT_STREQ(PresetFXSequence::typeStringForType(9), "LoopSynced");
}

class FXSequencerSettingsTest : public FXSequencerTest {};

TEST_F(FXSequencerSettingsTest, SettingsFileRoundTrips)
{
    const std::string path = test::fileInHome("FXSequencerSettings.xml");
    bindRow(2, 4);
    setFXSequenceStep(&sequence(), 2, 8, true);
    sequence()._beats = 16;
    sequencer.lockSequencer();
    sequencer.setSequencerMix(0.5);
    ASSERT_TRUE(sequencer.saveSettings(path));
    sequencer.unlockSequencer();
    const std::string text = test::readFile(path);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this header.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fxsequencer mix=\"0.5\">\n\t<fxsequence>\n"
                         "\t\t<displayname>Empty</displayname>\n",
                         0),
              0u)
        << text;

    FXSequencer loaded;
    // Holds old text on purpose: a successful load has to empty the string and not merely leave it
    // alone.
    std::string why = "stale";
    loaded.lockSequencer();
    loaded.loadSettings(path, &why);
    EXPECT_DOUBLE_EQ(loaded.sequencerMix(), 0.5);
    loaded.unlockSequencer();
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(loaded.fxSequenceData()->_beats, 16);
    EXPECT_TRUE(fxSequenceStep(loaded.fxSequenceData(), 2, 8));
    EXPECT_EQ(loaded.mappingEffectData(2)->_fxID, "Invert");
    EXPECT_EQ(loaded.mappingEffectData(2)->_beatLength, 4u);
}

TEST_F(FXSequencerSettingsTest, SettingsFilesAreReadAsTheyCome)
{
    const std::string path = test::fileInHome("FXSequencerSettings.xml");
    // Each call loads into the same sequencer, so what one file set is the starting state for the
    // next.
    const auto load = [&](const std::string& content, std::string* why) {
        test::writeFile(path, content);
        sequencer.lockSequencer();
        sequencer.loadSettings(path, why);
        sequencer.unlockSequencer();
    };
    std::string why;
    load("<fxsequencer mix=\"0.35\"/>", &why);
    EXPECT_DOUBLE_EQ(sequencer.sequencerMix(), 0.35);
    EXPECT_EQ(sequence()._beats, 4);
    EXPECT_TRUE(why.empty());

    // Two sequences: both load in order, the second wins, each may trigger.
    load(
        "<fxsequencer><fxsequence><sequence beats=\"2\" triggeronload=\"1\"/></fxsequence>"
        "<fxsequence><sequence beats=\"8\"/></fxsequence></fxsequencer>",
        &why);
    EXPECT_EQ(sequence()._beats, 8);
    EXPECT_FALSE(sequence()._triggerOnLoad);
    // The flag now reads false because the second sequence replaced the first, yet the trigger
    // armed by the first stays armed.
    EXPECT_TRUE(sequencer.isTriggerArmed());

    // Damaged or foreign files change nothing and say why; a missing one says nothing.
    for (const char* content : {"<fxsequencer><fxsequence><sequence beats=\"3\"", "<mixerfxsettings/>", ""}) {
        load(content, &why);
        // The 8 comes from the load before. The truncated file names 3 beats, so seeing 8 proves
        // that nothing is taken over from a file that fails to parse.
        EXPECT_EQ(sequence()._beats, 8) << content;
        EXPECT_FALSE(why.empty()) << content;
    }
    std::filesystem::remove(path);
    sequencer.lockSequencer();
    sequencer.loadSettings(path, &why);
    sequencer.unlockSequencer();
    // The string still held the message of the last bad file, so a missing file must clear it too.
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(sequence()._beats, 8);
}

TEST_F(FXSequencerSettingsTest, FailedSaveIsReported)
{
    const std::string path = test::fileInHome("no such folder/FXSequencerSettings.xml");
    DebugLogger::cleanUpDebugLogger();  // the log of this test's home
    // Empties the list of problems reported so far, so that the comparison below sees just the one
    // from this save.
    takeReportedProblems();
    sequencer.lockSequencer();
    const bool saved = sequencer.saveSettings(path);
    sequencer.unlockSequencer();
    EXPECT_FALSE(saved);
    // The failure shows twice, as the false result and as one reported problem that carries the
    // path and the system's reason.
    EXPECT_EQ(takeReportedProblems(),
              std::vector<std::string>{"Could not save " + path + ": No such file or directory"});
}

}  // namespace
}  // namespace prasket
