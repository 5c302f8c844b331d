#include "djlink/SysVSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace prasket::djlink {

bool SysVSegment::isOwnKeyFile(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return false;
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

std::unique_ptr<SysVSegment> SysVSegment::attach(const std::string& keyFile, int projectId, size_t requestedBytes)
{
    if (!isOwnKeyFile(keyFile)) return nullptr;
    const key_t key = ftok(keyFile.c_str(), projectId);
    if (key == -1) return nullptr;
    const int segmentId = shmget(key, requestedBytes, 0);
    if (segmentId == -1) return nullptr;
    struct shmid_ds status {};
    if (shmctl(segmentId, IPC_STAT, &status) != 0) return nullptr;
    const uid_t user = geteuid();
    if (status.shm_perm.uid != user || status.shm_perm.cuid != user) return nullptr;
    void* base = shmat(segmentId, nullptr, SHM_RDONLY);
    if (base == reinterpret_cast<void*>(-1)) return nullptr;
    return std::unique_ptr<SysVSegment>(new SysVSegment(key, segmentId, base, status.shm_segsz));
}

SysVSegment::SysVSegment(key_t key, int segmentId, const void* base, size_t size)
    : _key(key), _segmentId(segmentId), _base(base), _size(size)
{
}

SysVSegment::~SysVSegment()
{
    shmdt(_base);
}

}  // namespace prasket::djlink
