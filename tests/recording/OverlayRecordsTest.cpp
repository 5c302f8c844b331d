// The overlay, border-fill and composition-input records of a recording: what the recorder keeps
// of the overlays' own snapshots, how they lie in the file, what the reader answers at chosen
// times (the composition inputs by the period of the composition they belong to), and damaged
// records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "overlays/OverlayStateModel.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"
#include "render/RenderAttributes.h"
#include "support/TempHome.h"
#include "RecordingTestSupport.h"

namespace prasket::test {
namespace {

// The overlay effects of the application's own table; two edge effects by name.
RecordingTitles overlayTitles()
{
    RecordingTitles titles = registryTitles();
    titles.edgeEffectTitle = [](uint32_t tag) {
        return tag == 1 ? std::string("Mirror") : tag == 2 ? std::string("Smear") : std::string();
    };
    titles.edgeEffectTag = [](const std::string& title) { return title == "Mirror" ? 1u : title == "Smear" ? 2u : 0u; };
    return titles;
}

std::shared_ptr<RenderAttributes> frame(double time)
{
    RecordingSessionGlobalData session;
    session.numChannels = 2;
    session.numSampleChannels = 8;
    std::shared_ptr<RenderAttributes> state = defaultRenderAttributes(&session);
    state->transitionAttributes()->renderTime = time;
    return state;
}

template <class Event>
std::shared_ptr<TimedEvent> at(double time, std::shared_ptr<Event> event)
{
    event->_renderTime = time;
    return event;
}

std::shared_ptr<QuartzCompositionInputAttributes> inputs(uint32_t channel, float slider0, bool button31)
{
    auto values = std::make_shared<QuartzCompositionInputAttributes>();
    values->_channel = channel;
    values->_sliders[0] = slider0;
    values->_sliders[17] = 0.25f;
    values->_buttons[31] = button31 ? 1 : 0;
    return values;
}

std::shared_ptr<QuartzCompositionOverlayChangeEvent> composition(std::optional<std::string> path)
{
    auto event = std::make_shared<QuartzCompositionOverlayChangeEvent>();
    event->setQuartzCompositionPath(std::move(path));
    return event;
}

class OverlayRecordsTest : public ::testing::Test {
protected:
    std::filesystem::path path = TempHome::path() / "overlays.PrasketPerformance";

    // One frame per entry at 10 s + its time, each followed by its overlay objects.
    void record(const std::vector<std::pair<double, std::vector<std::shared_ptr<TimedEvent>>>>& frames)
    {
        OutputDataRecorder recorder(overlayTitles());
        recorder.beginRecordingToFile(path.string());
        auto session = std::make_shared<RecordingSessionGlobalData>();
        session->numChannels = 2;
        session->numSampleChannels = 8;
        recorder.addObjectToQueue(session);
        for (const auto& [time, events] : frames) {
            recorder.addObjectToQueue(frame(10.0 + time));
            for (const auto& event : events) {
                event->_renderTime = 10.0 + time;
                recorder.addObjectToQueue(event);
            }
        }
        recorder.finishRecording();
        EXPECT_EQ(recorder.numWriteErrors(), 0u);
    }

