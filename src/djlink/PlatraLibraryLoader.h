// The DJ software's library: for a song name, artist and album, the path of a file that the
// library of some mounted volume holds for them (used to fill a deck whose song has no linked
// video). PlatraDatabaseParser reads one volume's database file ("database V2": records of a
// 4-character tag, a big-endian length and a payload; "otrk" records are tracks whose fields
// are records too). PlatraLibraryLoader reads the database of every local volume on a thread of
// its own, keeps the tracks in a table of 16 chains keyed by a byte sum of their texts, follows
// mounts and unmounts through /proc/self/mountinfo, and answers lookups.
//
// Every length in a database is bounded by the file and by its track: a record that claims more
// than is left ends that file's reading.
//
// Threads: run, loadVolume, removeVolume and lookups come from the main thread (the mount
// watcher thread also calls refreshVolumes); one loader thread per volume load adds tracks.
// _databaseAssociationsLock guards the table; _volumesLock guards the volume numbers. Neither is
// held while a file is read. The destructor stops the watcher and waits for the loaders.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "djlink/LoaderThreads.h"

namespace prasket::djlink {

struct DatabaseAssociationInfo {
    std::string path;                 // relative to the volume's root
    std::optional<std::string> song;  // each cut to 16 characters
    std::optional<std::string> artist;
    std::optional<std::string> album;
    uint32_t hash = 0;  // associationHash of the full texts
    uint32_t volumeID = 0;
};

// The sum of the text's UTF-8 bytes, each taken as a signed 8-bit number; 0 for none.
uint32_t stringByteSum(const std::optional<std::string>& text);
uint32_t associationHash(const std::optional<std::string>& song, const std::optional<std::string>& album,
                         const std::optional<std::string>& artist);
// Both present and equal, or both absent or empty.
bool stringsMatch(const std::optional<std::string>& a, const std::optional<std::string>& b);
// The first 16 UTF-16 characters of the text.
std::optional<std::string> cutText(const std::optional<std::string>& text);

class PlatraDatabaseParser {
public:
    static constexpr uint32_t kStringCapacity = 4096;

    explicit PlatraDatabaseParser(std::string databasePath) : _databasePath(std::move(databasePath)) {}
    ~PlatraDatabaseParser() { endParsing(); }
    PlatraDatabaseParser(const PlatraDatabaseParser&) = delete;
    PlatraDatabaseParser& operator=(const PlatraDatabaseParser&) = delete;

    // Opens the file and checks its version record ("vrsn", text starting "2.0/").
    bool beginParsing();
    void endParsing();
    // The next track of type "mp3" or "quicktime" with a path; none at the end of the file or
    // after a damaged track.
    std::unique_ptr<DatabaseAssociationInfo> nextDatabaseAssociationInfo();

private:
    bool readTagAndLength(uint32_t& tag, uint32_t& length);
    std::optional<std::string> readString(uint32_t length);
    bool skip(uint64_t length);
    std::unique_ptr<DatabaseAssociationInfo> parseTrackObject(int64_t length, bool& abnormalTermination);

    std::string _databasePath;
    std::FILE* _file = nullptr;
    uint64_t _fileLength = 0;
    uint64_t _position = 0;
};

// Where the loader looks; tests point it at their own mount table and home folder.
struct LibraryLoaderSettings {
    std::string mountInfoPath = "/proc/self/mountinfo";
    std::string homeFolder;  // $HOME when empty
};

class PlatraLibraryLoader {
public:
    explicit PlatraLibraryLoader(LibraryLoaderSettings settings = {});
    ~PlatraLibraryLoader();
    PlatraLibraryLoader(const PlatraLibraryLoader&) = delete;
    PlatraLibraryLoader& operator=(const PlatraLibraryLoader&) = delete;

    // 2 for "mp3", 1 for "m4a", 0 otherwise.
    static unsigned extensionLevel(const std::string& lowerCaseExtension);
    // The database file of the volume mounted at `mountPath`.
    std::string databasePathForVolume(const std::string& mountPath) const;

    bool running() const { return _running.load(); }
    // Once: loads every mounted local volume and follows mounts and unmounts from then on.
    void run();
    void loadVolume(const std::string& mountPath);
    void removeVolume(const std::string& mountPath);
    // Loads newly mounted local volumes and removes unmounted ones.
    void refreshVolumes();
    // The mount path joined with the stored path of the first matching track; empty for none.
    std::string getLibraryMatchForSong(const std::string& song, const std::string& artist, const std::string& album);

    void addDatabaseAssociationInfo(std::unique_ptr<DatabaseAssociationInfo> info);
    // Waits for the volume loads started so far (tests, shutdown).
    void waitForLoads();
    std::size_t associationCount();

private:
    void loadDatabase(const std::string& volumePath, uint32_t volumeID);
    void watchMounts();

    LibraryLoaderSettings _settings;
    std::atomic<bool> _running{false};
    std::mutex _volumesLock;
    uint32_t _volumeID = 0;                    // guarded by _volumesLock
    std::map<std::string, uint32_t> _volumes;  // mount path -> volume number, same lock
    std::mutex _databaseAssociationsLock;
    std::array<std::list<DatabaseAssociationInfo>, 16> _databaseAssociations;  // same lock
    LoaderThreads _loaders;
    std::atomic<bool> _stopWatching{false};
    std::thread _watcher;
};

}  // namespace prasket::djlink
