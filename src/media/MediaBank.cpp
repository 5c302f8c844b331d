/*
 * Keeps a fixed row of media slots, any of which may be empty, and stores it as XML. Slots hold
 * shared items made of a path and a preview image that is loaded on request. Lookups go by path
 * and answer the lowest matching slot, and removing an item leaves a gap instead of closing up the
 * row, so positions stay stable. Loading goes from loadBankFromPath through eatXML to eatItemXML,
 * and saving goes through spitXML; PresetMediaBank wraps a bank with a display name and nests the
 * same XML.
 */
#include "media/MediaBank.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "core/NSMD5HashFile.h"
#include "core/UnreadableFile.h"
#include "media/MediaXML.h"
#include "platform/StandardPaths.h"

namespace prasket {

namespace {

bool validIndex(int index)
{
    return index >= 0 && index < MediaBank::kSlotCount;
}

}  // namespace

// Only the path changes: an image that is already loaded stays until reloadImage drops it.
void MediaBankItem::setPath(const std::string& path)
{
    _path = path;
}

// Does nothing once an image is held. A failed load leaves the image null, so the next call tries
// again.
void MediaBankItem::loadImage()
{
    if (!_image.isNull()) return;
    if (const auto relative = stringImageFile())
        _image.load(QString::fromStdString(pathForPreviewImages() + "/" + *relative));
}

void MediaBankItem::reloadImage()
{
    // Cleared first, because loadImage returns at once while an image is present.
    _image = QImage();
    loadImage();
}

// The result is relative to the preview folder, which loadImage puts in front of such a name
// before it reads the file.
std::optional<std::string> MediaBankItem::previewImagePathForPath(const std::string& path)
{
    const auto relative = NSMD5HashFile::stringToPath(path, pathForPreviewImages());
    if (!relative) return std::nullopt;
    return *relative + ".jpg";
}

std::string MediaBankItem::pathForPreviewImages()
{
    const std::string folder = platform::settingsFolder() + "/Images";
    platform::ensureFolder(folder);
    return folder;
}

// Makes new items from the paths instead of sharing the old ones, so a later setPath in one bank
// does not reach the other; loaded images are not carried over. The other bank must not be this
// one, as the slots are emptied before it is read. Null leaves this bank empty.
void MediaBank::copyFromMediaBank(const MediaBank* other)
{
    empty();
    if (!other) return;
    for (int i = 0; i < kSlotCount; ++i)
        if (other->_items[i]) _items[i] = std::make_shared<MediaBankItem>(other->_items[i]->path());
}

void MediaBank::addMediaPath(const std::string& path)
{
    addMedia(std::make_shared<MediaBankItem>(path));
}

// Takes the first empty slot, so gaps are filled before the end of the row. A full bank answers
// false and is unchanged. The same path may be added more than once.
bool MediaBank::addMedia(Item item)
{
    if (!item) return false;
    for (Item& slot : _items) {
        if (!slot) {
            slot = std::move(item);
            return true;
        }
    }
    return false;
}

bool MediaBank::removeMedia(const Item& item)
{
    if (!item) return false;
    // Matched by path, not by identity: the slot emptied is the first with an equal path, even if
    // it holds another object.
    const int index = indexOfMediaPath(item->path());
    if (index < 0) return false;
    _items[index].reset();
    return true;
}

bool MediaBank::removeMediaAtIndex(int index)
{
    if (!validIndex(index) || !_items[index]) return false;
    _items[index].reset();
    return true;
}

bool MediaBank::insertMediaPath(const std::string& path, int index)
{
    // Refusing an equal path keeps the existing item together with its loaded image; any other
    // item in the slot is replaced.
    if (!validIndex(index) || (_items[index] && _items[index]->path() == path)) return false;
    _items[index] = std::make_shared<MediaBankItem>(path);
    return true;
}

// Moving onto an empty slot just vacates the old one. Otherwise the items between shift one place
// towards the gap: moving A from slot 0 to 2 in A, B, C gives B, C, A. The moved path becomes a
// new item, so its image has to be loaded again.
void MediaBank::moveMediaPath(const std::string& path, int target)
{
    const int from = indexOfMediaPath(path);
    if (!validIndex(target) || from < 0) return;
    if (!_items[target]) {
        _items[from].reset();
    } else if (from < target) {
        for (int i = from; i < target; ++i)
            _items[i] = std::move(_items[i + 1]);
    } else if (from > target) {
        for (int i = from; i > target; --i)
            _items[i] = std::move(_items[i - 1]);
    }
    _items[target] = std::make_shared<MediaBankItem>(path);
}

bool MediaBank::insertMedia(Item item, int index)
{
    // Compares the pointers, so a different item with the same path does replace the one there.
    // The caller's item is shared, not copied.
    if (!item || !validIndex(index) || _items[index] == item) return false;
    _items[index] = std::move(item);
    return true;
}

void MediaBank::empty()
{
    for (Item& slot : _items)
        slot.reset();
}

MediaBank::Item MediaBank::itemAtIndex(int index) const
{
    return validIndex(index) ? _items[index] : nullptr;
}

unsigned MediaBank::mediaCount() const
{
    unsigned count = 0;
    for (const Item& slot : _items)
        if (slot) ++count;
    return count;
}

MediaBank::Item MediaBank::nthItem(unsigned n) const
{
    for (const Item& slot : _items) {
        // n is counted down only at filled slots: with A, empty, B and n = 1, A lowers n to 0, the
        // gap is skipped and B is returned.
        if (slot && n-- == 0) return slot;
    }
    return nullptr;
}

std::optional<std::string> MediaBank::randomMediaPath() const
{
    const unsigned count = mediaCount();
    // Has to come before the draw, because count - 1 would wrap round for an unsigned 0.
    if (count == 0) return std::nullopt;
    // Each thread has its own generator, seeded once, so concurrent calls share no random state.
    static thread_local std::minstd_rand generator{std::random_device{}()};
    const Item item = nthItem(std::uniform_int_distribution<unsigned>(0, count - 1)(generator));
    if (!item) return std::nullopt;
    return item->path();
}

int MediaBank::indexOfMediaPath(const std::string& path) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (_items[i] && _items[i]->path() == path) return i;
    return -1;
}

