// Counts the C++ heap allocations (operator new) that the calling thread makes between
// startCountingAllocations() and stopCountingAllocations(), so that a benchmark can show how many
// allocations one frame costs on the frame thread. Other threads (decoders) are not counted, and
// neither are allocations that bypass operator new (the GL driver's malloc).
//
// Replaces the global operator new and delete: include it in exactly one file of a program.
#pragma once

#include <cstdlib>
#include <new>

namespace prasket::bench {

namespace allocation_counter_detail {
inline thread_local bool counting = false;
inline thread_local long allocations = 0;
}  // namespace allocation_counter_detail

inline void startCountingAllocations()
{
    allocation_counter_detail::allocations = 0;
    allocation_counter_detail::counting = true;
}

// The allocations since startCountingAllocations().
inline long stopCountingAllocations()
{
    allocation_counter_detail::counting = false;
    return allocation_counter_detail::allocations;
}

}  // namespace prasket::bench

void* operator new(std::size_t size)
{
    if (prasket::bench::allocation_counter_detail::counting) ++prasket::bench::allocation_counter_detail::allocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
