// FXVariableManager: the effect variable store. For every effect tag it keeps what the user last
// set for that effect: its blend mode and, for each of its two parameters, whether it exists,
// its value, its control source, its velocity, bass and grid mappings and its output scale, all
// as bytes 0..255; besides those, three global bytes (indexes 128..130) that belong to the
// store's owner (an effect slot keeps its selected effect in 129 and its mix in 130).
//
// One process-wide default store holds the factory settings of every effect; each effect slot
// owns a store that starts as a copy of it and is saved in the slot's effect preset file. The
// store reads and writes that file in two forms: the whole store, and one effect (the per-media
// settings files). Both also name the owner's selected effect by its title in a chunk "fxsl",
// because tags of plug-ins and compositions change between launches and the global byte keeps
// only the low 8 bits of a tag; readers that do not know the chunk skip it.
//
// Threads: no lock. The main thread (panel, presets, files) and the display-link thread (control
// table changes applied by the slot) both write it; every field is one word read and written
// whole, and the number of records never changes after creation. Files are read and written
// on the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/FXValueController.h"
#include "effects/PresetChunkFile.h"
#include "effects/SharedValue.h"

namespace prasket {

// Fields of one parameter, numbered as the file's "fxbd" blocks number them (12 is not used).
enum FXVariableID : uint8_t {
    kFXValue = 1,
    kFXValueControl = 2,
    kFXOutputRangeTop = 3,
    kFXOutputRangeBottom = 4,
    kFXInputRangeTop = 5,
    kFXInputRangeBottom = 6,
    kFXOutputScale = 7,
    kFXBassORTop = 8,
    kFXBassORBottom = 9,
    kFXBassIRTop = 10,
    kFXBassIRBottom = 11,
    kFXGridORTop = 13,
    kFXGridORBottom = 14,
    kFXGridIRTop = 15,
    kFXGridIRBottom = 16,
};
constexpr uint8_t kFXVariableIDLimit = 17;

struct FXParameterVariables {
    SharedValue<uint8_t> enabled;
    SharedValue<uint8_t> hasCenter;  // 128 reads as exactly 0.5 (value / 256)
    std::array<SharedValue<uint32_t>, kFXVariableIDLimit> fields{};
};

struct FXVariables {
    SharedValue<uint32_t> blendMode;
    std::array<FXParameterVariables, 2> parameters;
    SharedValue<bool> changed;
};

class FXVariableManager {
public:
    // Global indexes of an effect slot's store.
    static constexpr uint32_t kGlobalSelectedEffect = 129;
    static constexpr uint32_t kGlobalMix = 130;

    // Creates the default store once, filled with the factory settings of the built-in effects
    // and of every registered effect class; later calls answer the existing one.
    static FXVariableManager* createDefaultManagerWithCapacity(uint32_t capacity);
    static FXVariableManager* defaultManager();
    static void releaseDefaultManager();

    // Copies of the default store's records where it has them, the zero defaults elsewhere.
    explicit FXVariableManager(uint32_t capacity);
    FXVariableManager(const FXVariableManager&) = delete;
    FXVariableManager& operator=(const FXVariableManager&) = delete;

    uint32_t capacity() const { return _maxFX; }

    // Getters answer 0 for a tag at or beyond the capacity or an index above 1.
    uint32_t getFX(FXVariableID id, uint32_t tag, uint32_t index) const;
    bool getFXValueEnabled(uint32_t tag, uint32_t index) const;
    bool getFXHasCenter(uint32_t tag, uint32_t index) const;
    uint32_t getFXBlendMode(uint32_t tag) const;
    const FXVariables* getVariableStuct(uint32_t tag) const;
    // 128..130; any other index 0.
    uint8_t getGlobal(uint32_t index) const;

    // Setters ignore the same out-of-range arguments; each marks the record changed.
    void SAFESetFX(FXVariableID id, uint32_t tag, uint32_t index, uint32_t value);
    void SAFESetFXBlendMode(uint32_t tag, uint32_t blendMode);
    // Blend mode 0 and the parameter's enabled, value, control, output scale and centre flags.
    void SAFESetVariablesOfFX(uint32_t tag, uint32_t index, bool enabled, uint32_t value, FXControlType valueControl,
                              uint32_t scale, bool center);
    void SAFESetGlobal(uint32_t index, uint8_t value);

    // The file reader's setters: they do not mark the record changed. setFX ignores an index
    // above 1, a tag at or beyond the capacity and an id outside 1..16; id 12 changes nothing.
    void setFXBlendMode(uint32_t tag, uint32_t blendMode);
    void setFX(uint32_t tag, uint32_t index, uint8_t valueID, uint8_t valueData);

    // The title a file names the effect by; none for a tag without a title.
    std::optional<std::string> getFXString(uint32_t tag) const;
    // The first tag below the capacity with the title; 0 when none.
    uint32_t tagFromString(const std::string& title) const;

    // The whole store; `selectedTag` is the owner's selected effect. YES when the file was
    // written whole.
    bool writeToFile(const std::string& path, uint32_t selectedTag) const;
    // Reads the whole store. Nothing changes unless the file is whole and of version 100; the
    // effect the file names as selected (by title) goes to *selectedTag when it is known here.
    PresetFileStatus readFromFile(const std::string& path, std::optional<uint32_t>* selectedTag = nullptr);
    // One effect, as a per-media settings file; NO for a tag at or beyond the capacity.
    bool writeEffect(uint32_t tag, const std::string& path) const;
    // Reads a single-effect file; answers the tag of its last effect object, 0 when it has none
    // or cannot be read.
    uint32_t readEffectFromFileAt(const std::string& path, std::optional<uint32_t>* selectedTag = nullptr);
    // Applies the chunks of an effect object; answers the last effect named, 0 when none.
    uint32_t parseFXObject(const std::vector<PresetChunk>& chunks);

private:
    void setZeroDefaults(FXVariables& record) const;
    void fillFactoryDefaults();
    FXParameterVariables* parameter(uint32_t tag, uint32_t index);
    const FXParameterVariables* parameter(uint32_t tag, uint32_t index) const;
    // Applies an "fxid", "bmid" or "fxbd" chunk to the current effect.
    void applyEffectChunk(const PresetChunk& chunk, uint32_t& current);
    void applyGlobals(const PresetChunk& chunk);
    std::optional<uint32_t> selectedTagFromChunk(const PresetChunk& chunk) const;
    // The "bmid" and the two "fxbd" chunks of an effect.
    template <class Sink>
    void addEffectBody(Sink& sink, uint32_t tag) const;

    std::vector<FXVariables> _variables;
    std::array<SharedValue<uint8_t>, 3> _globalVariables{};
    uint32_t _maxFX = 0;
};

}  // namespace prasket
