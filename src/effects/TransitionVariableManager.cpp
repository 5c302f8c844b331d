/*
 * Stores one parameter per transition, indexed by tag, plus the selected transition, and moves
 * both to and from preset files. A factory instance is filled from kBuiltInDefaults, and managers
 * made while it exists start as copies of its values, so it has to be created before them.
 * writeToFile names transitions by title; readFromFile turns the titles back into tags through
 * TransitionUtils. Reading checks every nested object before it changes a value, and a selection
 * found by title is applied last.
 */
#include "effects/TransitionVariableManager.h"

#include "core/DebugLogger.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace {

// Factory settings of the built-in transitions 0..30: parameter present, value.
constexpr std::pair<bool, uint8_t> kBuiltInDefaults[] = {
    {false, 0},  {false, 0},  {false, 0},  {false, 0},   {false, 0},   {false, 0},  {false, 0}, {false, 0},
    {false, 0},  {true, 127}, {true, 127}, {false, 0},   {true, 0},    {true, 0},   {true, 0},  {true, 100},
    {true, 100}, {false, 0},  {true, 0},   {true, 40},   {true, 40},   {true, 40},  {false, 0}, {false, 0},
    {false, 0},  {true, 0},   {true, 127}, {false, 127}, {false, 127}, {true, 255}, {false, 0},
};

std::unique_ptr<TransitionVariableManager>& defaultInstance()
{
    static std::unique_ptr<TransitionVariableManager> instance;
    return instance;
}

// The leading 100 must match the version the reader accepts; the text after the slash is ignored
// on reading.
const std::string kTransitionVersionText = "100/Prasket Transition Preset File ";

}  // namespace

TransitionVariableManager* TransitionVariableManager::createDefaultManagerWithCapacity(uint32_t capacity)
{
    auto& instance = defaultInstance();
    if (!instance) {
        // The constructor finds no factory instance yet, as the pointer is assigned only after it
        // returns, so the values come from the table alone.
        instance = std::make_unique<TransitionVariableManager>(capacity);
        // The position in the table is the tag, so entry 15 gives tag 15 a parameter of 100; the
        // setter drops tags at or above the capacity.
        uint32_t tag = 0;
        for (const auto& [enabled, value] : kBuiltInDefaults)
            instance->SAFESetVariablesOfTransition(tag++, 0, enabled, value);
    }
    return instance.get();
}

TransitionVariableManager* TransitionVariableManager::defaultManager()
{
    return defaultInstance().get();
}

void TransitionVariableManager::releaseDefaultManager()
{
    // Pointers handed out by defaultManager become invalid here; managers made earlier keep their
    // own copies.
    defaultInstance().reset();
}

TransitionVariableManager::TransitionVariableManager(uint32_t capacity)
    : _variables(capacity), _maxTransitions(capacity)
{
    if (const TransitionVariableManager* defaults = defaultManager())
        for (uint32_t tag = 0; tag < capacity && tag < defaults->_maxTransitions; ++tag)
            _variables[tag] = defaults->_variables[tag];
}

bool TransitionVariableManager::getTransitionValueEnabled(uint32_t tag, uint32_t index) const
{
    return index == 0 && tag < _maxTransitions && _variables[tag].enabled.load() != 0;
}

uint32_t TransitionVariableManager::getTransitionValue(uint32_t tag, uint32_t index) const
{
    return index == 0 && tag < _maxTransitions ? _variables[tag].value.load() : 0;
}

const TransitionVariables* TransitionVariableManager::getVariableStuct(uint32_t tag) const
{
    return tag < _maxTransitions ? &_variables[tag] : nullptr;
}

void TransitionVariableManager::SAFESetVariablesOfTransition(uint32_t tag, uint32_t index, bool enabled, uint32_t value)
{
    if (index != 0 || tag >= _maxTransitions) return;
    _variables[tag].enabled = enabled ? 1 : 0;
    _variables[tag].value = value;
    _variables[tag].changed = true;
}

void TransitionVariableManager::SAFESetTransition(uint32_t tag, uint32_t index, uint32_t value)
{
    if (index != 0 || tag >= _maxTransitions) return;
    _variables[tag].value = value;
    _variables[tag].changed = true;
}

uint32_t TransitionVariableManager::getGlobal(uint32_t index) const
{
    return index == kGlobalSelectedTransition ? _globalVariables.load() : 0;
}

void TransitionVariableManager::SAFESetGlobal(uint32_t index, uint32_t value)
{
    if (index == kGlobalSelectedTransition) _globalVariables = value;
}

std::optional<std::string> TransitionVariableManager::getTransitionString(uint32_t tag) const
{
    return TransitionUtils::sharedTransitionUtils().getTitleForTag(tag);
}

uint32_t TransitionVariableManager::tagFromString(const std::string& title) const
{
    // The first matching title wins, and a tag without a title matches nothing. The result 0 also
    // means not found, so parseTransitionObject skips objects that give 0.
    for (uint32_t tag = 0; tag < _maxTransitions; ++tag)
        if (getTransitionString(tag) == title) return tag;
    return 0;
}

