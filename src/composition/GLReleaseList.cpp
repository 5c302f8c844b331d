// Kept apart from the other sources: the GLX header brings Xlib's macros with it.
#include "composition/GLReleaseList.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace prasket {

namespace {

struct Entry {
    const void* context;
    std::shared_ptr<void> objects;
};

struct List {
    std::mutex lock;
    std::vector<Entry> entries;  // guarded by lock
    std::atomic<size_t> count{0};
};

// Never destroyed: objects still waiting when the process ends must not be deleted without
// their context, and the operating system takes the GL memory back with the process.
List& list()
{
    static List* const shared = new List;
    return *shared;
}

}  // namespace

const void* currentNativeGLContext()
{
    // GLX first: that is what the program's windows use; the tests run headless on EGL.
    if (const GLXContext glx = glXGetCurrentContext()) return glx;
    const EGLContext egl = eglGetCurrentContext();
    return egl == EGL_NO_CONTEXT ? nullptr : egl;
}

void GLReleaseList::retire(const void* context, std::shared_ptr<void> objects)
{
    if (!objects) return;
    List& shared = list();
    std::lock_guard guard(shared.lock);
    shared.entries.push_back({context, std::move(objects)});
    shared.count.store(shared.entries.size());
}

size_t GLReleaseList::releaseForCurrentContext()
{
    List& shared = list();
    if (shared.count.load() == 0) return 0;
    const void* current = currentNativeGLContext();
    if (!current) return 0;
    std::vector<Entry> ready;
    {
        std::unique_lock guard(shared.lock, std::try_to_lock);
        if (!guard.owns_lock()) return 0;
        auto& entries = shared.entries;
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (entry->context == current) {
                ready.push_back(std::move(*entry));
                entry = entries.erase(entry);
            } else {
                ++entry;
            }
        }
        shared.count.store(entries.size());
    }
    // Deleted outside the lock: a retiring thread never waits for GL work.
    const size_t released = ready.size();
    ready.clear();
    return released;
}

size_t GLReleaseList::pending()
{
    return list().count.load();
}

}  // namespace prasket
