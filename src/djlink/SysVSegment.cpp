/*
 * Finds an existing System V shared memory segment through its key file, maps it read-only and
 * unmaps it on destruction. Attaching checks the key file and the segment's owner and creator
 * before mapping, and a failed step gives null. The later currency check repeats the path from key
 * file to segment and compares the result with what attaching recorded.
 */
#include "djlink/SysVSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace prasket::djlink {

bool SysVSegment::isOwnKeyFile(const std::string& path)
{
    struct stat status {};
    // lstat does not follow links, so a symbolic link is refused even when it leads to a regular
    // file.
    if (lstat(path.c_str(), &status) != 0) return false;
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

std::unique_ptr<SysVSegment> SysVSegment::attach(const std::string& keyFile, int projectId, size_t requestedBytes)
{
    if (!isOwnKeyFile(keyFile)) return nullptr;
    const key_t key = ftok(keyFile.c_str(), projectId);
    if (key == -1) return nullptr;
    // Without IPC_CREAT this only looks up; a requested size above the segment's own makes it
    // fail.
    const int segmentId = shmget(key, requestedBytes, 0);
    if (segmentId == -1) return nullptr;
    struct shmid_ds status {};
    if (shmctl(segmentId, IPC_STAT, &status) != 0) return nullptr;
    const uid_t user = geteuid();
    if (status.shm_perm.uid != user || status.shm_perm.cuid != user) return nullptr;
    void* base = shmat(segmentId, nullptr, SHM_RDONLY);
    if (base == reinterpret_cast<void*>(-1)) return nullptr;
    return std::unique_ptr<SysVSegment>(
        new SysVSegment(keyFile, projectId, key, segmentId, status.shm_ctime, base, status.shm_segsz));
}

SysVSegment::SysVSegment(std::string keyFile, int projectId, key_t key, int segmentId, time_t created, const void* base,
                         size_t size)
    : _keyFile(std::move(keyFile)),
      _projectId(projectId),
      _key(key),
      _segmentId(segmentId),
      _created(created),
      _base(base),
      _size(size)
{
}

bool SysVSegment::isCurrent() const
{
    if (!isOwnKeyFile(_keyFile)) return false;
    if (ftok(_keyFile.c_str(), _projectId) != _key) return false;
    const int segmentId = shmget(_key, 0, 0);
    if (segmentId != _segmentId) return false;
    struct shmid_ds status {};
    // Identifiers can be reused, so the change time must match too; an IPC_SET on the segment also
    // alters it.
    return shmctl(segmentId, IPC_STAT, &status) == 0 && status.shm_ctime == _created;
}

SysVSegment::~SysVSegment()
{
    shmdt(_base);
}

}  // namespace prasket::djlink
