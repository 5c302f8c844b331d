// LockPlus: the lock that each beat-synced model (the FX sequencer, the mixer FX, the sampler)
// owns and hands to its panels and editors. The display-link thread holds it while it fills a
// frame's effect records from the model; the main thread holds it for every edit, preset load
// and settings load or save. It is not recursive: a thread that holds it must not take it again.
//
// Besides locking it remembers whether some thread holds it. That flag is set only after the
// lock is taken and cleared before it is released, so it never says "held" while no thread
// holds it; it does not say which thread does, and serves only as a hint.
#pragma once

#include <atomic>
#include <mutex>

namespace prasket {

class LockPlus {
public:
    LockPlus() = default;
    LockPlus(const LockPlus&) = delete;
    LockPlus& operator=(const LockPlus&) = delete;

    void lock()
    {
        _lock.lock();
        _isLocked.store(true, std::memory_order_relaxed);
    }
    void unlock()
    {
        _isLocked.store(false, std::memory_order_relaxed);
        _lock.unlock();
    }
    // Takes the lock when it is free, without waiting.
    bool tryLock()
    {
        if (!_lock.try_lock()) return false;
        _isLocked.store(true, std::memory_order_relaxed);
        return true;
    }
    bool isLocked() const { return _isLocked.load(std::memory_order_relaxed); }
    // Marks the operations that expect their caller to hold the lock; checks nothing, since
    // the flag cannot tell whether the caller is the holder.
    void assertLock() const {}

private:
    std::atomic<bool> _isLocked{false};
    std::mutex _lock;
};

}  // namespace prasket
