/*
 * Two counters under a briefly held mutex make the lock: taking a ticket advances one, unlocking
 * advances the other. A caller holds the lock from its ticket's turn until unlock(), so turns
 * follow ticket order.
 */
#include "platform/DisplayLock.h"

namespace prasket::platform {

bool DisplayLock::tryLock()
{
    std::lock_guard guard(mutex_);
    if (nextTicket_ != nowServing_) return false;
    ++nextTicket_;
    holder_ = std::this_thread::get_id();
    return true;
}

void DisplayLock::lock()
{
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    turn_.wait(guard, [&] { return nowServing_ == ticket; });
    holder_ = std::this_thread::get_id();
}

void DisplayLock::unlock()
{
    {
        std::lock_guard guard(mutex_);
        if (nowServing_ == nextTicket_) return;  // not held: a stray unlock must not hand out a turn
        ++nowServing_;
        holder_ = std::thread::id();
    }
    // Each waiter waits for its own ticket, so waking just one might miss the one whose turn came.
    turn_.notify_all();
}

bool DisplayLock::isLocked() const
{
    std::lock_guard guard(mutex_);
    return nextTicket_ != nowServing_;
}

bool DisplayLock::isHeldByThisThread() const
{
    std::lock_guard guard(mutex_);
    return nextTicket_ != nowServing_ && holder_ == std::this_thread::get_id();
}

int DisplayLock::waitingCount() const
{
    std::lock_guard guard(mutex_);
    // With ticket 5 served and 8 next, three are outstanding: one holder and two waiters.
    const std::uint64_t outstanding = nextTicket_ - nowServing_;
    return outstanding == 0 ? 0 : static_cast<int>(outstanding - 1);
}

}  // namespace prasket::platform
