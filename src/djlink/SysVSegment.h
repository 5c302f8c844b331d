// One System V shared-memory segment attached read-only: found through a key file (ftok with a
// project identifier), checked, attached, and detached when the object goes.
//
// Only a key file and a segment of the current user are accepted: the key file must be a
// regular file (not a link) owned by this user, and the segment must be owned and created by
// this user, so another local user cannot hand the program a segment of their making.
//
// Created and destroyed on the main thread; the mapping may be read from any thread while the
// object lives.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace prasket::djlink {

class SysVSegment {
public:
    // Attaches the existing segment of `keyFile` and `projectId`. `requestedBytes` is passed to
    // shmget (0 takes the segment at any size). Null on any failure.
    static std::unique_ptr<SysVSegment> attach(const std::string& keyFile, int projectId, size_t requestedBytes);

    ~SysVSegment();
    SysVSegment(const SysVSegment&) = delete;
    SysVSegment& operator=(const SysVSegment&) = delete;

    const void* base() const { return _base; }
    size_t size() const { return _size; }  // bytes, from the segment's status
    key_t key() const { return _key; }
    int segmentId() const { return _segmentId; }
    const std::string& keyFile() const { return _keyFile; }

    // Whether `path` may serve as a key file: a regular file owned by the current user.
    static bool isOwnKeyFile(const std::string& path);

    // Whether the key file still leads to this very segment: a peer that restarted made a new
    // key file or a new segment (another id, another creation time) behind the same name.
    bool isCurrent() const;

private:
    SysVSegment(std::string keyFile, int projectId, key_t key, int segmentId, time_t created, const void* base,
                size_t size);

    std::string _keyFile;
    int _projectId;
    key_t _key;
    int _segmentId;
    time_t _created;
    const void* _base;
    size_t _size;
};

}  // namespace prasket::djlink
