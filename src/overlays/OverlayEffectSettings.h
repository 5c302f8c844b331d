// The overlay effect choice of one overlay (text or image): which of the seven overlay effects
// draws it and one value per effect, so that switching effects brings back each effect's own
// value, kept in the overlay effect preset file ("TextFX1Presets", "ImageFX1Presets").
//
// The file is a chunk file: "vrsn" (version 100 and a banner), then per effect with a title
// "fxid" (the title), "glbd" (bytes 128, global 128, 129, global 129; global 129 is the chosen
// effect) and "fxbd" (slot 0, id 1, the value's low byte).
//
// The choice and the value are written by the main thread (window, control table, files) and by
// the frame thread (presets) and read by the frame; every field is a single atomic word, so no
// lock is needed and a reader may see a new choice with the previous value for one frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace prasket {

struct OverlayFXVariables {
    std::atomic<uint8_t> valueEnabled{0};  // the effect uses its value
    std::atomic<uint32_t> value{0};        // 0..255
    std::atomic<uint8_t> hasCenter{0};     // the value is read against 256 instead of 255
};

class OverlayFXVariableManager {
public:
    static constexpr uint32_t kCapacity = 7;

    // A store starting from the defaults: None without a value, Scroll 85, Blink 128, the rest 0.
    OverlayFXVariableManager();

    uint8_t getGlobal(uint32_t tag) const;  // 128 or 129; 0 otherwise
    void setGlobal(uint32_t tag, uint8_t value);
    uint8_t valueEnabled(uint32_t tag) const;
    uint32_t value(uint32_t tag) const;
    bool hasCenter(uint32_t tag) const;
    void setValue(uint32_t tag, uint32_t value);
    // Applies one id/data pair of an "fxbd" chunk: only slot 0, id 1, a known tag.
    void setFX(uint32_t tag, uint8_t index, uint8_t valueID, uint8_t data);

    bool writeToFile(const std::string& path) const;
    // False when the file cannot be opened; false with `whyUnreadable` set when it is there but
    // damaged (a chunk running past the end, a version this program does not read): then nothing
    // after the damage is taken.
    bool readFromFile(const std::string& path, std::string* whyUnreadable);

private:
    std::array<OverlayFXVariables, kCapacity> variables;
    std::atomic<uint8_t> global128{0}, global129{0};
};

class OverlayEffectSettings {
public:
    // The chosen effect (None for an unknown tag) and its value brought back from the store.
    void selectEffect(uint32_t tag);
    // Sets the chosen effect's value, 0..1, kept as 0..255.
    void setValue1(double value);
    uint32_t selectTag() const { return selected.load(); }
    double value1() const;

    OverlayFXVariableManager& variableManager() { return store; }
    // The chosen effect and its value taken from the store (after a file was read).
    void loadVariablesFromVariableManager();
    bool readFromFile(const std::string& path, std::string* whyUnreadable);
    bool writeToFile(const std::string& path) const { return store.writeToFile(path); }

private:
    OverlayFXVariableManager store;
    std::atomic<uint32_t> selected{0};
    std::atomic<uint32_t> value1Int{0};
};

}  // namespace prasket