MediaBank::Item MediaBank::mediaItemForPath(const std::string& path) const
{
    const int index = indexOfMediaPath(path);
    return index >= 0 ? _items[index] : nullptr;
}

void MediaBank::spitXML(pugi::xml_node& parent) const
{
    pugi::xml_node bank = parent.append_child("mediabank");
    for (int i = 0; i < kSlotCount; ++i) {
        // Empty slots are left out; the position attribute lets the gaps come back on loading.
        if (!_items[i]) continue;
        pugi::xml_node item = bank.append_child("mediaitem");
        item.append_attribute("position") = i;
        item.append_child("path").text().set(_items[i]->path().c_str());
    }
}

// A missing or non-numeric position counts as slot 0, and one out of range drops the item. When
// two elements name the same slot, the later one wins.
void MediaBank::eatItemXML(const pugi::xml_node& element)
{
    const int position = element.attribute("position").as_int(0);
    if (!validIndex(position)) return;
    const auto path = lastChildText(element, "path");
    if (!path) return;
    _items[position] = std::make_shared<MediaBankItem>(*path);
}

// Adds to what the bank holds: slots that the XML does not name keep their items. Call empty first
// for an exact load.
void MediaBank::eatXML(const pugi::xml_node& element)
{
    if (std::strcmp(element.name(), "mediabank") != 0) return;
    for (pugi::xml_node child : element.children("mediaitem"))
        eatItemXML(child);
}

bool MediaBank::loadBankFromPath(const std::string& path)
{
    std::error_code error;
    // The error_code form of exists does not throw, so a path that cannot be examined counts as
    // missing.
    if (path.empty() || !std::filesystem::exists(path, error)) return false;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = loadXMLFile(document, path);
    // A file that fails to parse is put aside under its parse error before any slot has been
    // changed.
    if (!parsed) {
        keepUnreadableFileAside(path, parsed.description());
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "mediabank") == 0) eatXML(root);
    return true;
}

bool MediaBank::saveBankToPath(const std::string& path) const
{
    pugi::xml_document document;
    startXMLDocument(document);
    spitXML(document);
    return saveXMLDocumentAtomically(document, path);  // a failure is reported with its path there
}

PresetMediaBank::PresetMediaBank(const PresetMediaBank& other) : _displayName(other._displayName)
{
    // The slots hold shared pointers, so a member-wise copy would make both presets share their
    // items; this gives the new one its own.
    _mediaBank.copyFromMediaBank(&other._mediaBank);
}

void PresetMediaBank::reset()
{
    _displayName = defaultDisplayName();
    _mediaBank.empty();
}

void PresetMediaBank::setMediaBank(const MediaBank* bank)
{
    // Null leaves the preset's bank as it is, whereas copyFromMediaBank itself would empty it.
    if (bank) _mediaBank.copyFromMediaBank(bank);
}

void PresetMediaBank::spitXML(pugi::xml_node& parent) const
{
    pugi::xml_node preset = parent.append_child("mediabankpreset");
    preset.append_child("displayname").text().set(_displayName.c_str());
    _mediaBank.spitXML(preset);
}

// The children may come in any order, and one that is absent leaves its part of the preset
// unchanged.
void PresetMediaBank::eatXML(const pugi::xml_node& element)
{
    if (std::strcmp(element.name(), "mediabankpreset") != 0) return;
    for (pugi::xml_node child : element.children()) {
        if (std::strcmp(child.name(), "displayname") == 0)
            _displayName = child.text().get();
        else if (std::strcmp(child.name(), "mediabank") == 0)
            _mediaBank.eatXML(child);
    }
}

}  // namespace prasket
