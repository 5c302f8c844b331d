/*
 * Turns overlay and composition events into records made of small tagged sub-chunks, and back
 * again. On the way out, encode asks kindOf which class the event has and fills the caller's
 * content, while tagOf supplies the tag for that kind. On the way in, kindForTag maps a tag to the
 * kind that decode needs to choose a class and read its fields. Effects, edge fills and blend
 * modes travel as titles and are looked up again on reading. No state is kept between calls, so a
 * record holds the whole event and never a difference from an earlier one.
 */
#include "recording/OverlayRecords.h"

#include <array>

#include "core/BinaryFileObject.h"
#include "recording/RecordingChunks.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"

namespace prasket::overlayrecords {

namespace rc = recordingchunks;
using rc::set;
using rc::SubChunks;

namespace {

// Room for one nested effect record: a byte, a title and a double, each with its tag.
constexpr uint64_t kEffectCapacity = 1024;
// Counts the sliders and, separately, the buttons of a composition. It bounds the writing loop as
// well as the index read back from a record, so both arrays must hold at least this many entries,
// and the index has to fit in one byte.
constexpr size_t kCompositionControls = 32;
// A text overlay of old recordings kept its effect value scaled by this.
constexpr double kLegacyTextRateScale = 1.5;

// Ties a kind to its four-character record tag and to its class name.
struct KindNames {
    OverlayRecordKind kind;
    const char* tag;
    const char* className;
};
// The rows must stand in the numeric order of OverlayRecordKind, starting at 0, because tagOf and
// classNameOf index the table by the kind's value. Only kindForTag searches it. A tag changed here
// would no longer match records already written with the old one.
constexpr std::array<KindNames, 8> kKinds{{
    {OverlayRecordKind::GraphicChange, "oGCE", "GraphicChangeEvent"},
    {OverlayRecordKind::GraphicAttributes, "oGAT", "GraphicOverlayAttributes"},
    {OverlayRecordKind::TextChange, "oTCE", "TextChangeEvent"},
    {OverlayRecordKind::TextAttributes, "oTAT", "TextOverlayAttributes"},
    {OverlayRecordKind::BorderFill, "oBFL", "BorderFillAttributes"},
    {OverlayRecordKind::CompositionChange, "oQCC", "QuartzCompositionOverlayChangeEvent"},
    {OverlayRecordKind::CompositionAttributes, "oQCA", "QuartzCompositionOverlayAttributes"},
    {OverlayRecordKind::CompositionInput, "oQCI", "QuartzCompositionInputAttributes"},
}};

// An absent text is written like the empty one.
std::string_view textOf(const std::optional<std::string>& text)
{
    // The view borrows the optional's characters, so it must be used while that optional lives.
    // Callers pass it on within the same expression. A reader cannot tell an absent text from an
    // empty one afterwards.
    return text ? std::string_view(*text) : std::string_view();
}

// Builds the effect as a record of its own and nests it under coFX, which keeps its fields apart
// from the overlay's. The title is stored instead of the select tag, so reading depends on the
// titles table knowing the same title. fxID is always 0 and readEffect ignores it.
bool addEffect(BinaryFileObject& content, const OverlayEffectAttributes& effect, const RecordingTitles& titles)
{
    BinaryFileObject record(kEffectCapacity);
    return rc::addByte(record, "fxID", 0) &&
           rc::addText(record, "fxFX", titles.titleForOverlayEffect(effect.fxSelectTag)) &&
           rc::addFloat64(record, "fxV1", effect.fxValue1) && rc::addRecord(content, "coFX", record);
}

// Overwrites only what the record contains; an effect without fxV1 keeps the value it came with.
void readEffect(BinaryFileObject& record, OverlayEffectAttributes& effect, const RecordingTitles& titles)
{
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("fxFX")) effect.fxSelectTag = titles.tagForOverlayEffect(chunk.title());
        if (chunk.is("fxV1")) set(effect.fxValue1, chunk.f64());
    }
}

