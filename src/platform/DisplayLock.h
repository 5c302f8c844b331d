// The display lock: the outermost lock of the program, held by the display-link thread for a
// whole frame and by the main thread while it changes what the frame loop uses (media
// hand-over, screen moves, layout changes, the quit confirmation).
//
// Threads: the display-link thread only ever calls tryLock() and skips the refresh when it
// fails; the main thread (and the window manager on it) calls lock(), which waits. unlock()
// is called by whichever thread holds the lock. Not recursive.
//
// Why a ticket lock: frames can fill the whole refresh period, so the render thread releases
// the lock and tries it again almost at once. With a plain mutex the waiting main thread
// rarely wins that race and waited up to a second. Here every caller takes a ticket and is
// served in arrival order, and tryLock() fails while anyone waits, so the main thread waits
// at most for the frame that is running.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace prasket::platform {

class DisplayLock {
public:
    DisplayLock() = default;
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

    // Takes the lock when nobody holds it and nobody waits for it; never blocks.
    bool tryLock();
    // Waits for the lock behind every earlier waiter, then holds it.
    void lock();
    void unlock();

    // True while some thread holds the lock (or has just been handed it).
    bool isLocked() const;
    // True when the calling thread holds the lock: code that may run both inside and outside a
    // held section (a native window destroyed by the toolkit) takes it only when it is not held.
    bool isHeldByThisThread() const;
    // Threads waiting in lock(). For diagnostics and tests.
    int waitingCount() const;

    // Standard names, so that std::lock_guard and std::unique_lock work.
    bool try_lock() { return tryLock(); }

private:
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    // Tickets handed out and the ticket being served; the lock is free when they are equal.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t nowServing_ = 0;
    std::thread::id holder_;  // the thread served, while the lock is held
};

}  // namespace prasket::platform
