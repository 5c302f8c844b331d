// The song-to-video link library: which video goes with which song, so that loading the song
// again in the DJ software loads its video. NSMediaLink is one link (a video path and the
// song's name, artist, album and genre); NSMediaLinkLibrary keeps the links oldest first, and
// a lookup answers the first match. The library is stored as a keyed archive whose root
// dictionary holds it under "Link Library"; the archived class names stay as existing files
// carry them.
//
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"

namespace prasket {

class NSMediaLink {
public:
    static constexpr const char* kPath = "Path";
    static constexpr const char* kSongName = "SongName";
    static constexpr const char* kArtist = "Artist";
    static constexpr const char* kAlbum = "Album";
    static constexpr const char* kGenre = "Genre";

    // All five keys set to the empty string.
    NSMediaLink();

    const platform::ArchiveValue& properties() const { return _properties; }
    // Replaces the properties by a copy of `properties` (a dictionary).
    void setProperties(const platform::ArchiveValue& properties);
    void setLinkPath(const std::string& path) { set(kPath, path); }
    std::string linkPath() const { return value(kPath); }
    // The text under `key`; empty when the key is missing or holds no text.
    std::string value(const std::string& key) const;
    void set(const std::string& key, const std::string& text);

    platform::ArchiveValue encode() const;
    // None when `archived` is not an archived link.
    static std::optional<NSMediaLink> decode(const platform::ArchiveValue& archived);

private:
    platform::ArchiveValue _properties;
};

class NSMediaLinkLibrary {
public:
    // A song field that is absent matches any stored value.
    using Field = std::optional<std::string>;

    const std::vector<NSMediaLink>& libraryLinks() const { return _libraryLinks; }
    void setLibraryLinks(const std::vector<NSMediaLink>& links) { _libraryLinks = links; }

    // The first link whose four song fields match, or none.
    const NSMediaLink* getMediaLink(const Field& song, const Field& artist, const Field& album,
                                    const Field& genre) const;
    // The path of the first link whose four song fields match, or none.
    std::optional<std::string> getExactLink(const Field& song, const Field& artist, const Field& album,
                                            const Field& genre) const;
    // Re-points the link of the same song, or appends a new one; false for an empty path or song
    // name. An absent artist, album or genre is stored as the empty string.
    bool link(const std::string& path, const std::string& song, const Field& artist, const Field& album,
              const Field& genre);
    // Removes the first link of the song; false when there is none.
    bool unlink(const std::string& path, const Field& song, const Field& artist, const Field& album,
                const Field& genre);
    static bool isLinkMatchForString(const NSMediaLink& link, const Field& text, const std::string& key);

    platform::ArchiveValue encode() const;
    // None when `archived` is not an archived library; links that are not links are skipped.
    static std::optional<NSMediaLinkLibrary> decode(const platform::ArchiveValue& archived);

    // The file: a keyed archive of a dictionary holding the library under "Link Library".
    // Missing, unreadable (then kept aside and logged) or without the entry: an empty library.
    static NSMediaLinkLibrary readFile(const std::string& path);
    // Replaces the file atomically; false when the write failed.
    bool writeFile(const std::string& path) const;

private:
    std::vector<NSMediaLink>::iterator find(const Field& song, const Field& artist, const Field& album,
                                            const Field& genre);

    std::vector<NSMediaLink> _libraryLinks;
};

}  // namespace prasket
