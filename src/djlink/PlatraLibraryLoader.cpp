/*
 * Builds an in-memory index of the tracks in the DJ software's library files on the mounted
 * volumes, and looks up a file path by song, artist and album. A refresh compares the mount table
 * with the known volumes, drops the entries of volumes that went away and starts a load for each
 * new one. A load walks the tagged records of one database file and puts usable tracks into hash
 * chains, marked with the volume's number. A lookup searches one chain and turns that number back
 * into a mount path. Volumes and chains have a lock each, and no function here holds both at once.
 */
#include "djlink/PlatraLibraryLoader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/Clock.h"
#include "core/MountTable.h"
#include "djlink/ID3Parser.h"

namespace prasket::djlink {

namespace {

// Packs four characters with the first in the top byte, the order in which readTagAndLength
// assembles a tag from the file, so the two compare as plain integers. The array size of 5 counts
// the literal's closing zero.
constexpr uint32_t tag(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
           uint32_t(uint8_t(text[3]));
}

constexpr qsizetype kCutCharacters = 16;
// Raised under _databaseAssociationsLock but read by loadDatabase without it, hence atomic.
std::atomic<int> collisionCount{0};

// UTF-16, big-endian unless a byte-order mark says otherwise.
std::string decodeUtf16(const uint8_t* bytes, std::size_t length)
{
    bool bigEndian = true;
    std::size_t start = 0;
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bigEndian = false;
        start = 2;
    } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        start = 2;
    }
    std::u16string units;
    // A zero unit ends the text early, and an odd last byte is ignored. With no mark, the bytes 00
    // 41 00 42 give "AB"; FF FE 41 00 gives "A".
    for (std::size_t i = start; i + 1 < length; i += 2) {
        const char16_t unit =
            bigEndian ? char16_t((bytes[i] << 8) | bytes[i + 1]) : char16_t((bytes[i + 1] << 8) | bytes[i]);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toStdString();
}

// Stricter than stringsMatch: a missing text and an empty one differ here.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace

// Bytes are added as signed values and the sum wraps at 32 bits. The UTF-8 bytes C3 A9 count as
// -61 and -87, giving 4294967148. Missing and empty text both give 0, so a lookup with "" reaches
// an entry whose field was absent.
uint32_t stringByteSum(const std::optional<std::string>& text)
{
    uint32_t sum = 0;
    if (text)
        for (char c : *text)
            sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    return sum;
}

// Takes the full texts, not the cut ones. Two titles that agree in their first 16 characters can
// therefore still be told apart by their sums, which the index and the lookup must both build this
// way.
uint32_t associationHash(const std::optional<std::string>& song, const std::optional<std::string>& album,
                         const std::optional<std::string>& artist)
{
    return stringByteSum(song) + stringByteSum(album) + stringByteSum(artist);
}

// Lookups pass plain strings, where an absent field arrives as "", while an entry may hold no
// value at all. Both count as empty and match each other, but not a text with content.
bool stringsMatch(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    const bool aEmpty = !a || a->empty();
    const bool bEmpty = !b || b->empty();
    if (aEmpty || bEmpty) return aEmpty && bEmpty;
    return *a == *b;
}

// The limit counts UTF-16 units, not UTF-8 bytes, so accented letters don't shorten the result.
// Entries and lookups must go through the same cut, or long titles would stop matching.
std::optional<std::string> cutText(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    const QString full = QString::fromStdString(*text);
    if (full.size() <= kCutCharacters) return text;
    return full.left(kCutCharacters).toStdString();
}

// Reads the eight-byte record head, both numbers big-endian. _position also advances on a short
// read, because the bounds checks work out the remaining bytes from it.
bool PlatraDatabaseParser::readTagAndLength(uint32_t& recordTag, uint32_t& length)
{
    uint8_t bytes[8];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, _file);
    _position += got;
    if (got != sizeof bytes) return false;
    recordTag = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    length = (uint32_t(bytes[4]) << 24) | (uint32_t(bytes[5]) << 16) | (uint32_t(bytes[6]) << 8) | bytes[7];
    return true;
}

// Seeking past the end of a file can succeed, so the length is checked first. In a file of 1000
// bytes at position 900, 100 is accepted and 101 refused. The min keeps the unsigned subtraction
// from wrapping if _position exceeds the measured length.
bool PlatraDatabaseParser::skip(uint64_t length)
{
    // A record that claims more than the file holds is damage, not something to seek over.
    if (length > _fileLength - std::min(_fileLength, _position)) return false;
    if (fseeko(_file, static_cast<off_t>(length), SEEK_CUR) != 0) return false;
    _position += length;
    return true;
}

