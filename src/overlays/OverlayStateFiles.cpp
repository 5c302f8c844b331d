/*
 * Carries the overlay sources between the settings folder and the state model. Loading pushes what
 * could be read into the model through its setters, then notes the model's change counters; saving
 * compares those counters with the current ones and rewrites the files whose source moved. The two
 * effect files have no counter and are written on request, and the camera settings bypass the
 * model and go straight to the caller. Unreadable content ends up in keepAside, which moves the
 * file away and records the reason.
 */
#include "overlays/OverlayStateFiles.h"

#include <plist/plist.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "overlays/OverlayStateModel.h"
#include "platform/FileWriting.h"

namespace prasket {

namespace {

constexpr const char* kQualityNames[] = {"High", "Medium", "Low"};

// Frees the whole tree from its root, so nodes added to an owned dictionary must not be freed on
// their own.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(plist_t(node)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// Walks from lead byte to lead byte, taking the sequence length from the top bits. For C3 A9, C3
// shifted by 5 gives 6, so the length is 2; A9 masked with C0 gives 80, and the index moves on by
// 2. A zero byte is refused although UTF-8 allows it; empty text passes.
bool validUTF8(const std::string& text)
{
    size_t index = 0;
    while (index < text.size()) {
        const auto byte = uint8_t(text[index]);
        if (byte == 0) return false;
        const size_t length = byte < 0x80           ? 1
                              : (byte >> 5) == 0x6  ? 2
                              : (byte >> 4) == 0xE  ? 3
                              : (byte >> 3) == 0x1E ? 4
                                                    : 0;
        // Length 0 means a byte that cannot start a character. The size test must come before the
        // loop below, which would otherwise read past the end of a cut-off sequence.
        if (length == 0 || index + length > text.size()) return false;
        for (size_t next = 1; next < length; ++next)
            if ((uint8_t(text[index + next]) & 0xC0) != 0x80) return false;
        index += length;
    }
    return true;
}

// A file that cannot be opened gives none, while an empty file gives an empty string; the callers
// treat the two differently.
std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The dictionary of a property-list file; none when missing. `why` is set when the file is
// there but is not a property-list dictionary.
Plist readDictionary(const std::string& path, std::string& why)
{
    const std::optional<std::string> bytes = readFile(path);
    if (!bytes) return nullptr;
    plist_t root = nullptr;
    // The parser takes a 32-bit length. An empty or larger file skips it, leaves root null and is
    // reported like any other content that is no dictionary.
    if (!bytes->empty() && bytes->size() < UINT32_MAX) plist_from_memory(bytes->data(), uint32_t(bytes->size()), &root);
    // Ownership is taken before the type check, so a root of another type is freed on the early
    // return.
    Plist owned(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        why = "not a property list dictionary";
        return nullptr;
    }
    return owned;
}

// The string under the key: none when absent; `why` set when present but not a string.
std::optional<std::string> dictionaryString(plist_t dictionary, const char* key, std::string& why)
{
    plist_t item = plist_dict_get_item(dictionary, key);
    if (!item) return std::nullopt;
    if (plist_get_node_type(item) != PLIST_STRING) {
        why = std::string("\"") + key + "\" is not a string";
        return std::nullopt;
    }
    char* value = nullptr;
    // The library hands out an allocated copy, which is freed once the string has its own.
    plist_get_string_val(item, &value);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

// A failed conversion returns before the file is touched, so the previous content stays.
bool writeDictionary(const std::string& path, plist_t dictionary)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dictionary, &xml, &length);
    if (!xml) return false;
    const std::string content(xml, length);
    plist_to_xml_free(xml);
    return platform::writeFileAtomically(path, content);
}

}  // namespace

std::optional<int> pipQualityFromName(const std::string& name)
{
    for (int quality = 0; quality < 3; ++quality)
        if (name == kQualityNames[quality]) return quality;
    return std::nullopt;
}

std::optional<std::string> pipQualityName(int quality)
{
    // Keeps the index within the three names.
    if (quality < 0 || quality > 2) return std::nullopt;
    return kQualityNames[quality];
}

OverlayStateFiles::OverlayStateFiles(std::string settingsFolder) : folder(std::move(settingsFolder)) {}

std::string OverlayStateFiles::pathFor(const char* name) const
{
    // A failure to make the folder is not reported here; it shows when the following read or write
    // fails.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (std::filesystem::path(folder) / name).string();
}

void OverlayStateFiles::keepAside(const std::string& path, const std::string& why)
{
    keepUnreadableFileAside(path, why);
    reported.push_back(path + ": " + why);
}

// Missing and unreadable files both give none, so load leaves the model's value alone in either
// case.
std::optional<std::string> OverlayStateFiles::readText(const char* name)
{
    const std::string path = pathFor(name);
    std::optional<std::string> text = readFile(path);
    if (text && !validUTF8(*text)) {
        keepAside(path, "not UTF-8 text");
        return std::nullopt;
    }
    return text;
}