// Field tags are shared between kinds: gOPC is the graphic's opacity here, the text's in a text
// record and the composition's in another. A record can therefore be read only once its kind is
// known. The chain stops at the first field that cannot be added, and the earlier ones are not
// taken back out of content.
bool encodeGraphic(const GraphicOverlayAttributes& a, const RecordingTitles& titles, BinaryFileObject& content)
{
    return rc::addFloat64(content, "gRTM", a._renderTime) &&
           rc::addByte(content, "gENB", uint8_t(a._imageOverlayEnabled)) &&
           rc::addFloat64(content, "gOPC", a._imageOverlayOpacity) &&
           rc::addFloat64(content, "gWTH", a._imageOverlayWidth) &&
           rc::addFloat64(content, "gXPT", a._imageOverlayPositionX) &&
           rc::addFloat64(content, "gYPT", a._imageOverlayPositionY) &&
           rc::addByte(content, "gCHA", uint8_t(a._imageOverlayOutputChannel)) &&
           addEffect(content, a._imageEffectAttributes, titles);
}

// The effect value is written only inside coFX; gRAT, which decodeText still accepts, is never
// produced here.
bool encodeText(const TextOverlayAttributes& a, const RecordingTitles& titles, BinaryFileObject& content)
{
    return rc::addFloat64(content, "gRTM", a._renderTime) &&
           rc::addByte(content, "gENB", uint8_t(a._textOverlayEnabled)) &&
           rc::addFloat64(content, "gRED", a._colorRed) && rc::addFloat64(content, "gGRN", a._colorGreen) &&
           rc::addFloat64(content, "gBLU", a._colorBlue) && rc::addFloat64(content, "gHGH", a._textOverlayHeight) &&
           rc::addFloat64(content, "gOPC", a._textOverlayOpacity) && rc::addFloat64(content, "gXPT", a._textOverlayX) &&
           rc::addFloat64(content, "gYPT", a._textOverlayY) &&
           rc::addByte(content, "gCHA", uint8_t(a._textOverlayOutputChannel)) &&
           addEffect(content, a._textEffectAttributes, titles);
}

// Writes a full snapshot: the channel, the time, then 32 slider chunks and 32 button chunks,
// including those that did not change. The channel is stored in one byte, so it has to lie between
// 0 and 255 to come back unaltered.
bool encodeInputs(const QuartzCompositionInputAttributes& a, BinaryFileObject& content)
{
    if (!rc::addByte(content, "gCHA", uint8_t(a._channel)) || !rc::addFloat64(content, "gRTM", a._renderTime))
        return false;
    for (size_t index = 0; index < kCompositionControls; ++index) {
        // Byte 0 is the control's index and bytes 1 to 4 take its 32-bit float. Slider 7 thus
        // gives a 5-byte chunk starting with 7, the size decodeInputs checks for.
        uint8_t slider[5] = {uint8_t(index)};
        chunkcodec::storeUInt32(slider + 1, chunkcodec::encodeFloat32(a._sliders[index]));
        // Buttons are reduced to 0 or 1, so a stored value of 5 reads back as 1.
        const uint8_t button[2] = {uint8_t(index), uint8_t(a._buttons[index] != 0 ? 1 : 0)};
        if (!rc::addBytes(content, "gBFL", slider, sizeof slider) ||
            !rc::addBytes(content, "gBBY", button, sizeof button))
            return false;
    }
    return true;
}

// Fields are found by tag, not position, so their order is free and unknown tags are passed over.
// A missing field keeps the value the new object was constructed with, and even an empty record
// yields an object, not null.
std::shared_ptr<TimedEvent> decodeGraphic(BinaryFileObject& record, const RecordingTitles& titles)
{
    auto a = std::make_shared<GraphicOverlayAttributes>();
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("gRTM")) set(a->_renderTime, chunk.f64());
        if (chunk.is("gENB")) set(a->_imageOverlayEnabled, chunk.byte());
        if (chunk.is("gOPC")) set(a->_imageOverlayOpacity, chunk.f64());
        if (chunk.is("gWTH")) set(a->_imageOverlayWidth, chunk.f64());
        if (chunk.is("gXPT")) set(a->_imageOverlayPositionX, chunk.f64());
        if (chunk.is("gYPT")) set(a->_imageOverlayPositionY, chunk.f64());
        if (chunk.is("gCHA")) set(a->_imageOverlayOutputChannel, chunk.byte());
        if (chunk.is("coFX")) readEffect(chunk.value(), a->_imageEffectAttributes, titles);
    }
    return a;
}

