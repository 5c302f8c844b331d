// Writing files so that nothing is lost: every settings file is replaced through a temporary
// file in the same folder (written, synced, renamed over the old one), so a crash or a full
// disk leaves either the old file or the new one, never half of one. A file reached through a
// symbolic link is replaced where the link points (the link stays a link), and a replaced
// file keeps its permissions.
//
// Temporaries are named ".<name>.tmp-<pid>-<n>"; a save cut short by a crash or a kill leaves
// one behind, which removeStaleTemporaries clears at the next start.
//
// POSIX and the standard library only (the fuzz targets compile this file on its own). Safe on
// any thread.
#pragma once

#include <string>

namespace prasket::platform {

// Writes all of `data` to the open descriptor, retrying short writes and interruptions.
bool writeAll(int fd, const std::string& data);

// Where a failed save goes: the application core installs the performer's problem report
// (core/PerformerProblems), so a save that fails is never silent; without one it goes to stderr.
using SaveFailureHandler = void (*)(const std::string& path, const std::string& reason);
void setSaveFailureHandler(SaveFailureHandler handler);
// Tells the handler that saving `path` failed with the errno value `error`, or for `reason`.
void saveFailed(const std::string& path, int error);
void saveFailed(const std::string& path, const std::string& reason);

// Writes `content` to `path` through a temporary file in the same folder, fsync and rename;
// false, with the old file untouched, errno telling why and the failure passed to saveFailed,
// when any step fails.
bool writeFileAtomically(const std::string& path, const std::string& content);

// A thread can hand its writeFileAtomically calls to a writer of its own (BackgroundFileWriter
// does, while a Deferral of it lives): each call then passes the path and the content to
// `write` with `writer` and answers true at once; the write, and the report of a failure to
// saveFailed, follow on the writer's thread. A null `write` writes at once again.
using DeferredWrite = void (*)(void* writer, const std::string& path, const std::string& content);
void deferWritesOnThisThread(DeferredWrite write, void* writer);
bool writesDeferredOnThisThread();
// Called with the path before each write made at once (not deferred) on a thread other than
// the writer's, so that the writer drops an older content it still holds for that file, and
// finishes one it is writing, before the newer content goes in. Null: none.
using WriteClaim = void (*)(const std::string& path);
void setWriteClaim(WriteClaim claim);
// Marks the calling thread as the writer's own: its writes claim nothing.
void markWriterThread();

// For tests: called with the path on the writing thread before each writeFileAtomically writes
// (a deferred one on the writer's thread); null: none.
using WriteObserver = void (*)(const std::string& path);
void setWriteObserverForTests(WriteObserver observer);

// The pieces of an atomic replacement, for writers that stream into the temporary file.
// The file a save of `path` replaces: the link's target when `path` is a symbolic link.
std::string replacementTarget(const std::string& path);
// Creates a new temporary file next to `target`, with the target's mode when it exists (else
// 0666 less the umask). The descriptor, or -1 with `temporaryPath` empty.
int createTemporaryNextTo(const std::string& target, std::string& temporaryPath);
// Makes a finished rename durable.
void syncFolderOf(const std::string& path);

// Removes the temporaries that interrupted saves of a process no longer alive left in `folder`
// (not in its subfolders). The number removed.
int removeStaleTemporaries(const std::string& folder);

// Creates `path` when it is missing and tries to write a file in it: empty when that works,
// else why not ("Not a directory", "Permission denied", ...).
std::string folderWriteProblem(const std::string& path);

}  // namespace prasket::platform
