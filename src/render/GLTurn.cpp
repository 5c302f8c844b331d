#include "render/GLTurn.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace prasket::glturn {

namespace {

// A ticket lock: served in arrival order.
struct Turn {
    std::mutex mutex;
    std::condition_variable next;
    std::uint64_t nextTicket = 0;
    std::uint64_t nowServing = 0;
};

Turn& turn()
{
    static Turn* const shared = new Turn;  // never destroyed: threads may still give it back at exit
    return *shared;
}

// What the calling thread holds: explicit takes, and whether one of its contexts is current.
thread_local int takes = 0;
thread_local bool contextCurrent = false;

bool holds()
{
    return takes > 0 || contextCurrent;
}

void acquire()
{
    Turn& shared = turn();
    {
        std::unique_lock lock(shared.mutex);
        const std::uint64_t ticket = shared.nextTicket++;
        shared.next.wait(lock, [&] { return shared.nowServing == ticket; });
    }
}

void release()
{
    Turn& shared = turn();
    {
        std::lock_guard lock(shared.mutex);
        ++shared.nowServing;
    }
    shared.next.notify_all();
}

}  // namespace

void take()
{
    if (!holds()) acquire();
    ++takes;
}

void give()
{
    if (takes == 0) return;
    --takes;
    if (!holds()) release();
}

void contextMakingCurrent()
{
    if (contextCurrent) return;
    if (!holds()) acquire();
    contextCurrent = true;
}

void contextsReleased()
{
    if (!contextCurrent) return;
    contextCurrent = false;
    if (!holds()) release();
}

bool heldByThisThread()
{
    return holds();
}

}  // namespace prasket::glturn