std::shared_ptr<TimedEvent> decodeText(BinaryFileObject& record, const RecordingTitles& titles)
{
    auto a = std::make_shared<TextOverlayAttributes>();
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("gRTM")) set(a->_renderTime, chunk.f64());
        if (chunk.is("gENB")) set(a->_textOverlayEnabled, chunk.byte());
        if (chunk.is("gRED")) set(a->_colorRed, chunk.f64());
        if (chunk.is("gGRN")) set(a->_colorGreen, chunk.f64());
        if (chunk.is("gBLU")) set(a->_colorBlue, chunk.f64());
        if (chunk.is("gHGH")) set(a->_textOverlayHeight, chunk.f64());
        if (chunk.is("gOPC")) set(a->_textOverlayOpacity, chunk.f64());
        if (chunk.is("gXPT")) set(a->_textOverlayX, chunk.f64());
        if (chunk.is("gYPT")) set(a->_textOverlayY, chunk.f64());
        if (chunk.is("gCHA")) set(a->_textOverlayOutputChannel, chunk.byte());
        if (chunk.is("coFX")) readEffect(chunk.value(), a->_textEffectAttributes, titles);
        // Converts the effect value of an old record: a stored 3.0 becomes 3.0 / 1.5 = 2.0. It
        // goes to the same field as fxV1 inside coFX, so if a record has both, the later chunk
        // wins.
        if (chunk.is("gRAT"))
            if (const std::optional<double> rate = chunk.f64())
                a->_textEffectAttributes.fxValue1 = *rate / kLegacyTextRateScale;
    }
    return a;
}

// Unlike the other decoders this one can return null, namely when no channel could be read.
// Controls missing from the record keep their constructed values, and for a repeated index the
// later chunk wins.
std::shared_ptr<TimedEvent> decodeInputs(BinaryFileObject& record)
{
    auto a = std::make_shared<QuartzCompositionInputAttributes>();
    bool hasChannel = false;
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("gCHA")) {
            const std::optional<uint8_t> channel = chunk.byte();
            set(a->_channel, channel);
            // Once a channel has been read this stays true, even if a later gCHA chunk is empty.
            hasChannel = hasChannel || channel.has_value();
        }
        if (chunk.is("gRTM")) set(a->_renderTime, chunk.f64());
        const bool slider = chunk.is("gBFL");
        // Only slider and button chunks go further; from here on, slider tells the two apart.
        if (!slider && !chunk.is("gBBY")) continue;
        // The index byte and the whole value, or nothing.
        if (chunk.size() < (slider ? 5u : 2u)) continue;
        // Reading the index first leaves the value as the next thing to read from the chunk.
        const std::optional<uint8_t> index = chunk.byte();
        // The index comes from the file and is about to address an array: 31 is the last one
        // accepted, 32 and above are skipped without giving up the record.
        if (!index || *index >= kCompositionControls) continue;
        if (slider)
            set(a->_sliders[*index], chunk.f32());
        else
            set(a->_buttons[*index], chunk.byte());
    }
    return hasChannel ? a : nullptr;
}

// The one-path events share their layout: time, then the path.
template <class Event, class Setter>
std::shared_ptr<TimedEvent> decodePathEvent(BinaryFileObject& record, const char* pathTag, Setter setPath)
{
    // The setter is passed in because the event classes name theirs differently. It is not called
    // when no path could be read, so the event then keeps its constructed path.
    auto event = std::make_shared<Event>();
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("gRTM")) set(event->_renderTime, chunk.f64());
        if (chunk.is(pathTag))
            if (std::optional<std::string> path = chunk.text()) setPath(*event, std::move(*path));
    }
    return event;
}

}  // namespace