bool OverlayStateFiles::writeText(const char* name, const std::string& text)
{
    return platform::writeFileAtomically(pathFor(name), text);
}

void OverlayStateFiles::load(OverlayStateModel& state)
{
    if (std::optional<std::string> image = readText(kImageFile)) state.setImagePath(*image);
    if (std::optional<std::string> font = readText(kFontFile)) state.setFont(*font);

    const std::string compositionPath = pathFor(kCompositionFile);
    std::string why;
    if (Plist dictionary = readDictionary(compositionPath, why)) {
        const std::optional<std::string> path = dictionaryString(dictionary.get(), "QCPath", why);
        // A dictionary without QCPath is valid and means no composition. One whose QCPath is not a
        // string sets the reason, so the model is left alone and the file is kept aside below.
        if (why.empty()) state.setCompositionPath(path.value_or(""));
    }
    if (!why.empty()) keepAside(compositionPath, why);

    const auto loadEffect = [&](const char* name, OverlayEffectSettings& settings) {
        const std::string path = pathFor(name);
        std::string whyEffect;
        if (!settings.readFromFile(path, &whyEffect) && !whyEffect.empty()) keepAside(path, whyEffect);
    };
    loadEffect(kTextEffectFile, state.textEffect());
    loadEffect(kImageEffectFile, state.imageEffect());

    // Taken after the setters have run, since these move the counters. A path loaded into a fresh
    // model moves the image count from 0 to 1; noting 1 here stops the next save from rewriting
    // the file just read.
    savedFontCount = state.fontCount();
    savedImageCount = state.imageCount();
    savedCompositionCount = state.compositionCount();
}

void OverlayStateFiles::saveChangedSources(const OverlayStateModel& state)
{
    const auto logFailure = [](bool written, const char* name) {
        if (!written) DebugLogger::logMessage(std::string("The overlay file ") + name + " could not be written");
        return written;
    };
    // The count is read before the value. If another thread changes the font in between, the newer
    // font is written under the older count and the next call writes again; the other way round, a
    // change could be missed.
    if (const uint32_t count = state.fontCount(); count != savedFontCount) {
        // The count is noted only after a successful write, so a failed one is tried again at the
        // next call.
        if (logFailure(writeText(kFontFile, state.font()), kFontFile)) savedFontCount = count;
    }
    if (const uint32_t count = state.imageCount(); count != savedImageCount) {
        if (logFailure(writeText(kImageFile, state.imagePath()), kImageFile)) savedImageCount = count;
    }
    if (const uint32_t count = state.compositionCount(); count != savedCompositionCount) {
        Plist dictionary(plist_new_dict());
        const std::string path = state.compositionPath();
        // The dictionary takes over the new node. With an empty path it stays empty, which load
        // reads as no composition.
        if (!path.empty()) plist_dict_set_item(dictionary.get(), "QCPath", plist_new_string(path.c_str()));
        if (logFailure(writeDictionary(pathFor(kCompositionFile), dictionary.get()), kCompositionFile))
            savedCompositionCount = count;
    }
}

void OverlayStateFiles::saveEffectSettings(OverlayStateModel& state)
{
    if (!state.textEffect().writeToFile(pathFor(kTextEffectFile)))
        DebugLogger::logMessage(std::string("The overlay file ") + kTextEffectFile + " could not be written");
    if (!state.imageEffect().writeToFile(pathFor(kImageEffectFile)))
        DebugLogger::logMessage(std::string("The overlay file ") + kImageEffectFile + " could not be written");
}

// One entry of the wrong type rejects the whole file, because the reason survives the later
// lookups. An unknown quality name does not: it leaves the quality unset and the device name is
// still used.
std::optional<PIPVideoInputSettings> OverlayStateFiles::loadPIPVideoInputSettings()
{
    const std::string path = pathFor(kVideoInputFile);
    std::string why;
    Plist dictionary = readDictionary(path, why);
    PIPVideoInputSettings settings;
    if (dictionary) {
        if (std::optional<std::string> name = dictionaryString(dictionary.get(), "DeviceName", why))
            settings.deviceName = *name;
        if (std::optional<std::string> quality = dictionaryString(dictionary.get(), "Quality", why))
            settings.quality = pipQualityFromName(*quality);
    }
    if (!why.empty()) {
        keepAside(path, why);
        return std::nullopt;
    }
    if (!dictionary) return std::nullopt;
    return settings;
}

bool OverlayStateFiles::savePIPVideoInputSettings(const PIPVideoInputSettings& settings)
{
    Plist dictionary(plist_new_dict());
    plist_dict_set_item(dictionary.get(), "DeviceName", plist_new_string(settings.deviceName.c_str()));
    // An unset quality, or one outside 0 to 2, leaves the key out, and loading then gives an unset
    // quality again.
    if (settings.quality)
        if (std::optional<std::string> name = pipQualityName(*settings.quality))
            plist_dict_set_item(dictionary.get(), "Quality", plist_new_string(name->c_str()));
    return writeDictionary(pathFor(kVideoInputFile), dictionary.get());
}

}  // namespace prasket
