// What a theme reads to draw a preset list (the twelve presets of one bank) and a bank strip
// (the row of numbered bank cells). The two views belong to the presets' panels; the theme
// sees them only through these interfaces, so the kit does not depend on the preset engine.
//
// Both views are unflipped (y up); every rectangle is in the view's own coordinates.
//
// Main thread only (drawing code).
#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

namespace prasket {

class PresetListFace {
public:
    virtual ~PresetListFace() = default;

    virtual QRectF bounds() const = 0;
    static constexpr bool isFlipped() { return false; }
    virtual bool hasBank() const = 0;
    // The rows: the bank's preset count, 12 without a bank.
    virtual unsigned numPresets() const = 0;
    // The name of the preset in a row; none without a bank or a preset there.
    virtual std::optional<QString> presetDisplayName(unsigned index) const = 0;
    virtual QRectF presetRect(unsigned index) const = 0;
    virtual unsigned selectedPresetIndex() const = 0;
    // Whether the rows show their preset's target (effect presets).
    virtual bool displaysTarget() const = 0;
    // 0 deck A, 1 deck B, 2 the output; any other value shows no mark.
    virtual uint32_t presetTarget(unsigned index) const = 0;
};

class PresetBankListFace {
public:
    virtual ~PresetBankListFace() = default;

    virtual QRectF bounds() const = 0;
    static constexpr bool isFlipped() { return false; }
    virtual int numBanks() const = 0;
    virtual int selectedBank() const = 0;
    // The drawn cell of bank i, inset and spaced by the theme's bank-list metrics.
    virtual QRectF buttonDisplayRect(int index) const = 0;
};

}  // namespace prasket
