// The media library of earlier versions, read once at launch when there is no MediaBank.xml:
// a keyed archive ("MediaLibrary" in the settings folder) of numbered media items and named
// banks. Only its first bank is carried over into the 16-slot media bank. The archive is
// only ever read; the archived class names (NSMediaLibraryData, NSMediaData, NSMediaBankData)
// are those the old files carry.
//
// Threads: main thread, once at launch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/MediaBank.h"
#include "platform/KeyedArchive.h"

namespace prasket {

class NSMediaData {
public:
    // "ID" "-1" and "Path" "", as a new item.
    NSMediaData();
    explicit NSMediaData(platform::ArchiveValue properties) : _properties(std::move(properties)) {}

    // The "ID" value (a number in every archive made by a release; the string "-1" in a new item).
    platform::ArchiveValue getUniqueID() const;
    // The "Path" text; none when the item has no text path.
    std::optional<std::string> getPath() const;

    platform::ArchiveValue encode() const;
    static std::optional<NSMediaData> decode(const platform::ArchiveValue& archived);

private:
    platform::ArchiveValue _properties;
};

class NSMediaBankData {
public:
    NSMediaBankData();

    std::string title() const;
    unsigned mediaCount() const { return static_cast<unsigned>(_mediaIDs.size()); }
    // The item number at `index`; none past the end.
    std::optional<platform::ArchiveValue> getMediaID(unsigned index) const;
    void setMediaIDs(std::vector<platform::ArchiveValue> ids) { _mediaIDs = std::move(ids); }

    platform::ArchiveValue encode() const;
    static std::optional<NSMediaBankData> decode(const platform::ArchiveValue& archived);

private:
    platform::ArchiveValue _properties;
    std::vector<platform::ArchiveValue> _mediaIDs;
};

class NSMediaLibraryData {
public:
    const std::vector<NSMediaData>& media() const { return _libraryMedia; }
    const std::vector<NSMediaBankData>& banks() const { return _libraryBanks; }
    void setMedia(std::vector<NSMediaData> media) { _libraryMedia = std::move(media); }
    void setBanks(std::vector<NSMediaBankData> banks) { _libraryBanks = std::move(banks); }

    const NSMediaBankData* getBank(unsigned index) const;
    // The first item whose "ID" equals `id`.
    const NSMediaData* getMedia(const platform::ArchiveValue& id) const;
    std::optional<std::string> getMediaPath(const platform::ArchiveValue& id) const;
    // A bank filled from the first old bank, its existing items in order, at most 16.
    MediaBank convertToMediaBank() const;

    platform::ArchiveValue encode() const;
    static std::optional<NSMediaLibraryData> decode(const platform::ArchiveValue& archived);

    // The library under "Media Library" in the archive at `path`; none when the file is
    // missing, unreadable or holds no library.
    static std::optional<NSMediaLibraryData> readFile(const std::string& path);

private:
    std::vector<NSMediaData> _libraryMedia;
    std::vector<NSMediaBankData> _libraryBanks;
};

}  // namespace prasket
