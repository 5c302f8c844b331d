/*
 * Replaces files whole: content goes to a temporary beside the target, is synced, and is renamed
 * over it, so a reader finds the old file or the new one. writeFileAtomically() first looks at the
 * hooks: a deferral on the calling thread takes the content over, and otherwise the claim hook
 * settles queued work for the path. Failed writes go through saveFailed() to a handler or stderr.
 * Temporary names carry the process id, which lets removeStaleTemporaries() find those whose maker
 * has ended.
 */
#include "platform/FileWriting.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace prasket::platform {

namespace {

constexpr const char* kTemporaryMarker = ".tmp-";

// Gives "." for "a.json", "/" for "/a.json" and "/x" for "/x/a.json".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool allDigits(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The process that made a temporary of ours (".<name>.tmp-<pid>-<n>"), or 0 when the name is
// not one of ours.
long ownerOfTemporary(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.') return 0;
    // For ".set.json.tmp-4321-7" the marker is at 9, the rest is "4321-7" and the result is 4321.
    // Searching from the end copes with a file name that itself contains the marker.
    const size_t marker = name.rfind(kTemporaryMarker);
    if (marker == std::string::npos || marker < 2) return 0;
    const std::string numbers = name.substr(marker + std::char_traits<char>::length(kTemporaryMarker));
    const size_t dash = numbers.find('-');
    if (dash == std::string::npos) return 0;
    const std::string pid = numbers.substr(0, dash);
    if (!allDigits(pid) || pid.size() > 9 || !allDigits(numbers.substr(dash + 1))) return 0;
    return std::strtol(pid.c_str(), nullptr, 10);
}

// Whether the regular file at `path` already holds exactly `content`: saving it again would
// change nothing but cost a sync.
bool holdsExactly(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    // A differing size settles it without reading; empty content matches an empty regular file.
    bool same =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) == content.size();
    char buffer[16384];
    for (size_t at = 0; same && at < content.size();) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        same = got > 0 && content.compare(at, static_cast<size_t>(got), buffer, static_cast<size_t>(got)) == 0;
        at += got > 0 ? static_cast<size_t>(got) : 0;
    }
    ::close(fd);
    return same;
}

}  // namespace

// One write() may take only part of the data, so the rest is offered again until all of it is
// taken.
bool writeAll(int fd, const std::string& data)
{
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t result = ::write(fd, data.data() + written, data.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

// Renaming onto a symbolic link would replace the link itself, so its final target is used. A link
// that cannot be resolved is returned as it is, and then does get replaced.
std::string replacementTarget(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// The temporary sits in the target's folder because rename() cannot cross file systems. The caller
// owns the descriptor and the file; on -1 the path is empty and errno tells why.
int createTemporaryNextTo(const std::string& target, std::string& temporaryPath)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + "." + name + kTemporaryMarker + std::to_string(getpid()) + "-" +
                        std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat targetStatus;
            // An existing target's permission bits carry over; a new file gets 0666 less the
            // umask.
            if (::stat(target.c_str(), &targetStatus) == 0 && S_ISREG(targetStatus.st_mode)) {
                ::fchmod(fd, targetStatus.st_mode & 07777);
            }
            return fd;
        }
        // Only a name already taken is worth another try with the next counter value.
        if (errno != EEXIST) break;
    }
    temporaryPath.clear();
    return -1;
}

// The rename is recorded in the folder, so the folder is synced for it to survive a crash; a
// failure here is not reported.
void syncFolderOf(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

std::atomic<SaveFailureHandler> saveFailureHandler{nullptr};

std::atomic<WriteObserver> writeObserver{nullptr};

std::atomic<WriteClaim> writeClaim{nullptr};

// Per thread, so a deferral on one thread leaves the others, the background writer's among them,
// writing directly.
thread_local DeferredWrite deferredWrite = nullptr;
thread_local bool onWriterThread = false;
thread_local void* deferredWriter = nullptr;

}  // namespace

void deferWritesOnThisThread(DeferredWrite write, void* writer)
{
    deferredWrite = write;
    deferredWriter = write ? writer : nullptr;
}

bool writesDeferredOnThisThread()
{
    return deferredWrite != nullptr;
}

void setWriteClaim(WriteClaim claim)
{
    writeClaim.store(claim);
}

void markWriterThread()
{
    onWriterThread = true;
}

void setWriteObserverForTests(WriteObserver observer)
{
    writeObserver.store(observer);
}

void setSaveFailureHandler(SaveFailureHandler handler)
{
    saveFailureHandler.store(handler);
}

void saveFailed(const std::string& path, int error)
{
    saveFailed(path, std::string(std::strerror(error)));
}

// The handler runs on the thread whose save failed, which may be the background writer's.
void saveFailed(const std::string& path, const std::string& reason)
{
    if (SaveFailureHandler handler = saveFailureHandler.load()) {
        handler(path, reason);
    } else {
        std::fprintf(stderr, "Could not save %s: %s\n", path.c_str(), reason.c_str());
    }
}

bool writeFileAtomically(const std::string& path, const std::string& content)
{
    if (deferredWrite) {
        // Here true means handed over, not written: a later failure shows only through
        // saveFailed().
        deferredWrite(deferredWriter, path, content);
        return true;
    }
    if (!onWriterThread)
        if (WriteClaim claim = writeClaim.load()) claim(path);
    if (WriteObserver observer = writeObserver.load()) observer(path);
    const std::string target = replacementTarget(path);
    if (holdsExactly(target, content)) return true;
    std::string temporary;
    const int fd = createTemporaryNextTo(target, temporary);
    if (fd < 0) {
        // Reporting may change errno, so it is kept and put back for the caller.
        const int cause = errno;
        saveFailed(target, cause);
        errno = cause;
        return false;
    }
    // Synced before the rename, or a crash could leave the target's name on incomplete content.
    const bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    int cause = ok ? 0 : (errno != 0 ? errno : EIO);
    // The first failure is the one reported; close() can bring up a late write error, which must
    // also stop the rename.
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) cause = errno;
    if (cause != 0) {
        ::unlink(temporary.c_str());
        saveFailed(target, cause);
        errno = cause;
        return false;
    }
    syncFolderOf(target);
    return true;
}

int removeStaleTemporaries(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return 0;
    int removed = 0;
    const int folderFd = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        const long owner = ownerOfTemporary(entry->d_name);
        // Temporaries of this process are left alone, since another of its threads may be writing
        // one.
        if (owner <= 0 || owner == getpid()) continue;
        // A process that still lives may be writing it right now.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        struct stat status;
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
        if (::unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(directory);
    return removed;
}

std::string folderWriteProblem(const std::string& path)
{
    if (path.empty()) return std::strerror(ENOENT);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return error.message();
    if (!std::filesystem::is_directory(path, error)) return std::strerror(ENOTDIR);
    std::string probe;
    // A probe left behind by a crash bears the usual temporary name, so removeStaleTemporaries()
    // recognises it.
    const int fd = createTemporaryNextTo(path + "/.write-check", probe);
    if (fd < 0) return std::strerror(errno);
    // An empty file fits in a full folder: a block is written and synced, so a full disk shows.
    const bool written = writeAll(fd, std::string(4096, '\n')) && ::fsync(fd) == 0;
    // Taken before close() and unlink() can change errno.
    const int cause = written ? 0 : (errno != 0 ? errno : ENOSPC);
    ::close(fd);
    ::unlink(probe.c_str());
    return written ? std::string() : std::string(std::strerror(cause));
}

}  // namespace prasket::platform
