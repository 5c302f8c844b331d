// Twelve presets of one kind, and the files that hold presets: a single preset, a bank, and
// the per-kind bank array of the settings folder (written by the manager).
//
// A bank is always full and never replaces its preset objects: saving, resetting and reading
// change a slot's preset in place, so a reference to a slot stays valid for the bank's life.
// Main thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "presets/Preset.h"

namespace prasket::presets {

class PresetBank {
public:
    static constexpr unsigned kNumPresets = 12;

    // Twelve new presets of the kind (which must have a preset class).
    explicit PresetBank(PresetKind kind);
    PresetKind kind() const { return _kind; }
    // None above 11; the bank keeps ownership.
    Preset* presetAtIndex(unsigned index) const { return index < kNumPresets ? _presets[index].get() : nullptr; }
    unsigned numPresets() const { return kNumPresets; }

    // Appends the "bank" element with the twelve presets' elements.
    void spitXML(pugi::xml_node parent) const;
    // Child n of a "bank" element goes to slot n (n below 12), even when the slot's kind does not
    // take it; slots without a child stay as they are. Another element: logged, nothing read, false.
    bool eatXML(pugi::xml_node element);

private:
    PresetKind _kind;
    std::array<std::unique_ptr<Preset>, kNumPresets> _presets;
};

enum class PresetFileResult {
    Read,
    Missing,
    Foreign,     // parsed, but its root is not what the reader takes; nothing read
    Unreadable,  // exists but does not parse even leniently; moved aside to "<name>.unreadable"
};

// Single-preset file: the preset's element as the document root.
bool writePresetFile(const Preset& preset, const std::string& path);
PresetFileResult readPresetFile(Preset& preset, const std::string& path);
// Bank file: a "bank" root; the extension is the kind's followed by "Bank".
std::string bankFileExtension(PresetKind kind);
bool writeBankFile(const PresetBank& bank, const std::string& path);
PresetFileResult readBankFile(PresetBank& bank, const std::string& path);

// The clipboard record of one preset: under its kind's type, an XML document whose root is named
// like the type and holds the preset's element. Presets never cross kinds: a record of another
// type, bytes that do not parse or a root without a child change nothing (false).
std::string pasteboardType(PresetKind kind);
std::string pasteboardRecord(const Preset& preset);
bool pastePasteboardRecord(Preset& preset, const std::string& type, const std::string& bytes);

}  // namespace prasket::presets