    std::unique_ptr<OutputDataReader> read()
    {
        auto reader = std::make_unique<OutputDataReader>(overlayTitles());
        EXPECT_EQ(reader->readFile(path.string()), std::nullopt);
        return reader;
    }
};

TEST_F(OverlayRecordsTest, OverlaySnapshotsRecordOnChangeAndAnswerAtEveryTime)
{
    // The overlays' own snapshots, as the frame loop takes them.
    OverlayStateModel model;
    model.setTextEnabled(true);
    model.setTextColour(1.0, 0.5, 0.25);
    model.setTextHeight(0.2);
    model.setTextPosition(-0.5, 0.25);
    model.setTextOpacity(0.75);
    model.setTextOutputChannel(1);
    model.setTextEffect(3, 0.4);  // Rotate
    model.setImageEnabled(true);
    model.setImageOpacity(0.5);
    model.setImageScale(0.3);
    model.setImagePosition(0.2, 0.8);
    model.setImageEffect(5, 0.9);  // Pulse
    auto snapshots = [&model] {
        OverlayStateModel::TextSnapshot text;
        OverlayStateModel::ImageSnapshot image;
        model.textSnapshot(text);
        model.imageSnapshot(image);
        auto textAttributes = std::make_shared<TextOverlayAttributes>();
        textAttributes->copyFromTextOverlayAttributes(text.attributes);
        auto imageAttributes = std::make_shared<GraphicOverlayAttributes>();
        imageAttributes->copyFromGraphicOverlayAttributes(image.attributes);
        return std::vector<std::shared_ptr<TimedEvent>>{textAttributes, imageAttributes};
    };
    auto textChange = [](const char* text, const char* font) {
        auto event = std::make_shared<TextChangeEvent>();
        event->setTextString(std::string(text));
        event->setFontString(std::string(font));
        return event;
    };
    auto image = [](const char* picturePath) {
        auto event = std::make_shared<GraphicChangeEvent>();
        event->setGraphicPath(std::string(picturePath));
        return event;
    };
    auto border = [](int32_t enabled, int32_t tag) {
        auto fill = std::make_shared<BorderFillAttributes>();
        fill->_enabled = enabled;
        fill->_selectTag = tag;
        return fill;
    };
    auto overlayMix = [](uint32_t enabled, double opacity, uint8_t blend) {
        auto attributes = std::make_shared<QuartzCompositionOverlayAttributes>();
        attributes->_quartzCompositionOverlayEnabled = enabled;
        attributes->_quartzCompositionOverlayOpacity = opacity;
        attributes->_quartzCompositionBlendMode = blend;
        return attributes;
    };

    std::vector<std::shared_ptr<TimedEvent>> first = snapshots();
    for (std::shared_ptr<TimedEvent> event : std::initializer_list<std::shared_ptr<TimedEvent>>{
             textChange("Hello", "Helvetica"), image("/pics/logo.png"), border(1, 1), composition("/qc/rain.qtz"),
             overlayMix(1, 0.8, 3), inputs(2, 0.5f, true)})
        first.push_back(event);
    // The second frame repeats everything: nothing of it is recorded.
    std::vector<std::shared_ptr<TimedEvent>> repeat = snapshots();
    for (std::shared_ptr<TimedEvent> event : std::initializer_list<std::shared_ptr<TimedEvent>>{
             textChange("Hello", "Helvetica"), image("/pics/logo.png"), border(1, 1), composition("/qc/rain.qtz"),
             overlayMix(1, 0.8, 3), inputs(2, 0.5f, true)})
        repeat.push_back(event);
    model.setTextOpacity(0.25);
    model.setImagePosition(0.6, 0.4);
    std::vector<std::shared_ptr<TimedEvent>> third = snapshots();
    for (std::shared_ptr<TimedEvent> event : std::initializer_list<std::shared_ptr<TimedEvent>>{
             textChange("Bye", "Helvetica"), image(""), border(1, 2), composition(std::nullopt), overlayMix(0, 0.8, 3),
             inputs(2, 0.75f, false), std::make_shared<QuartzCompositionInputAttributes>()})
        third.push_back(event);
    record({{0.0, first}, {1.0, repeat}, {2.0, third}});

    // Layout: each kind once per change, every field present in the order of the format.
    std::map<std::string, std::vector<Chunk>> byTag;
    for (const Chunk& chunk : fileChunks(path))
        byTag[chunk.tag].push_back(chunk);
    for (const char* tag : {"oGCE", "oGAT", "oTCE", "oTAT", "oBFL", "oQCC", "oQCA"})
        EXPECT_EQ(byTag[tag].size(), 2u) << tag;
    // Deck A's inputs equal the fresh values and add nothing; the output's changed twice.
    ASSERT_EQ(byTag["oQCI"].size(), 2u);
    EXPECT_EQ(byTag["oTAT"][0].childTags(), (std::vector<std::string>{"gRTM", "gENB", "gRED", "gGRN", "gBLU", "gHGH",
                                                                      "gOPC", "gXPT", "gYPT", "gCHA", "coFX"}));
    EXPECT_EQ(byTag["oGAT"][0].children().back().childTags(), (std::vector<std::string>{"fxID", "fxFX", "fxV1"}));
    EXPECT_EQ(byTag["oBFL"][1].children()[2].text(), "Smear");
    const std::vector<Chunk> controls = byTag["oQCI"][0].children();
    ASSERT_EQ(controls.size(), 66u);
    EXPECT_EQ(controls[0].tag, "gCHA");
    EXPECT_EQ(controls[0].content, std::vector<uint8_t>{2});
    EXPECT_EQ(controls[2].tag, "gBFL");
    EXPECT_EQ(controls[2].content.size(), 5u);
    EXPECT_EQ(controls[65].tag, "gBBY");
    EXPECT_EQ(controls[65].content, (std::vector<uint8_t>{31, 1}));
    EXPECT_NEAR(byTag["oQCC"][1].children()[0].f64(), 2.0, 1e-9);  // relative to the first frame
    EXPECT_TRUE(byTag["oQCC"][1].children()[1].content.empty());   // no composition: an empty path

    auto reader = read();
    // Before the first record, at it, between and after the second.
    for (const double time : {-1.0, 0.0, 1.5, 2.0, 9.0}) {
        SCOPED_TRACE(time);
        const bool late = time >= 2.0;
        const TextOverlayAttributes* text = reader->textOverlayAttributesForTime(time);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->_textOverlayEnabled, 1u);
        EXPECT_DOUBLE_EQ(text->_colorGreen, 0.5);
        EXPECT_NEAR(text->_textOverlayHeight, 0.2, 1e-9);
        EXPECT_NEAR(text->_textOverlayX, -0.5, 1e-9);
        EXPECT_NEAR(text->_textOverlayOpacity, late ? 0.25 : 0.75, 1e-9);
        EXPECT_EQ(text->_textOverlayOutputChannel, 1u);
        EXPECT_EQ(text->_textEffectAttributes.fxSelectTag, 3u);
        EXPECT_NEAR(text->_textEffectAttributes.fxValue1, 0.4, 1e-9);
        const GraphicOverlayAttributes* picture = reader->graphicOverlayAttributesForTime(time);
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR(picture->_imageOverlayWidth, 0.6, 1e-9);  // the model keeps twice the scale
        EXPECT_NEAR(picture->_imageOverlayPositionX, late ? 0.6 : 0.2, 1e-9);
        EXPECT_EQ(picture->_imageEffectAttributes.fxSelectTag, 5u);
        EXPECT_EQ(reader->textChangeEventForTime(time)->textString(), late ? "Bye" : "Hello");
        EXPECT_EQ(reader->textChangeEventForTime(time)->fontString(), "Helvetica");
        EXPECT_EQ(reader->graphicChangeEventForTime(time)->graphicPath(), late ? "" : "/pics/logo.png");
        EXPECT_EQ(reader->borderFillAttributesForTime(time)->_selectTag, late ? 2 : 1);
        EXPECT_EQ(reader->quartzCompositionOverlayChangeEventForTime(time)->quartzCompositionPath(),
                  late ? "" : "/qc/rain.qtz");
        const QuartzCompositionOverlayAttributes* overlay = reader->quartzCompositionOverlayAttributesForTime(time);
        EXPECT_EQ(overlay->_quartzCompositionOverlayEnabled, late ? 0u : 1u);
        EXPECT_NEAR(overlay->_quartzCompositionOverlayOpacity, 0.8, 1e-9);
        EXPECT_EQ(overlay->_quartzCompositionBlendMode, 3);
    }
    // The output's composition inputs, looked up for the period of the composition in force.
    double start = -1, end = -1;
    ASSERT_TRUE(reader->qcOverlayCutPoints(0.5, 2, &start, &end));
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(end, 2.0);
    const QuartzCompositionInputAttributes* values =
        reader->quartzCompositionInputAttributesForTime(0.5, 2, start, end);
    ASSERT_NE(values, nullptr);
    EXPECT_NEAR(values->_sliders[0], 0.5f, 1e-4);
    EXPECT_NEAR(values->_sliders[17], 0.25f, 1e-4);
    EXPECT_EQ(values->_buttons[31], 1);
    EXPECT_FALSE(reader->qcOverlayCutPoints(0.5, 1, &start, &end)) << "only the output has a composition overlay";
    EXPECT_EQ(reader->quartzCompositionInputAttributesForTime(0.5, 0, 0.0, 2.0), nullptr);
    EXPECT_EQ(reader->quartzCompositionInputAttributesForTime(0.5, 3, 0.0, 2.0), nullptr);
}

TEST_F(OverlayRecordsTest, CompositionInputsBelongToThePeriodOfTheirComposition)
{
    // The overlay composition changes at 0, 4 and 8; its inputs move at 1, 3 and 8.5.
    record({{0.0, {composition("/qc/a.qtz")}},
            {1.0, {inputs(2, 0.1f, false)}},
            {3.0, {inputs(2, 0.3f, false)}},
            {4.0, {composition("/qc/b.qtz")}},
            {8.0, {composition("/qc/c.qtz")}},
            {8.5, {inputs(2, 0.85f, false)}},
            {10.0, {}}});
    auto reader = read();
    EXPECT_NEAR(reader->duration(), 10.0, 1e-9);
    struct Case {
        double time;
        double start, end;
        std::optional<float> slider;  // none: no inputs for that composition
    };
    for (const Case& c : std::initializer_list<Case>{
             {0.5, 0.0, 4.0, 0.1f},  // before any inputs: the first ones, recorded in the period
             {2.0, 0.0, 4.0, 0.1f},
             {3.5, 0.0, 4.0, 0.3f},
             {5.0, 4.0, 8.0, std::nullopt},  // b never moved its inputs: a's do not carry over
             {8.2, 8.0, 10.0, std::nullopt},
             {9.0, 8.0, 10.0, 0.85f},
         }) {
        SCOPED_TRACE(c.time);
        double start = -1, end = -1;
        ASSERT_TRUE(reader->qcOverlayCutPoints(c.time, 2, &start, &end));
        EXPECT_DOUBLE_EQ(start, c.start);
        EXPECT_DOUBLE_EQ(end, c.end);
        const QuartzCompositionInputAttributes* values =
            reader->quartzCompositionInputAttributesForTime(c.time, 2, start, end);
        ASSERT_EQ(values != nullptr, c.slider.has_value());
        if (c.slider) {
            EXPECT_NEAR(values->_sliders[0], *c.slider, 1e-4);
        }
    }
    // Inputs stamped at the end of a period belong to the next composition: the period's own last
    // values answer.
    EXPECT_NEAR(reader->quartzCompositionInputAttributesForTime(9.0, 2, 0.0, 8.5)->_sliders[0], 0.3f, 1e-4);
}

TEST_F(OverlayRecordsTest, DamagedOverlayRecordsAreReadAsFarAsTheyMakeSense)
{
    auto slider = [](uint8_t index, double value, size_t size = 5) {
        std::vector<uint8_t> bytes(5);
        bytes[0] = index;
        chunkcodec::storeUInt32(bytes.data() + 1, chunkcodec::encodeFloat32(value));
        bytes.resize(size);
        return bytes;
    };
    ChunkBytes file;
    file.text("sVSN", "104/test")
        .chunk("oSGD", ChunkBytes().u64("rNCH", 2).u64("rSCH", 8))
        .chunk("oRAT", ChunkBytes().chunk("oTRA", ChunkBytes().f64("tRTM", 0.0)))
        // Inputs without their channel cannot be filed; a channel past the output is dropped.
        .chunk("oQCI", ChunkBytes().f64("gRTM", 0.0).chunk("gBFL", slider(0, 0.9)))
        .chunk("oQCI", ChunkBytes().byte("gCHA", 7).f64("gRTM", 0.0).chunk("gBFL", slider(0, 0.9)))
        // Index 40 does not exist, a short slider and a short button carry no value.
        .chunk("oQCI", ChunkBytes()
                           .byte("gCHA", 1)
                           .f64("gRTM", 0.5)
                           .chunk("gBFL", slider(40, 0.9))
                           .chunk("gBFL", slider(3, 0.7))
                           .chunk("gBFL", slider(4, 0.7, 3))
                           .chunk("gBBY", std::vector<uint8_t>{5})
                           .chunk("gBBY", std::vector<uint8_t>{6, 1}))
        // A legacy text overlay: its rate over 1.5 is the effect value; an unknown effect is 0.
        .chunk("oTAT", ChunkBytes()
                           .f64("gRTM", 0.0)
                           .chunk("coFX", ChunkBytes().byte("fxID", 0).text("fxFX", "Wobble"))
                           .f64("gRAT", 1.5))
        // An empty path leaves the event's path as it is (empty); an unknown edge effect is 0.
        .chunk("oGCE", ChunkBytes().f64("gRTM", 0.0).text("gPTH", ""))
        .chunk("oBFL", ChunkBytes().f64("gRTM", 0.0).byte("gENB", 1).text("gSID", "Nothing"))
        .chunk("oQCC", ChunkBytes().f64("gRTM", 0.0).text("gPTH", "/qc/a.qtz"))
        .chunk("oRAT", ChunkBytes().chunk("oTRA", ChunkBytes().f64("tRTM", 1.0)));
    // The writer stopped in the middle of an overlay record.
    std::vector<uint8_t> bytes = file.bytes;
    const std::vector<uint8_t> cut = ChunkBytes().chunk("oGAT", ChunkBytes().f64("gRTM", 0.9).f64("gOPC", 0.1)).bytes;
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + 14);
    ChunkBytes{bytes}.save(path);

