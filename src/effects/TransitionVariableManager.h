// TransitionVariableManager: the transition store. For every transition tag it keeps whether the
// transition has a parameter and the parameter's byte 0..255; besides that one global word
// (index 128), the selected transition tag. It reads and writes the transition preset file,
// which also names the selected transition by its title in a chunk "trsl" (tags of plug-ins and
// compositions change between launches); readers that do not know the chunk skip it.
//
// The Random tag 0xFFFF lies outside every store: its value reads 0 and is never written.
//
// Threads: no lock. The main thread (panel, presets, files) and the display-link thread (control
// table) write single words; files are read and written on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/PresetChunkFile.h"
#include "effects/SharedValue.h"

namespace prasket {

struct TransitionVariables {
    SharedValue<uint8_t> enabled;
    SharedValue<uint32_t> value;
    SharedValue<bool> changed;
};

class TransitionVariableManager {
public:
    static constexpr uint32_t kGlobalSelectedTransition = 128;

    // Creates the default store once, filled with the factory settings of the built-in
    // transitions; later calls answer the existing one.
    static TransitionVariableManager* createDefaultManagerWithCapacity(uint32_t capacity);
    static TransitionVariableManager* defaultManager();
    static void releaseDefaultManager();

    explicit TransitionVariableManager(uint32_t capacity);
    TransitionVariableManager(const TransitionVariableManager&) = delete;
    TransitionVariableManager& operator=(const TransitionVariableManager&) = delete;

    uint32_t capacity() const { return _maxTransitions; }

    // 0 unless the index is 0 and the tag lies inside the capacity.
    bool getTransitionValueEnabled(uint32_t tag, uint32_t index) const;
    uint32_t getTransitionValue(uint32_t tag, uint32_t index) const;
    const TransitionVariables* getVariableStuct(uint32_t tag) const;
    void SAFESetVariablesOfTransition(uint32_t tag, uint32_t index, bool enabled, uint32_t value);
    void SAFESetTransition(uint32_t tag, uint32_t index, uint32_t value);
    // Only index 128.
    uint32_t getGlobal(uint32_t index) const;
    void SAFESetGlobal(uint32_t index, uint32_t value);

    std::optional<std::string> getTransitionString(uint32_t tag) const;
    // The first tag below the capacity with the title, 0 when none.
    uint32_t tagFromString(const std::string& title) const;
    // The reader's setter: index 0 and id 1 (the value's byte) only; not marked changed.
    void setTransition(uint32_t tag, uint32_t index, uint8_t valueID, uint8_t valueData);

    bool writeToFile(const std::string& path) const;
    // Nothing changes unless the file is whole and of version 100.
    PresetFileStatus readFromFile(const std::string& path);
    void parseTransitionObject(const std::vector<PresetChunk>& chunks);

private:
    std::vector<TransitionVariables> _variables;
    SharedValue<uint32_t> _globalVariables;
    uint32_t _maxTransitions = 0;
};

}  // namespace prasket
