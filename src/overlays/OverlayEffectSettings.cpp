/*
 * Stores one value per overlay effect plus the chosen effect, and saves and loads them as a chunk
 * file. OverlayEffectSettings keeps the current choice and its value in two atomics for quick
 * reading, and the variable manager below it holds the lasting copy. Changes go to both, while
 * loading a file fills the manager first and then refreshes the two atomics from it. Global 129
 * carries the chosen tag through the file.
 */
#include "overlays/OverlayEffectSettings.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryFileIO.h"
#include "overlays/OverlayEffectUnits.h"

namespace prasket {

namespace {

constexpr uint32_t kFileVersion = 100;
constexpr const char* kVersionText = "100/Prasket Overlay Effect Preset File prasket/overlays";

// A tag without a title compares unequal to any string. An unknown title gives 0, the same as the
// first effect, and readFromFile applies no values for tag 0.
uint32_t tagFromString(const std::string& title)
{
    for (uint32_t tag = 0; tag < OverlayFXVariableManager::kCapacity; ++tag)
        if (OverlayEffectUtils::shared().getTitleForTag(tag) == title) return tag;
    return 0;
}

// Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. Clamping comes before the conversion
// because converting an out-of-range double to an integer is undefined.
uint32_t toValueInt(double value)
{
    return uint32_t(std::clamp(value * 255.0 + 0.5, 0.0, 255.0));
}

}  // namespace

OverlayFXVariableManager::OverlayFXVariableManager()
{
    struct Default {
        uint8_t enabled;
        uint32_t value;
    };
    // Indexed by tag, each row holding the enabled flag and the starting value.
    constexpr Default defaults[kCapacity] = {{0, 0}, {1, 85}, {1, 128}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    for (uint32_t tag = 0; tag < kCapacity; ++tag) {
        variables[tag].valueEnabled = defaults[tag].enabled;
        variables[tag].value = defaults[tag].value;
    }
}

uint8_t OverlayFXVariableManager::getGlobal(uint32_t tag) const
{
    return tag == 128 ? global128.load() : tag == 129 ? global129.load() : 0;
}

void OverlayFXVariableManager::setGlobal(uint32_t tag, uint8_t value)
{
    // Other tags are ignored, so unknown globals in a file change nothing.
    if (tag == 128) global128 = value;
    if (tag == 129) global129 = value;
}

uint8_t OverlayFXVariableManager::valueEnabled(uint32_t tag) const
{
    return tag < kCapacity ? variables[tag].valueEnabled.load() : 0;
}

uint32_t OverlayFXVariableManager::value(uint32_t tag) const
{
    return tag < kCapacity ? variables[tag].value.load() : 0;
}

bool OverlayFXVariableManager::hasCenter(uint32_t tag) const
{
    return tag < kCapacity && variables[tag].hasCenter.load() != 0;
}

void OverlayFXVariableManager::setValue(uint32_t tag, uint32_t value)
{
    if (tag < kCapacity) variables[tag].value = value;
}

void OverlayFXVariableManager::setFX(uint32_t tag, uint8_t index, uint8_t valueID, uint8_t data)
{
    if (index == 0 && valueID == 1) setValue(tag, data);
}

bool OverlayFXVariableManager::writeToFile(const std::string& path) const
{
    BinaryFileIO file;
    if (!file.openFileForWriting(path)) return false;
    file.setMaxArraySize(64);
    bool written = true;
    // Writes one chunk: header, contents, then the size filled in and the buffer flushed. A
    // failure stays recorded in written while the later chunks are still attempted.
    const auto chunk = [&](std::string_view tag, const auto& fill) {
        file.addHeader(tag);
        fill();
        written &= file.calculateHeaderSize() && file.flushBuffer();
    };
    chunk("vrsn", [&] { file.addString(kVersionText); });
    for (uint32_t tag = 0; tag < kCapacity; ++tag) {
        const auto title = OverlayEffectUtils::shared().getTitleForTag(tag);
        if (!title) continue;
        chunk("fxid", [&] { file.addString(*title); });
        chunk("glbd", [&] {
            // The globals are repeated for every effect; on reading, the last pair for a global
            // wins.
            const uint8_t bytes[4] = {128, global128.load(), 129, global129.load()};
            file.addUInt8Buffer(bytes, 4);
        });
        chunk("fxbd", [&] {
            const uint8_t bytes[3] = {0, 1, uint8_t(variables[tag].value.load() & 0xFF)};
            file.addUInt8Buffer(bytes, 3);
        });
    }
    // closeFile stands first so that the file is closed even when an earlier chunk failed.
    return file.closeFile() && written;
}

bool OverlayFXVariableManager::readFromFile(const std::string& path, std::string* whyUnreadable)
{
    BinaryFileIO file;
    // The reason is left untouched here, which lets the caller tell a file that does not open from
    // a damaged one.
    if (!file.openFileForReading(path)) return false;
    uint64_t version = 0;
    uint32_t current = 0;
    const auto damaged = [&](const std::string& why) {
        if (whyUnreadable) *whyUnreadable = why;
        return false;
    };
    while (file.filePosition() < file.fileSize()) {
        if (file.fileSize() - file.filePosition() < 8) return damaged("a chunk header is cut short");
        const std::optional<std::string> tag = file.readHeader();
        const uint32_t size = file.readSize();
        if (!tag || size == 0) continue;
        // The size is checked against the bytes left before any contents are read, so a corrupt
        // size cannot drive the reads below.
        if (size > uint32_t(file.fileSize() - file.filePosition())) return damaged("a chunk runs past the end");
        if (*tag == "vrsn") {
            const std::optional<std::string> text = file.readString(size);
            // Text that cannot be read adds 0, and while the version is 0 the chunks that follow
            // are passed over.
            version += text ? chunkFileVersion(*text) : 0;
            continue;
        }
        // Chunks before the version chunk are passed over; a version this program does not
        // read stops the reading, so that the file is kept rather than overwritten.
        if (version == 0) {
            file.readOver(size);
            continue;
        }
        if (version != kFileVersion) return damaged("not a version " + std::to_string(kFileVersion) + " file");
        if (*tag == "glbd") {
            uint32_t left = size;
            for (; left >= 2; left -= 2) {
                // The tag is read in its own statement because the evaluation order of function
                // arguments is not fixed.
                const uint8_t global = file.readByte();
                setGlobal(global, file.readByte());
            }
            file.readOver(left);
        } else if (*tag == "fxid") {
            const std::optional<std::string> title = file.readString(size);
            // Stays in force for the value chunks that follow, until the next title chunk.
            current = title ? tagFromString(*title) : 0;
        } else if (*tag == "fxbd" && current != 0) {
            const uint8_t index = file.readByte();
            // Chunks of size 0 were skipped above, so this cannot wrap below zero. A leftover odd
            // byte is passed over after the loop.
            uint32_t left = size - 1;
            for (; left >= 2; left -= 2) {
                const uint8_t id = file.readByte();
                setFX(current, index, id, file.readByte());
            }
            file.readOver(left);
        } else {
            file.readOver(size);
        }
    }
    if (version != kFileVersion) return damaged("no version chunk");
    return true;
}

void OverlayEffectSettings::selectEffect(uint32_t tag)
{
    const uint32_t chosen = tag < OverlayFXVariableManager::kCapacity ? tag : 0;
    selected = chosen;
    // The global has to be set before the reload, which takes the selection from it and fetches
    // that effect's stored value.
    store.setGlobal(129, uint8_t(chosen));
    loadVariablesFromVariableManager();
}

void OverlayEffectSettings::setValue1(double value)
{
    value1Int = toValueInt(value);
    store.setValue(selected, value1Int);
}

double OverlayEffectSettings::value1() const
{
    // The tag is read once, so the whole calculation uses one effect even if the choice changes
    // meanwhile.
    const uint32_t tag = selected;
    return double(value1Int.load()) / (store.hasCenter(tag) ? 256.0 : 255.0);
}

void OverlayEffectSettings::loadVariablesFromVariableManager()
{
    const uint32_t tag = store.getGlobal(129);
    // A file can put any byte in this global, so a tag outside the table falls back to 0.
    selected = tag < OverlayFXVariableManager::kCapacity ? tag : 0;
    value1Int = store.value(selected);
}

bool OverlayEffectSettings::readFromFile(const std::string& path, std::string* whyUnreadable)
{
    const bool read = store.readFromFile(path, whyUnreadable);
    // Done even after a failed read, because chunks before the damage may already have changed the
    // store.
    loadVariablesFromVariableManager();
    return read;
}

}  // namespace prasket
