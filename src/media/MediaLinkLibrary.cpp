/*
 * Keeps the links as archive values in memory, so saving only wraps them in their archived classes
 * and loading unwraps them again. Lookup, linking and unlinking share the private find, which
 * scans from the oldest link and stops at the first match. They differ over an absent field: a
 * lookup or unlink takes it as a wildcard, while link turns it into an empty string that has to
 * match exactly.
 */
#include "media/MediaLinkLibrary.h"

#include <algorithm>

#include "core/UnreadableFile.h"

namespace prasket {

using platform::ArchiveValue;

namespace {

// All three names belong to the file format: decode rejects an object of another class, and
// readFile looks only under this root key.
constexpr const char* kLinkClass = "NSMediaLink";
constexpr const char* kLibraryClass = "NSMediaLinkLibrary";
constexpr const char* kRootKey = "Link Library";

}  // namespace

NSMediaLink::NSMediaLink() : _properties(ArchiveValue::dictionary("NSMutableDictionary"))
{
    // A missing key does not match an empty string, which is what link searches for when a field
    // is absent, so a new link needs all five keys present.
    for (const char* key : {kPath, kSongName, kArtist, kAlbum, kGenre})
        set(key, "");
}

void NSMediaLink::setProperties(const ArchiveValue& properties)
{
    if (!properties.isDictionary()) return;
    _properties = properties;
    // The copy brings its own class name; resetting it archives a loaded link's dictionary under
    // the same class as a new one's.
    _properties.className = "NSMutableDictionary";
}

std::string NSMediaLink::value(const std::string& key) const
{
    const ArchiveValue* text = _properties.find(key);
    return text && text->isString() ? text->text : std::string();
}

void NSMediaLink::set(const std::string& key, const std::string& text)
{
    _properties.set(key, ArchiveValue::string(text));
}

ArchiveValue NSMediaLink::encode() const
{
    ArchiveValue archived = ArchiveValue::object(kLinkClass);
    archived.set("link", _properties);
    return archived;
}

std::optional<NSMediaLink> NSMediaLink::decode(const ArchiveValue& archived)
{
    if (!archived.isObject(kLinkClass)) return std::nullopt;
    NSMediaLink link;
    // The archived dictionary replaces the five defaults as a whole, so a key absent from it stays
    // absent here.
    if (const ArchiveValue* properties = archived.find("link")) link.setProperties(*properties);
    return link;
}

bool NSMediaLinkLibrary::isLinkMatchForString(const NSMediaLink& link, const Field& text, const std::string& key)
{
    // An absent text matches even a link that lacks the key, whereas an empty text matches only a
    // stored empty string. Case counts: "Intro" does not match "intro".
    if (!text) return true;
    const ArchiveValue* stored = link.properties().find(key);
    return stored && stored->isString() && stored->text == *text;
}

std::vector<NSMediaLink>::iterator NSMediaLinkLibrary::find(const Field& song, const Field& artist, const Field& album,
                                                            const Field& genre)
{
    return std::find_if(_libraryLinks.begin(), _libraryLinks.end(), [&](const NSMediaLink& link) {
        return isLinkMatchForString(link, song, NSMediaLink::kSongName) &&
               isLinkMatchForString(link, artist, NSMediaLink::kArtist) &&
               isLinkMatchForString(link, album, NSMediaLink::kAlbum) &&
               isLinkMatchForString(link, genre, NSMediaLink::kGenre);
    });
}

const NSMediaLink* NSMediaLinkLibrary::getMediaLink(const Field& song, const Field& artist, const Field& album,
                                                    const Field& genre) const
{
    // find is not const because it hands out a mutable iterator, but it changes nothing. The
    // returned pointer refers into the vector and holds only until links are added, removed or
    // replaced.
    auto found = const_cast<NSMediaLinkLibrary*>(this)->find(song, artist, album, genre);
    return found == _libraryLinks.end() ? nullptr : &*found;
}

std::optional<std::string> NSMediaLinkLibrary::getExactLink(const Field& song, const Field& artist, const Field& album,
                                                            const Field& genre) const
{
    const NSMediaLink* link = getMediaLink(song, artist, album, genre);
    if (!link) return std::nullopt;
    return link->linkPath();
}

bool NSMediaLinkLibrary::link(const std::string& path, const std::string& song, const Field& artist, const Field& album,
                              const Field& genre)
{
    if (path.empty() || song.empty()) return false;
    const std::string artistText = artist.value_or(""), albumText = album.value_or(""), genreText = genre.value_or("");
    // Searching with the filled-in strings protects more specific links: with song "A" by "X"
    // stored, linking "A" without an artist looks for an empty artist, misses, and appends a
    // second link.
    auto existing = find(song, artistText, albumText, genreText);
    if (existing != _libraryLinks.end()) {
        existing->setLinkPath(path);
        return true;
    }
    NSMediaLink link;
    link.setLinkPath(path);
    link.set(NSMediaLink::kSongName, song);
    link.set(NSMediaLink::kArtist, artistText);
    link.set(NSMediaLink::kAlbum, albumText);
    link.set(NSMediaLink::kGenre, genreText);
    _libraryLinks.push_back(std::move(link));
    return true;
}

bool NSMediaLinkLibrary::unlink(const std::string& /*path*/, const Field& song, const Field& artist, const Field& album,
                                const Field& genre)
{
    auto existing = find(song, artist, album, genre);
    if (existing == _libraryLinks.end()) return false;
    _libraryLinks.erase(existing);
    return true;
}

ArchiveValue NSMediaLinkLibrary::encode() const
{
    std::vector<ArchiveValue> links;
    for (const NSMediaLink& link : _libraryLinks)
        links.push_back(link.encode());
    ArchiveValue archived = ArchiveValue::object(kLibraryClass);
    archived.set("Links", ArchiveValue::array(std::move(links), "NSMutableArray"));
    return archived;
}

std::optional<NSMediaLinkLibrary> NSMediaLinkLibrary::decode(const ArchiveValue& archived)
{
    if (!archived.isObject(kLibraryClass)) return std::nullopt;
    NSMediaLinkLibrary library;
    // A library without the array still decodes, as an empty one, so readFile does not set its
    // file aside.
    if (const ArchiveValue* links = archived.find("Links"); links && links->isArray()) {
        for (const ArchiveValue& item : links->items)
            if (auto link = NSMediaLink::decode(item)) library._libraryLinks.push_back(std::move(*link));
    }
    return library;
}

NSMediaLinkLibrary NSMediaLinkLibrary::readFile(const std::string& path)
{
    const platform::KeyedArchiveFile file = platform::readKeyedArchiveFile(path);
    if (file.status == platform::KeyedArchiveFile::Status::Missing) return {};
    if (file.status == platform::KeyedArchiveFile::Status::Read) {
        const ArchiveValue* entry = file.root.isDictionary() ? file.root.find(kRootKey) : nullptr;
        if (entry) {
            if (auto library = decode(*entry)) return std::move(*library);
        }
        // An archive that reads well but holds no library is kept aside too, since a later
        // writeFile to this path would replace it.
        keepUnreadableFileAside(path, "no link library in the archive");
    } else {
        keepUnreadableFileAside(path, file.problem);
    }
    return {};
}

bool NSMediaLinkLibrary::writeFile(const std::string& path) const
{
    ArchiveValue root = ArchiveValue::dictionary();
    root.set(kRootKey, encode());
    return platform::writeKeyedArchiveFile(path, root);
}

}  // namespace prasket
