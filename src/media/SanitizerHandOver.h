// Hand-overs between threads that go through a library built without the thread sanitizer: the
// thread that gives marks the object once it has written it, the thread that takes marks it once
// the library has handed it over, so that the sanitizer orders the two threads' accesses as the
// library does. Nothing without the sanitizer.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define PRASKET_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PRASKET_THREAD_SANITIZER 1
#endif
#endif

#if defined(PRASKET_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace prasket::sanitizer {

// The giving thread, after its last write before the hand-over.
inline void handOverGiven([[maybe_unused]] const void* object)
{
#if defined(PRASKET_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(object));
#endif
}

// The taking thread, after the library handed the object over.
inline void handOverTaken([[maybe_unused]] const void* object)
{
#if defined(PRASKET_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(object));
#endif
}

#if defined(PRASKET_THREAD_SANITIZER)
// Calls into the library under way on this thread (LibraryHandOver).
inline thread_local int libraryHandOvers = 0;
#endif

// Held around a call in which the library, on this thread, frees or clears what its own threads
// made after it has waited for them or been handed their work through its own atomics: what the
// library did on its threads is then this thread's, but no point of ours lies between its wait
// and its frees to mark with handOverTaken. For the length of the call the memory operations on
// this thread (the library's frees, clears and copies, which the sanitizer intercepts) are not
// checked; the sanitizer still sees every lock the library takes, and a callback of ours that the
// library calls from within holds a CheckedWithin, so that its own accesses are checked.
class LibraryHandOver {
public:
    LibraryHandOver()
    {
#if defined(PRASKET_THREAD_SANITIZER)
        ++libraryHandOvers;
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    }
    ~LibraryHandOver()
    {
#if defined(PRASKET_THREAD_SANITIZER)
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
        --libraryHandOvers;
#endif
    }
    LibraryHandOver(const LibraryHandOver&) = delete;
    LibraryHandOver& operator=(const LibraryHandOver&) = delete;
};

// Held by a callback of ours that a library may call inside a LibraryHandOver on the same thread:
// the callback's accesses are checked there as everywhere else.
class CheckedWithin {
public:
    CheckedWithin()
    {
#if defined(PRASKET_THREAD_SANITIZER)
        suspended_ = libraryHandOvers;
        for (int call = 0; call < suspended_; ++call) {
            AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
            AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
        }
#endif
    }
    ~CheckedWithin()
    {
#if defined(PRASKET_THREAD_SANITIZER)
        for (int call = 0; call < suspended_; ++call) {
            AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
            AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
        }
#endif
    }
    CheckedWithin(const CheckedWithin&) = delete;
    CheckedWithin& operator=(const CheckedWithin&) = delete;

private:
    [[maybe_unused]] int suspended_ = 0;
};

}  // namespace prasket::sanitizer
