// GL objects whose last owner let them go on a thread where the context that made them is not
// current. Deleting them there would abort (no context) or delete another context's objects of
// the same names (framebuffers are not shared), so they wait here until a thread that has their
// context current empties the list: the frame loop each frame, the application once at quit.
//
// Threads: any thread retires; releaseForCurrentContext never blocks (it skips a turn while
// another thread is retiring) and allocates nothing while the list is empty.
#pragma once

#include <memory>

namespace prasket {

// The native GL context (EGL or GLX) current on the calling thread; null when there is none.
const void* currentNativeGLContext();

class GLReleaseList {
public:
    // Keeps objects (whose deleter calls GL) until their context is current on some thread.
    static void retire(const void* context, std::shared_ptr<void> objects);
    // Releases the objects made in the context current on the calling thread; returns how many.
    static size_t releaseForCurrentContext();
    // How many objects still wait, for every context.
    static size_t pending();
};

}  // namespace prasket
