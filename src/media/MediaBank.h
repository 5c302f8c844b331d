// The media bank: the user's row of 16 media files kept at hand for loading onto the decks.
// Each slot is empty or holds one MediaBankItem (a media path and its thumbnail, loaded when
// first drawn). Slot positions are stable: an empty slot between filled ones stays empty.
// The bank reads and writes itself as "MediaBank.xml"; PresetMediaBank wraps a bank so that
// whole banks can be stored and recalled as presets.
//
// Paths are compared as exact strings. A thumbnail's file name is derived from the MD5 digest
// of the media path, never from the path itself, so a path read from a file cannot name a
// place outside the Images folder.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace pugi {
class xml_node;
}

namespace prasket {

class MediaBankItem {
public:
    MediaBankItem() = default;
    explicit MediaBankItem(std::string path) : _path(std::move(path)) {}

    const std::string& path() const { return _path; }
    void setPath(const std::string& path);
    // The thumbnail; null until loadImage found the file.
    const QImage& image() const { return _image; }
    // The thumbnail's path relative to the Images folder (none for an empty path).
    std::optional<std::string> stringImageFile() const { return previewImagePathForPath(_path); }
    // Reads the thumbnail when none is loaded yet; a missing file leaves the image null.
    void loadImage();
    // Drops the loaded thumbnail and reads the file again (after a new thumbnail was made).
    void reloadImage();

    // "AA/BB/<30 hex digits>.jpg", made from the digest of `path`; creates the two folders.
    static std::optional<std::string> previewImagePathForPath(const std::string& path);
    // "<settings folder>/Images", created when missing.
    static std::string pathForPreviewImages();

private:
    std::string _path;
    QImage _image;
};

class MediaBank {
public:
    static constexpr int kSlotCount = 16;
    using Item = std::shared_ptr<MediaBankItem>;

    MediaBank() = default;

    // Empties this bank, then puts a new item with the same path at each filled index of `other`.
    void copyFromMediaBank(const MediaBank* other);
    // A new item with the path in the first empty slot; nothing when the bank is full.
    void addMediaPath(const std::string& path);
    bool addMedia(Item item);
    // Empties the first slot whose path equals the item's path.
    bool removeMedia(const Item& item);
    bool removeMediaAtIndex(int index);
    // False for an index outside 0..15 or a slot already holding this very path.
    bool insertMediaPath(const std::string& path, int index);
    // Moves a path to another slot, shifting the items between them; nothing for a path not in
    // the bank or a target outside 0..15.
    void moveMediaPath(const std::string& path, int index);
    // False for an index outside 0..15 or a slot already holding this very item.
    bool insertMedia(Item item, int index);
    void empty();

    Item itemAtIndex(int index) const;
    unsigned mediaCount() const;
    // The n-th filled slot in slot order.
    Item nthItem(unsigned n) const;
    int indexOfMediaPath(const std::string& path) const;
    bool containsMediaPath(const std::string& path) const { return indexOfMediaPath(path) >= 0; }
    Item mediaItemForPath(const std::string& path) const;
    // The path of a filled slot chosen at random; none when the bank is empty.
    std::optional<std::string> randomMediaPath() const;

    // The `mediabank` element (one `mediaitem` per filled slot) appended to `parent`.
    void spitXML(pugi::xml_node& parent) const;
    // Reads a `mediabank` element; items replace what their positions held.
    void eatXML(const pugi::xml_node& element);
    // False when the file is missing or is not XML (the caller then imports the old library);
    // true otherwise, with an empty bank when the root is not `mediabank`.
    bool loadBankFromPath(const std::string& path);
    // Writes the file atomically; false (and a console line) with the old file kept on failure.
    bool saveBankToPath(const std::string& path) const;

private:
    void eatItemXML(const pugi::xml_node& element);

    std::array<Item, kSlotCount> _items;
};

// A media bank stored as a preset: a display name and a bank of its own.
class PresetMediaBank {
public:
    PresetMediaBank() { reset(); }
    PresetMediaBank(const PresetMediaBank& other);

    void reset();
    static std::string defaultDisplayName() { return "Empty"; }
    static std::string fileExtension() { return "PresetMediaBank"; }
    const std::string& displayName() const { return _displayName; }
    void setDisplayName(const std::string& name) { _displayName = name; }
    MediaBank& mediaBank() { return _mediaBank; }
    const MediaBank& mediaBank() const { return _mediaBank; }
    // Copies `bank` into this preset's bank; null does nothing.
    void setMediaBank(const MediaBank* bank);

    // Appends the `mediabankpreset` element to `parent`.
    void spitXML(pugi::xml_node& parent) const;
    // Reads a `mediabankpreset` element (other elements are ignored); items are added to the bank.
    void eatXML(const pugi::xml_node& element);

private:
    std::string _displayName;
    MediaBank _mediaBank;
};

}  // namespace prasket