// Finds the kind by trying the classes in turn; an event of another class gives nullopt.
// dynamic_cast also accepts derived classes, so a new class deriving from one listed here would be
// taken for its base unless it is tested earlier.
std::optional<OverlayRecordKind> kindOf(const TimedEvent& event)
{
    if (dynamic_cast<const GraphicChangeEvent*>(&event)) return OverlayRecordKind::GraphicChange;
    if (dynamic_cast<const GraphicOverlayAttributes*>(&event)) return OverlayRecordKind::GraphicAttributes;
    if (dynamic_cast<const TextChangeEvent*>(&event)) return OverlayRecordKind::TextChange;
    if (dynamic_cast<const TextOverlayAttributes*>(&event)) return OverlayRecordKind::TextAttributes;
    if (dynamic_cast<const BorderFillAttributes*>(&event)) return OverlayRecordKind::BorderFill;
    if (dynamic_cast<const QuartzCompositionOverlayChangeEvent*>(&event)) return OverlayRecordKind::CompositionChange;
    if (dynamic_cast<const QuartzCompositionOverlayAttributes*>(&event))
        return OverlayRecordKind::CompositionAttributes;
    if (dynamic_cast<const QuartzCompositionInputAttributes*>(&event)) return OverlayRecordKind::CompositionInput;
    return std::nullopt;
}

std::optional<OverlayRecordKind> kindForTag(std::string_view tag)
{
    for (const KindNames& names : kKinds)
        if (tag == names.tag) return names.kind;
    // A tag that is not an overlay record is an ordinary answer, so callers must check for nullopt
    // before calling decode.
    return std::nullopt;
}

const char* tagOf(OverlayRecordKind kind)
{
    // The index is not checked: kind must be one of the eight table rows.
    return kKinds[size_t(kind)].tag;
}

const char* classNameOf(OverlayRecordKind kind)
{
    return kKinds[size_t(kind)].className;
}

// Returns false for an event without an overlay kind, leaving content untouched, and also when a
// field could not be added. In the second case content may hold part of the record and must not be
// used as a whole one.
bool encode(const TimedEvent& event, const RecordingTitles& titles, BinaryFileObject& content)
{
    const std::optional<OverlayRecordKind> kind = kindOf(event);
    if (!kind) return false;
    // The static_casts below rely on kindOf having matched exactly the class each case names.
    switch (*kind) {
        case OverlayRecordKind::GraphicChange: {
            const auto& e = static_cast<const GraphicChangeEvent&>(event);
            return rc::addFloat64(content, "gRTM", e._renderTime) &&
                   rc::addText(content, "gPTH", textOf(e.graphicPath()));
        }
        case OverlayRecordKind::GraphicAttributes:
            return encodeGraphic(static_cast<const GraphicOverlayAttributes&>(event), titles, content);
        case OverlayRecordKind::TextChange: {
            const auto& e = static_cast<const TextChangeEvent&>(event);
            return rc::addFloat64(content, "gRTM", e._renderTime) &&
                   rc::addText(content, "tceT", textOf(e.textString())) &&
                   rc::addText(content, "tceF", textOf(e.fontString()));
        }
        case OverlayRecordKind::TextAttributes:
            return encodeText(static_cast<const TextOverlayAttributes&>(event), titles, content);
        case OverlayRecordKind::BorderFill: {
            // The select tag is signed in the event but looked up unsigned, and decode casts it
            // back. A tag of -1 would be looked up as 4294967295.
            const auto& a = static_cast<const BorderFillAttributes&>(event);
            return rc::addFloat64(content, "gRTM", a._renderTime) &&
                   rc::addByte(content, "gENB", uint8_t(a._enabled)) &&
                   rc::addText(content, "gSID", titles.titleForEdgeEffect(uint32_t(a._selectTag)));
        }
        case OverlayRecordKind::CompositionChange: {
            const auto& e = static_cast<const QuartzCompositionOverlayChangeEvent&>(event);
            return rc::addFloat64(content, "gRTM", e._renderTime) &&
                   rc::addText(content, "gPTH", textOf(e.quartzCompositionPath()));
        }
        case OverlayRecordKind::CompositionAttributes: {
            const auto& a = static_cast<const QuartzCompositionOverlayAttributes&>(event);
            return rc::addFloat64(content, "gRTM", a._renderTime) &&
                   rc::addByte(content, "gENB", uint8_t(a._quartzCompositionOverlayEnabled)) &&
                   rc::addFloat64(content, "gOPC", a._quartzCompositionOverlayOpacity) &&
                   rc::addText(content, "gBLM", blendModeTitle(a._quartzCompositionBlendMode));
        }
        case OverlayRecordKind::CompositionInput:
            return encodeInputs(static_cast<const QuartzCompositionInputAttributes&>(event), content);
    }
    // Reached only if kindOf returns a kind that has no case above.
    return false;
}