// A text too long for the buffer is skipped and reported as missing, which leaves the file at the
// next field so that the track's other fields can still be read.
std::optional<std::string> PlatraDatabaseParser::readString(uint32_t length)
{
    if (length >= kStringCapacity - 4) {
        skip(length);
        return std::nullopt;
    }
    uint8_t buffer[kStringCapacity];
    const std::size_t got = std::fread(buffer, 1, length, _file);
    _position += got;
    if (got != length) return std::nullopt;
    return decodeUtf16(buffer, length);
}

// Succeeds only if the first record is a version text starting with "2.0/", and then leaves the
// file at the record after it. Every failure after opening closes the file again. A parser that
// already has a file open refuses.
bool PlatraDatabaseParser::beginParsing()
{
    if (_file || _databasePath.empty() || _databasePath.size() >= 16384) return false;
    _file = std::fopen(_databasePath.c_str(), "rb");
    if (!_file) return false;
    _position = 0;
    _fileLength = 0;
    if (fseeko(_file, 0, SEEK_END) == 0) {
        const off_t end = ftello(_file);
        _fileLength = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(_file);
    uint32_t recordTag = 0;
    uint32_t length = 0;
    if (readTagAndLength(recordTag, length) && recordTag == tag("vrsn")) {
        const std::optional<std::string> version = readString(length);
        if (version && version->rfind("2.0/", 0) == 0) return true;
    }
    endParsing();
    return false;
}

void PlatraDatabaseParser::endParsing()
{
    if (_file) std::fclose(_file);
    _file = nullptr;
}

// Reads fields until the track's byte budget is used up. Null without abnormalTermination means a
// track of no use here, with no path or another type, and reading can go on; with the flag set,
// the position can no longer be relied on. The volume number is left for loadDatabase to fill in.
std::unique_ptr<DatabaseAssociationInfo> PlatraDatabaseParser::parseTrackObject(int64_t length,
                                                                                bool& abnormalTermination)
{
    std::optional<std::string> path, type, song, artist, album;
    while (length > 0) {
        uint32_t fieldTag = 0;
        uint32_t fieldLength = 0;
        if (!readTagAndLength(fieldTag, fieldLength)) {
            abnormalTermination = true;
            break;
        }
        // The budget is signed so that an overrun turns negative instead of wrapping. With 30
        // bytes left, a field of 10 takes 18 and leaves 12; another of 10 gives -6 and ends the
        // reading.
        length -= 8 + int64_t(fieldLength);
        // A field reaching past its track or the file ends the file's reading.
        if (length < 0 || fieldLength > _fileLength - std::min(_fileLength, _position)) {
            abnormalTermination = true;
            break;
        }
        std::optional<std::string>* target = fieldTag == tag("pfil")   ? &path
                                             : fieldTag == tag("ttyp") ? &type
                                             : fieldTag == tag("tsng") ? &song
                                             : fieldTag == tag("tart") ? &artist
                                             : fieldTag == tag("talb") ? &album
                                                                       : nullptr;
        if (target)
            *target = readString(fieldLength);
        else if (!skip(fieldLength)) {
            abnormalTermination = true;
            break;
        }
    }
    if (!path || path->empty() || !type || (*type != "mp3" && *type != "quicktime")) return nullptr;
    auto info = std::make_unique<DatabaseAssociationInfo>();
    info->path = *path;
    info->hash = associationHash(song, album, artist);
    info->song = cutText(song);
    info->artist = cutText(artist);
    info->album = cutText(album);
    return info;
}

// Passes over other records and unusable tracks until it has one to return. Null means the end of
// the file or damage, and the caller can't tell which; tracks returned before damage stay valid.
std::unique_ptr<DatabaseAssociationInfo> PlatraDatabaseParser::nextDatabaseAssociationInfo()
{
    while (_file) {
        uint32_t recordTag = 0;
        uint32_t length = 0;
        if (!readTagAndLength(recordTag, length)) break;
        if (recordTag == tag("otrk")) {
            bool abnormal = false;
            std::unique_ptr<DatabaseAssociationInfo> info = parseTrackObject(length, abnormal);
            if (abnormal) break;
            if (info) return info;
        } else if (!skip(length)) {
            break;
        }
    }
    return nullptr;
}

PlatraLibraryLoader::PlatraLibraryLoader(LibraryLoaderSettings settings) : _settings(std::move(settings))
{
    // getenv may return null, from which a std::string must not be built.
    if (_settings.homeFolder.empty()) {
        const char* home = std::getenv("HOME");
        _settings.homeFolder = home ? home : "";
    }
}

// The watcher has to end first, since it can still start loads; only then does joining the loaders
// cover all of them. Both use this object's members, so neither may outlive it.
PlatraLibraryLoader::~PlatraLibraryLoader()
{
    _stopWatching.store(true);
    if (_watcher.joinable()) _watcher.join();
    _loaders.joinAll();
}

// Ranks two files of the same song for addDatabaseAssociationInfo. The comparison is exact, so
// callers lower the case first.
unsigned PlatraLibraryLoader::extensionLevel(const std::string& lowerCaseExtension)
{
    if (lowerCaseExtension == "mp3") return 2;
    if (lowerCaseExtension == "m4a") return 1;
    return 0;
}

// The root volume's library lies in the home folder, the others at the top of their volume:
// "/media/usb" gives "/media/usb/_PlatraLIVE_/database V2".
std::string PlatraLibraryLoader::databasePathForVolume(const std::string& mountPath) const
{
    namespace fs = std::filesystem;
    if (mountPath == "/") return (fs::path(_settings.homeFolder) / "Music/PlatraLIVE/database V2").string();
    return (fs::path(mountPath) / "_PlatraLIVE_" / "database V2").string();
}

// The exchange lets only the first call through, as assigning to a running std::thread would end
// the program. The first refresh is needed because the watcher reacts only to later changes, and
// it finishes before the watcher starts.
void PlatraLibraryLoader::run()
{
    if (_running.exchange(true)) return;
    refreshVolumes();
    _watcher = std::thread([this] { watchMounts(); });
}

void PlatraLibraryLoader::watchMounts()
{
    // The kernel marks the mount table with POLLPRI when a mount or unmount changes it.
    const int fd = ::open(_settings.mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    while (!_stopWatching.load()) {
        if (fd < 0) {
            sleepForSeconds(0.25);
            continue;
        }
        pollfd watch{fd, POLLPRI, 0};
        // The 250 ms limit lets the loop see _stopWatching even when no mount changes, so the
        // destructor isn't held up for long.
        if (::poll(&watch, 1, 250) > 0 && (watch.revents & (POLLPRI | POLLERR))) {
            refreshVolumes();
            ::lseek(fd, 0, SEEK_SET);
            char drain[4096];
            while (::read(fd, drain, sizeof drain) > 0) {
            }
        }
    }
    if (fd >= 0) ::close(fd);
}

// The differences are gathered under the lock but acted on after its release, because removeVolume
// and loadVolume take the same non-recursive mutex.
void PlatraLibraryLoader::refreshVolumes()
{
    std::vector<std::string> mounted;
    for (const MountEntry& entry : readMountTable(_settings.mountInfoPath))
        if (isLocalVolume(entry)) mounted.push_back(entry.mountPoint);
    std::vector<std::string> gone;
    std::vector<std::string> added;
    {
        std::lock_guard<std::mutex> guard(_volumesLock);
        for (const auto& [path, number] : _volumes)
            if (std::find(mounted.begin(), mounted.end(), path) == mounted.end()) gone.push_back(path);
        // A mount point may be listed more than once in the table; the search in added keeps it
        // from being loaded twice.
        for (const std::string& path : mounted)
            if (!_volumes.contains(path) && std::find(added.begin(), added.end(), path) == added.end())
                added.push_back(path);
    }
    for (const std::string& path : gone)
        removeVolume(path);
    for (const std::string& path : added)
        loadVolume(path);
}

void PlatraLibraryLoader::loadVolume(const std::string& mountPath)
{
    uint32_t volumeID = 0;
    {
        std::lock_guard<std::mutex> guard(_volumesLock);
        // A new number for each load keeps entries of an earlier mount at the same path apart from
        // the new ones. The volume is registered before its load starts, so a lookup can resolve
        // entries while the load still runs.
        volumeID = ++_volumeID;
        _volumes[mountPath] = volumeID;
    }
    _loaders.start([this, mountPath, volumeID] { loadDatabase(mountPath, volumeID); });
}

// A volume without a readable database simply adds nothing and logs 0 songs. The count includes
// tracks that were merged into an existing entry.
void PlatraLibraryLoader::loadDatabase(const std::string& volumePath, uint32_t volumeID)
{
    const double start = secondsNow();
    const int collisionsBefore = collisionCount.load();
    PlatraDatabaseParser parser(databasePathForVolume(volumePath));
    int count = 0;
    if (parser.beginParsing()) {
        while (std::unique_ptr<DatabaseAssociationInfo> info = parser.nextDatabaseAssociationInfo()) {
            info->volumeID = volumeID;
            addDatabaseAssociationInfo(std::move(info));
            ++count;
        }
        parser.endParsing();
    }
    std::fprintf(stderr, "Imported %d songs in %f seconds (%d collisions).\n", count,
                 static_cast<float>(secondsNow() - start), collisionCount.load() - collisionsBefore);
}

void PlatraLibraryLoader::addDatabaseAssociationInfo(std::unique_ptr<DatabaseAssociationInfo> info)
{
    if (!info) return;
    std::lock_guard<std::mutex> guard(_databaseAssociationsLock);
    // The low four bits pick one of 16 chains: hash 1000 goes to chain 8.
    std::list<DatabaseAssociationInfo>& chain = _databaseAssociations[info->hash & 15u];
    for (DatabaseAssociationInfo& entry : chain) {
        // The volume number is part of the identity, so the same song on two volumes keeps two
        // entries, and removing one volume leaves the other's in place.
        if (entry.hash != info->hash || entry.volumeID != info->volumeID || !sameText(entry.song, info->song) ||
            !sameText(entry.artist, info->artist) || !sameText(entry.album, info->album))
            continue;
        ++collisionCount;
        // An MP3 beats an M4A of the same song; otherwise the later track wins.
        if (extensionLevel(lowerCaseExtension(entry.path)) <= extensionLevel(lowerCaseExtension(info->path)))
            entry = std::move(*info);
        return;
    }
    chain.push_back(std::move(*info));
}

// The volume's name goes first, so from then on a lookup that still meets one of its entries finds
// no mount path and returns an empty string.
void PlatraLibraryLoader::removeVolume(const std::string& mountPath)
{
    uint32_t volumeID = 0;
    {
        std::lock_guard<std::mutex> guard(_volumesLock);
        const auto found = _volumes.find(mountPath);
        if (found == _volumes.end()) return;
        volumeID = found->second;
        _volumes.erase(found);
    }
    const double start = secondsNow();
    std::size_t removed = 0;
    {
        std::lock_guard<std::mutex> guard(_databaseAssociationsLock);
        for (auto& chain : _databaseAssociations)
            removed += chain.remove_if([volumeID](const DatabaseAssociationInfo& e) { return e.volumeID == volumeID; });
    }
    std::fprintf(stderr, "Deleted %zu associations in %f seconds [volumeID %u].\n", removed,
                 static_cast<float>(secondsNow() - start), volumeID);
}

// The first matching entry in the chain wins, which is the one whose place was taken earliest. It
// is copied so that the chain lock can be released before the volumes are searched.
std::string PlatraLibraryLoader::getLibraryMatchForSong(const std::string& song, const std::string& artist,
                                                        const std::string& album)
{
    const uint32_t hash = associationHash(song, album, artist);
    const std::optional<std::string> cutSong = cutText(song);
    const std::optional<std::string> cutArtist = cutText(artist);
    const std::optional<std::string> cutAlbum = cutText(album);
    std::optional<DatabaseAssociationInfo> match;
    {
        std::lock_guard<std::mutex> guard(_databaseAssociationsLock);
        for (const DatabaseAssociationInfo& entry : _databaseAssociations[hash & 15u]) {
            if (entry.hash == hash && stringsMatch(entry.song, cutSong) && stringsMatch(entry.album, cutAlbum) &&
                stringsMatch(entry.artist, cutArtist)) {
                match = entry;
                break;
            }
        }
    }
    if (!match) return "";
    std::lock_guard<std::mutex> guard(_volumesLock);
    // relative_path drops a leading slash, since joining an absolute path would discard the mount
    // path: "/media/usb" and "/Music/a.mp3" must give "/media/usb/Music/a.mp3".
    for (const auto& [mountPath, number] : _volumes)
        if (number == match->volumeID)
            return (std::filesystem::path(mountPath) / std::filesystem::path(match->path).relative_path()).string();
    return "";
}

void PlatraLibraryLoader::waitForLoads()
{
    _loaders.joinAll();
}

// Counts entries after merging, so it can be lower than the logged song counts added together.
std::size_t PlatraLibraryLoader::associationCount()
{
    std::lock_guard<std::mutex> guard(_databaseAssociationsLock);
    std::size_t count = 0;
    for (const auto& chain : _databaseAssociations)
        count += chain.size();
    return count;
}

}  // namespace prasket::djlink