    auto reader = read();
    EXPECT_EQ(reader->quartzCompositionInputAttributesForTime(0.0, 0, 0.0, 1.0), nullptr);
    EXPECT_EQ(reader->quartzCompositionInputAttributesForTime(0.0, 2, 0.0, 1.0), nullptr);
    const QuartzCompositionInputAttributes* values = reader->quartzCompositionInputAttributesForTime(0.5, 1, 0.0, 1.0);
    ASSERT_NE(values, nullptr);
    EXPECT_NEAR(values->_sliders[3], 0.7f, 1e-4);
    EXPECT_EQ(values->_sliders[4], 0.0f);
    EXPECT_EQ(values->_buttons[5], 0);
    EXPECT_EQ(values->_buttons[6], 1);
    const TextOverlayAttributes* text = reader->textOverlayAttributesForTime(0.0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->_textEffectAttributes.fxSelectTag, 0u);
    EXPECT_NEAR(text->_textEffectAttributes.fxValue1, 1.0, 1e-6);
    EXPECT_EQ(reader->graphicChangeEventForTime(0.0)->graphicPath(), "");
    EXPECT_EQ(reader->borderFillAttributesForTime(0.0)->_selectTag, 0);
    EXPECT_EQ(reader->graphicOverlayAttributesForTime(0.0), nullptr);
    EXPECT_EQ(reader->textChangeEventForTime(0.0), nullptr);
    // The cut points are known without asking for the composition first.
    double start = -1, end = -1;
    EXPECT_TRUE(reader->qcOverlayCutPoints(0.5, 2, &start, &end));
    EXPECT_DOUBLE_EQ(end, 1.0);
}

}  // namespace
}  // namespace prasket::test