void TransitionVariableManager::setTransition(uint32_t tag, uint32_t index, uint8_t valueID, uint8_t valueData)
{
    if (index != 0 || valueID != 1 || tag >= _maxTransitions) return;
    _variables[tag].value = valueData;
}

bool TransitionVariableManager::writeToFile(const std::string& path) const
{
    return writePresetFile(path, kTransitionVersionText, [&](BinaryFileIO& io) {
        const uint32_t selected = getGlobal(kGlobalSelectedTransition);
        // A selection without a title yields an empty string, which writes no trsl chunk; the
        // number in trgb then carries the choice.
        writeTextChunk(io, "trsl", getTransitionString(selected).value_or(std::string()));
        io.addHeader("trgb");
        io.addUInt32(kGlobalSelectedTransition);
        io.addUInt32(selected);
        io.calculateHeaderSize();
        io.flushBuffer();
        for (uint32_t tag = 0; tag < _maxTransitions; ++tag) {
            const auto title = getTransitionString(tag);
            // The reader finds a transition by its title, so one without a title could not be read
            // back.
            if (!title) continue;
            io.addHeader("trob");
            std::unique_ptr<BinaryFileObject> object = io.beginBinaryFileObject();
            object->addHeader("trid");
            object->addString(*title);
            object->calculateHeaderSize();
            object->addHeader("trbd");
            object->addByte(0);  // parameter index
            object->addByte(1);  // id: the value
            object->addByte(uint8_t(getTransitionValue(tag, 0) & 0xFF));
            object->calculateHeaderSize();
            io.addObject(*object);
            io.calculateHeaderSize();
            io.flushBuffer();
        }
    });
}

void TransitionVariableManager::parseTransitionObject(const std::vector<PresetChunk>& chunks)
{
    // Starting at 0 makes a trbd that comes before its trid count for nothing.
    uint32_t current = 0;
    for (const PresetChunk& chunk : chunks) {
        if (chunk.tag == "trid") {
            current = tagFromString(chunk.text().value_or(std::string()));
        } else if (chunk.tag == "trbd" && current != 0) {
            const std::string_view bytes = chunk.bytes();
            const uint8_t index = uint8_t(bytes[0]);
            // After the index byte come pairs of id and value: the bytes 0, 1, 127 set value 127,
            // and an odd byte at the end is dropped.
            for (size_t i = 1; i + 1 < bytes.size(); i += 2)
                setTransition(current, index, uint8_t(bytes[i]), uint8_t(bytes[i + 1]));
        }
    }
}

PresetFileStatus TransitionVariableManager::readFromFile(const std::string& path)
{
    std::vector<PresetChunk> chunks;
    const PresetFileStatus status = readPresetChunks(path, chunks);
    if (status != PresetFileStatus::Loaded) return status;
    // objects runs parallel to chunks. The nested chunks are all parsed before the second loop
    // applies anything, so damage in the last one leaves the store untouched.
    std::vector<std::vector<PresetChunk>> objects(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].tag == "trob" && !readNestedChunks(*chunks[i].content, objects[i])) {
            DebugLogger::logMessage("Damaged preset file " + path + ": nothing of it was loaded");
            return PresetFileStatus::Damaged;
        }
    // Kept aside until after the loop, so that a trgb chunk following trsl cannot override the
    // title.
    std::optional<uint32_t> selectedByTitle;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const std::string_view bytes = chunks[i].bytes();
        if (chunks[i].tag == "trgl") {
            // Index and value take one byte each, so this chunk can name tags up to 255 only; trgb
            // holds 32-bit numbers and can carry 0xFFFF.
            for (size_t b = 0; b + 1 < bytes.size(); b += 2)
                SAFESetGlobal(uint8_t(bytes[b]), uint8_t(bytes[b + 1]));
        } else if (chunks[i].tag == "trgb") {
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            // Each entry takes 8 bytes; of 12 bytes the last 4 are ignored.
            for (size_t b = 0; b + 8 <= bytes.size(); b += 8)
                SAFESetGlobal(chunkcodec::loadUInt32(data + b), chunkcodec::loadUInt32(data + b + 4));
        } else if (chunks[i].tag == "trob") {
            parseTransitionObject(objects[i]);
        } else if (chunks[i].tag == "trsl") {
            // An unknown title leaves the numeric selection in force.
            const auto title = chunks[i].text();
            if (title && TransitionUtils::sharedTransitionUtils().titleExists(*title))
                selectedByTitle = TransitionUtils::sharedTransitionUtils().getTagForTitle(*title);
        }
    }
    // The title names the selection across launches; the tag is used only without it.
    if (selectedByTitle) SAFESetGlobal(kGlobalSelectedTransition, *selectedByTitle);
    return status;
}

}  // namespace prasket
