#include "GLCurrentWatch.h"

#include <dlfcn.h>

#include <atomic>

// The GLX types as the functions take them, without the GLX header (the GL loader's headers in
// the tests define these names as macros).
using Display = struct _XDisplay;
using GLXDrawable = unsigned long;
using GLXContext = struct __GLXcontextRec*;
using Bool = int;

namespace {

std::atomic<int> threadsCurrent{0};
std::atomic<int> mostCurrent{0};
std::atomic<bool> called{false};
thread_local bool contextCurrent = false;

void madeCurrent(bool current)
{
    called.store(true);
    if (current == contextCurrent) return;
    contextCurrent = current;
    if (!current) {
        threadsCurrent.fetch_sub(1);
        return;
    }
    const int now = threadsCurrent.fetch_add(1) + 1;
    int most = mostCurrent.load();
    while (now > most && !mostCurrent.compare_exchange_weak(most, now)) {
    }
}

template <class Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// Counted as current from just before the call, released just after it: the call itself is inside.
Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context)
{
    static const auto next = real<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent");
    const bool before = contextCurrent;
    if (context) madeCurrent(true);
    const Bool made = next(display, drawable, context);
    // A failed call leaves the thread's context as it was.
    madeCurrent(context ? (made ? true : before) : false);
    return made;
}

Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read, GLXContext context)
{
    static const auto next = real<Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext)>("glXMakeContextCurrent");
    const bool before = contextCurrent;
    if (context) madeCurrent(true);
    const Bool made = next(display, draw, read, context);
    // A failed call leaves the thread's context as it was.
    madeCurrent(context ? (made ? true : before) : false);
    return made;
}

}  // extern "C"

namespace prasket::test::glcurrent {

bool watching()
{
    return called.load();
}

int mostThreadsAtOnce()
{
    return mostCurrent.load();
}

void reset()
{
    mostCurrent.store(threadsCurrent.load());
}

}  // namespace prasket::test::glcurrent
