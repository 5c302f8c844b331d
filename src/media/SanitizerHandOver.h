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

}  // namespace prasket::sanitizer