// Creates a new object of the kind's class, owned by the caller. The result is null for
// composition inputs without a channel and for a kind without a case, so callers must check it.
std::shared_ptr<TimedEvent> decode(OverlayRecordKind kind, BinaryFileObject& record, const RecordingTitles& titles)
{
    switch (kind) {
        case OverlayRecordKind::GraphicChange:
            return decodePathEvent<GraphicChangeEvent>(
                record, "gPTH", [](GraphicChangeEvent& e, std::string path) { e.setGraphicPath(std::move(path)); });
        case OverlayRecordKind::GraphicAttributes:
            return decodeGraphic(record, titles);
        case OverlayRecordKind::TextChange: {
            // Text and font are set independently; a record with only one of them leaves the other
            // as constructed.
            auto event = std::make_shared<TextChangeEvent>();
            SubChunks chunk(record);
            while (chunk.next()) {
                if (chunk.is("gRTM")) set(event->_renderTime, chunk.f64());
                if (chunk.is("tceT"))
                    if (std::optional<std::string> text = chunk.text()) event->setTextString(std::move(*text));
                if (chunk.is("tceF"))
                    if (std::optional<std::string> font = chunk.text()) event->setFontString(std::move(*font));
            }
            return event;
        }
        case OverlayRecordKind::TextAttributes:
            return decodeText(record, titles);
        case OverlayRecordKind::BorderFill: {
            auto a = std::make_shared<BorderFillAttributes>();
            SubChunks chunk(record);
            while (chunk.next()) {
                if (chunk.is("gRTM")) set(a->_renderTime, chunk.f64());
                if (chunk.is("gENB")) set(a->_enabled, chunk.byte());
                if (chunk.is("gSID")) a->_selectTag = int32_t(titles.tagForEdgeEffect(chunk.title()));
            }
            return a;
        }
        case OverlayRecordKind::CompositionChange:
            return decodePathEvent<QuartzCompositionOverlayChangeEvent>(
                record, "gPTH", [](QuartzCompositionOverlayChangeEvent& e, std::string path) {
                    e.setQuartzCompositionPath(std::move(path));
                });
        case OverlayRecordKind::CompositionAttributes: {
            auto a = std::make_shared<QuartzCompositionOverlayAttributes>();
            SubChunks chunk(record);
            while (chunk.next()) {
                if (chunk.is("gRTM")) set(a->_renderTime, chunk.f64());
                if (chunk.is("gENB")) set(a->_quartzCompositionOverlayEnabled, chunk.byte());
                if (chunk.is("gOPC")) set(a->_quartzCompositionOverlayOpacity, chunk.f64());
                // The mode is found again by its title and narrowed to the byte the attributes
                // hold.
                if (chunk.is("gBLM")) a->_quartzCompositionBlendMode = uint8_t(blendModeForTitle(chunk.title()));
            }
            return a;
        }
        case OverlayRecordKind::CompositionInput:
            return decodeInputs(record);
    }
    return nullptr;
}

}  // namespace prasket::overlayrecords
