/*
 * Holds one record per effect tag, seeds the records from factory settings and moves them to and
 * from preset files. The default store has to exist before other stores are constructed, because
 * the constructor copies its records and falls back to zero defaults without it. Reads and writes
 * of a parameter go through parameter(), which checks the bounds. Saving turns records into tagged
 * chunks through addEffectBody, which a file sink and an object sink share. Loading parses the
 * file into chunks first and then replays them in order, with an "fxid" chunk choosing the effect
 * that the following "bmid" and "fxbd" chunks change.
 */
#include "effects/FXVariableManager.h"

#include "core/DebugLogger.h"
#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"

namespace prasket {

namespace {

// The order of the (id, byte) pairs of an "fxbd" block; the output scale comes last.
constexpr uint8_t kWrittenIDs[] = {kFXValue,         kFXValueControl,     kFXOutputRangeTop, kFXOutputRangeBottom,
                                   kFXInputRangeTop, kFXInputRangeBottom, kFXBassORTop,      kFXBassORBottom,
                                   kFXBassIRTop,     kFXBassIRBottom,     kFXGridORTop,      kFXGridORBottom,
                                   kFXGridIRTop,     kFXGridIRBottom,     kFXOutputScale};

// Factory settings of the built-in effects: per parameter enabled, value, output scale, centre.
struct BuiltInParameter {
    bool enabled;
    // Both are stored as given in the record's fields, on the same byte scale the preset file
    // uses.
    uint8_t value, scale;
    bool center;
};
// The row number is the effect tag, so the order of rows must match the tags of the built-in
// effects. Row 3, Kaleidoscope, for example, enables both parameters and starts them at 127 and
// 119. A missing row at the end would compile and read as disabled parameters with zeros.
constexpr BuiltInParameter kBuiltInDefaults[EffectUtils::kNumBuiltInEffects][2] = {
    {{false, 0, 0, false}, {false, 0, 0, false}},        // None
    {{false, 0, 0, false}, {false, 0, 0, false}},        // Invert
    {{true, 127, 127, false}, {false, 0, 0, false}},     // Hue
    {{true, 127, 127, false}, {true, 119, 127, false}},  // Kaleidoscope
    {{true, 255, 127, false}, {false, 0, 0, false}},     // Sepia Tone
    {{true, 63, 127, false}, {false, 0, 0, false}},      // Zoom Blur
    {{true, 127, 127, false}, {false, 0, 0, false}},     // Saturation
    {{true, 127, 127, false}, {false, 0, 0, false}},     // Brightness
    {{true, 127, 127, false}, {false, 0, 0, false}},     // Contrast
    {{true, 87, 127, false}, {false, 0, 0, false}},      // Gamma
    {{true, 0, 0, false}, {false, 0, 0, false}},         // Posterize
    {{true, 255, 127, false}, {true, 129, 127, true}},   // Tile/Rotate
    {{true, 63, 127, false}, {false, 0, 0, false}},      // Edges
    {{true, 64, 127, false}, {false, 0, 0, false}},      // Pixellate
    {{true, 20, 127, false}, {true, 127, 127, false}},   // Motion Blur
    {{true, 0, 127, false}, {true, 0, 127, false}},      // Bump
    {{true, 127, 127, false}, {false, 0, 127, false}},   // Circle Splash
    {{true, 0, 127, false}, {false, 0, 127, false}},     // Zoom
    {{true, 127, 127, false}, {false, 0, 127, false}},   // LED
    {{true, 129, 127, true}, {true, 129, 127, true}},    // RGB Offset
    {{true, 127, 127, false}, {true, 0, 127, false}},    // Film Projector
    {{true, 129, 127, true}, {true, 0, 127, false}},     // Rotate
    {{true, 0, 127, false}, {false, 0, 127, false}},     // Colour Tone
    {{true, 191, 127, false}, {true, 129, 127, true}},   // Zoom Feedback
    {{true, 32, 127, false}, {true, 0, 127, false}},     // Strobe
    {{true, 127, 127, false}, {true, 0, 127, false}},    // RGB Delay
    {{true, 0, 127, false}, {true, 0, 127, false}},      // Crop
    {{true, 0, 127, false}, {true, 0, 127, false}},      // Strips
    {{true, 129, 127, true}, {true, 129, 127, true}},    // Scale
    {{true, 0, 127, true}, {false, 0, 127, true}},       // Sharpen
};

// Answers a reference to the owning pointer, so that the create and release functions can fill and
// empty the same instance.
std::unique_ptr<FXVariableManager>& defaultInstance()
{
    static std::unique_ptr<FXVariableManager> instance;
    return instance;
}

// Chunks of the whole-store file go to the file one by one; those of an effect object are
// nested in the object. A chunk without content is written by neither.
struct FileSink {
    BinaryFileIO& io;
    void chunk(std::string_view tag, std::string_view bytes) { writeByteChunk(io, tag, bytes); }
};

struct ObjectSink {
    BinaryFileObject& object;
    void chunk(std::string_view tag, std::string_view bytes)
    {
        // Returning before addHeader keeps an empty chunk from leaving a bare header in the
        // object.
        if (bytes.empty()) return;
        object.addHeader(tag);
        object.addUInt8Buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Comes last, once the chunk's bytes have been added behind its header.
        object.calculateHeaderSize();
    }
};

}  // namespace

// The capacity counts only for the call that creates the store; a later call with a larger one
// still gets the existing store with its old size.
FXVariableManager* FXVariableManager::createDefaultManagerWithCapacity(uint32_t capacity)
{
    auto& instance = defaultInstance();
    if (!instance) {
        // While the constructor runs, the instance is still null, so defaultManager() answers null
        // and the new store starts with zero defaults instead of copying from itself. The factory
        // settings must therefore be filled in afterwards.
        instance = std::make_unique<FXVariableManager>(capacity);
        instance->fillFactoryDefaults();
    }
    return instance.get();
}

// Null before the default store is created and after it is released.
FXVariableManager* FXVariableManager::defaultManager()
{
    return defaultInstance().get();
}

// Pointers handed out earlier dangle after this. Stores that were copied from the default keep
// working, since they own their records.
void FXVariableManager::releaseDefaultManager()
{
    defaultInstance().reset();
}

// The two capacities may differ. With a default store of 40 records and a capacity of 50, tags
// 0..39 are copied and 40..49 get the zero defaults. The global bytes are not taken over from the
// default store.
FXVariableManager::FXVariableManager(uint32_t capacity) : _variables(capacity), _maxFX(capacity)
{
    const FXVariableManager* defaults = defaultManager();
    for (uint32_t tag = 0; tag < capacity; ++tag) {
        if (defaults && tag < defaults->_maxFX)
            _variables[tag] = defaults->_variables[tag];
        else
            setZeroDefaults(_variables[tag]);
    }
}

// Writes just the fields whose default is 255, and relies on the record being freshly constructed
// for the others. The velocity mapping rises from 0 to 255, while the bass and grid outputs run
// from 255 at the bottom to 0 at the top.
void FXVariableManager::setZeroDefaults(FXVariables& record) const
{
    for (FXParameterVariables& parameter : record.parameters) {
        parameter.fields[kFXOutputRangeTop] = 255;
        parameter.fields[kFXInputRangeTop] = 255;
        parameter.fields[kFXBassORBottom] = 255;  // the bass mapping falls
        parameter.fields[kFXBassIRTop] = 255;
        parameter.fields[kFXGridORBottom] = 255;  // so does the grid mapping
        parameter.fields[kFXGridIRTop] = 255;
    }
}

// Relies on the constructor having set the mapping fields, because SAFESetVariablesOfFX does not
// touch them. The records filled here end up marked changed.
void FXVariableManager::fillFactoryDefaults()
{
    for (uint32_t tag = 0; tag < EffectUtils::kNumBuiltInEffects && tag < _maxFX; ++tag)
        for (uint32_t index = 0; index < 2; ++index) {
            const BuiltInParameter& p = kBuiltInDefaults[tag][index];
            SAFESetVariablesOfFX(tag, index, p.enabled, p.value, 0, p.scale, p.center);
        }
    // Plug-ins and compositions: a parameter exists when the class reports it, with the class's
    // default value.
    const EffectUtils& registry = EffectUtils::sharedEffectUtils();
    for (uint32_t tag = EffectUtils::kNumBuiltInEffects; tag < _maxFX; ++tag) {
        const PluginClass* unitClass = registry.classForTag(tag);
        // A tag without a registered class keeps its zero defaults.
        if (!unitClass) continue;
        const uint32_t count = unitClass->numParameters ? unitClass->numParameters() : 0;
        for (uint32_t index = 0; index < 2; ++index) {
            // The class is asked for a default only for an index it reports, and both functions
            // may be absent. A default of 0.5 becomes 127.5 and is cut to 127; 1.0 becomes 255.
            const double value = index < count && unitClass->defaultParameter ? unitClass->defaultParameter(index) : 0;
            SAFESetVariablesOfFX(tag, index, index < count, uint32_t(value * 255.0), 0, 0, false);
        }
    }
}

// The bounds check that the parameter getters and setters share; they treat null as nothing to
// read or write. The pointer stays valid for the life of the store, because the vector is never
// resized.
FXParameterVariables* FXVariableManager::parameter(uint32_t tag, uint32_t index)
{
    return tag < _maxFX && index < 2 ? &_variables[tag].parameters[index] : nullptr;
}

const FXParameterVariables* FXVariableManager::parameter(uint32_t tag, uint32_t index) const
{
    return tag < _maxFX && index < 2 ? &_variables[tag].parameters[index] : nullptr;
}

uint32_t FXVariableManager::getFX(FXVariableID id, uint32_t tag, uint32_t index) const
{
    const FXParameterVariables* p = parameter(tag, index);
    // The id indexes the array directly, so the limit is one above the highest id, 16. Slots 0 and
    // 12 exist in the array but have no named field.
    return p && id < kFXVariableIDLimit ? p->fields[id].load() : 0;
}

bool FXVariableManager::getFXValueEnabled(uint32_t tag, uint32_t index) const
{
    const FXParameterVariables* p = parameter(tag, index);
    return p && p->enabled.load() != 0;
}

bool FXVariableManager::getFXHasCenter(uint32_t tag, uint32_t index) const
{
    const FXParameterVariables* p = parameter(tag, index);
    return p && p->hasCenter.load() != 0;
}

uint32_t FXVariableManager::getFXBlendMode(uint32_t tag) const
{
    return tag < _maxFX ? _variables[tag].blendMode.load() : 0;
}

// Points at the live record, not a snapshot: later changes show through it, and fields read one
// after another may come from different moments.
const FXVariables* FXVariableManager::getVariableStuct(uint32_t tag) const
{
    return tag < _maxFX ? &_variables[tag] : nullptr;
}

uint8_t FXVariableManager::getGlobal(uint32_t index) const
{
    // Index 128 is array slot 0, 129 is slot 1 and 130 is slot 2.
    return index >= 128 && index <= 130 ? _globalVariables[index - 128].load() : 0;
}

void FXVariableManager::SAFESetFX(FXVariableID id, uint32_t tag, uint32_t index, uint32_t value)
{
    FXParameterVariables* p = parameter(tag, index);
    if (!p || id >= kFXVariableIDLimit) return;
    p->fields[id] = value;
    _variables[tag].changed = true;
}

void FXVariableManager::SAFESetFXBlendMode(uint32_t tag, uint32_t blendMode)
{
    if (tag >= _maxFX) return;
    _variables[tag].blendMode = blendMode;
    _variables[tag].changed = true;
}

// The blend mode belongs to the whole effect, so setting up either parameter resets it for both.
// The mapping fields keep their values.
void FXVariableManager::SAFESetVariablesOfFX(uint32_t tag, uint32_t index, bool enabled, uint32_t value,
                                             FXControlType valueControl, uint32_t scale, bool center)
{
    FXParameterVariables* p = parameter(tag, index);
    if (!p) return;
    _variables[tag].blendMode = 0;
    p->enabled = enabled ? 1 : 0;
    p->fields[kFXValue] = value;
    p->fields[kFXValueControl] = valueControl;
    p->fields[kFXOutputScale] = scale;
    p->hasCenter = center ? 1 : 0;
    _variables[tag].changed = true;
}

void FXVariableManager::SAFESetGlobal(uint32_t index, uint8_t value)
{
    if (index >= 128 && index <= 130) _globalVariables[index - 128] = value;
}

void FXVariableManager::setFXBlendMode(uint32_t tag, uint32_t blendMode)
{
    if (tag < _maxFX) _variables[tag].blendMode = blendMode;
}

void FXVariableManager::setFX(uint32_t tag, uint32_t index, uint8_t valueID, uint8_t valueData)
{
    FXParameterVariables* p = parameter(tag, index);
    // An id that is not accepted drops just its own pair, so the reader can go on with the rest of
    // the block.
    if (!p || valueID < 1 || valueID >= kFXVariableIDLimit || valueID == 12) return;
    p->fields[valueID] = valueData;
}

std::optional<std::string> FXVariableManager::getFXString(uint32_t tag) const
{
    // Built-in titles come from the fixed table, without asking the registry, and do not depend on
    // this store's capacity.
    if (tag < EffectUtils::kNumBuiltInEffects) return std::string(EffectUtils::builtInTitles()[tag]);
    return EffectUtils::sharedEffectUtils().getTitleForTag(tag);
}

// A tag without a title never matches, not even an empty string, because an empty optional differs
// from any string. With duplicate titles the lowest tag wins. The answer 0 is also the tag of the
// first effect, so callers cannot tell that effect from an unknown title.
uint32_t FXVariableManager::tagFromString(const std::string& title) const
{
    for (uint32_t tag = 0; tag < _maxFX; ++tag)
        if (getFXString(tag) == title) return tag;
    return 0;
}

// --- Files ---

template <class Sink>
void FXVariableManager::addEffectBody(Sink& sink, uint32_t tag) const
{
    sink.chunk("bmid", stringForBlendMode(getFXBlendMode(tag)));
    for (uint8_t index = 0; index < 2; ++index) {
        // A block is the parameter index followed by 15 pairs of id and value, 31 bytes in all.
        // The enabled and centre flags are not written, so a loaded effect keeps the ones its
        // store already has.
        std::string block(1, char(index));
        for (const uint8_t id : kWrittenIDs) {
            block.push_back(char(id));
            // Fields are 32-bit words but the file holds one byte each, so only the low 8 bits
            // survive: 300 would be saved as 44.
            block.push_back(char(getFX(FXVariableID(id), tag, index) & 0xFF));
        }
        sink.chunk("fxbd", block);
    }
}

namespace {

// Six bytes: 128, 129 and 130, each followed by its value. The ids do not fit a signed char, which
// is why applyGlobals casts the bytes back to uint8_t.
std::string globalsBlock(const FXVariableManager& store)
{
    std::string block;
    for (uint32_t index = 128; index <= 130; ++index) {
        block.push_back(char(index));
        block.push_back(char(store.getGlobal(index)));
    }
    return block;
}

const std::string kEffectVersionText = "100/Prasket Effect Preset File ";

}  // namespace

bool FXVariableManager::writeToFile(const std::string& path, uint32_t selectedTag) const
{
    return writePresetFile(path, kEffectVersionText, [&](BinaryFileIO& io) {
        writeTextChunk(io, "fxsl", getFXString(selectedTag).value_or(std::string()));
        FileSink sink{io};
        for (uint32_t tag = 0; tag < _maxFX; ++tag) {
            const auto title = getFXString(tag);
            // An effect without a title is left out, since a reader finds the record again by
            // title alone.
            if (!title) continue;
            sink.chunk("fxid", *title);
            // The same globals are repeated for each effect written; the reader applies them each
            // time with the same result.
            sink.chunk("glbd", globalsBlock(*this));
            addEffectBody(sink, tag);
        }
    });
}

bool FXVariableManager::writeEffect(uint32_t tag, const std::string& path) const
{
    if (tag >= _maxFX) return false;
    return writePresetFile(path, kEffectVersionText, [&](BinaryFileIO& io) {
        writeTextChunk(io, "fxsl", getFXString(tag).value_or(std::string()));
        writeByteChunk(io, "glbd", globalsBlock(*this));
        // The header is opened before the nested object is filled, and its size is calculated
        // after the object has been added.
        io.addHeader("fxob");
        std::unique_ptr<BinaryFileObject> object = io.beginBinaryFileObject();
        ObjectSink sink{*object};
        if (const auto title = getFXString(tag)) {
            sink.chunk("fxid", *title);
            addEffectBody(sink, tag);
        }
        if (object->bytesFull() > 0) io.addObject(*object);
        io.calculateHeaderSize();
        io.flushBuffer();
    });
}

void FXVariableManager::applyGlobals(const PresetChunk& chunk)
{
    const std::string_view bytes = chunk.bytes();
    // Takes whole pairs; a single byte left at the end is ignored. SAFESetGlobal drops indexes
    // outside 128..130.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        SAFESetGlobal(uint8_t(bytes[i]), uint8_t(bytes[i + 1]));
}

// The caller keeps `current` between calls, so the order of chunks matters. Settings that come
// before an "fxid", or after one whose title is unknown, are skipped because current is 0. For the
// same reason a file cannot change the record of tag 0.
void FXVariableManager::applyEffectChunk(const PresetChunk& chunk, uint32_t& current)
{
    if (chunk.tag == "fxid") {
        current = tagFromString(chunk.text().value_or(std::string()));
    } else if (chunk.tag == "bmid" && current != 0) {
        // A chunk without readable text leaves the blend mode as it was.
        if (const auto name = chunk.text()) setFXBlendMode(current, blendModeForString(*name));
    } else if (chunk.tag == "fxbd" && current != 0) {
        const std::string_view bytes = chunk.bytes();
        const uint8_t index = uint8_t(bytes[0]);
        // The pairs start after the parameter index byte. With an index above 1, setFX ignores
        // them all.
        for (size_t i = 1; i + 1 < bytes.size(); i += 2)
            setFX(current, index, uint8_t(bytes[i]), uint8_t(bytes[i + 1]));
    }
}

// Answers none for an unknown title, where tagFromString answers 0, so a file that names the
// effect of tag 0 as selected is told apart from one that names an effect not available now.
std::optional<uint32_t> FXVariableManager::selectedTagFromChunk(const PresetChunk& chunk) const
{
    const auto title = chunk.text();
    if (!title) return std::nullopt;
    for (uint32_t tag = 0; tag < _maxFX; ++tag)
        if (getFXString(tag) == *title) return tag;
    return std::nullopt;
}

// The chunks are all read before the first is applied, so a failed read leaves the store and
// *selectedTag alone. A loaded file without "fxsl" also leaves *selectedTag as it was, while one
// with an unknown title empties it.
PresetFileStatus FXVariableManager::readFromFile(const std::string& path, std::optional<uint32_t>* selectedTag)
{
    std::vector<PresetChunk> chunks;
    const PresetFileStatus status = readPresetChunks(path, chunks);
    if (status != PresetFileStatus::Loaded) return status;
    uint32_t current = 0;
    for (const PresetChunk& chunk : chunks) {
        if (chunk.tag == "glbd")
            applyGlobals(chunk);
        else if (chunk.tag == "fxsl" && selectedTag)
            *selectedTag = selectedTagFromChunk(chunk);
        else
            applyEffectChunk(chunk, current);
    }
    return status;
}

uint32_t FXVariableManager::parseFXObject(const std::vector<PresetChunk>& chunks)
{
    // Starts at 0 for each object, so settings cannot spill over from the effect of an earlier
    // object.
    uint32_t current = 0;
    for (const PresetChunk& chunk : chunks)
        applyEffectChunk(chunk, current);
    return current;
}

uint32_t FXVariableManager::readEffectFromFileAt(const std::string& path, std::optional<uint32_t>* selectedTag)
{
    std::vector<PresetChunk> chunks;
    if (readPresetChunks(path, chunks) != PresetFileStatus::Loaded) return 0;
    // Every effect object is checked before anything is applied: a damaged one loads nothing.
    std::vector<std::vector<PresetChunk>> objects(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].tag == "fxob" && !readNestedChunks(*chunks[i].content, objects[i])) {
            DebugLogger::logMessage("Damaged effect settings file " + path + ": nothing of it was loaded");
            return 0;
        }
    // The last effect object decides the answer, even when its title is unknown: the result is
    // then 0 although earlier objects were applied. Effect chunks outside an object are ignored
    // here, so a whole-store file gives just its globals and selected effect.
    uint32_t tag = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].tag == "glbd")
            applyGlobals(chunks[i]);
        else if (chunks[i].tag == "fxsl" && selectedTag)
            *selectedTag = selectedTagFromChunk(chunks[i]);
        else if (chunks[i].tag == "fxob")
            tag = parseFXObject(objects[i]);
    }
    return tag;
}

}  // namespace prasket
