// Counts the C++ heap allocations (operator new) that the calling thread makes between
// startCountingAllocations() and stopCountingAllocations(), so that a benchmark can show how many
// allocations one frame costs on the frame thread. Other threads (decoders) are not counted, and
// neither are allocations that bypass operator new (the GL driver's malloc).
//
// Replaces the global operator new and delete in every form (plain, array, nothrow, aligned,
// sized), all on malloc and free: a form left to the runtime would pair its allocation with our
// free (or ours with its delete), which the address sanitizer reports as a mismatch and aborts on.
// Include it in exactly one file of a program.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <new>

namespace prasket::bench {

namespace allocation_counter_detail {
inline thread_local bool counting = false;
inline thread_local long allocations = 0;

inline void* allocate(std::size_t size) noexcept
{
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}

inline void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    if (counting) ++allocations;
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* block = nullptr;
    return posix_memalign(&block, align, size ? size : 1) == 0 ? block : nullptr;
}

// Out of line, so that the compiler does not pair a new it can see with a bare free and warn.
[[gnu::noinline]] inline void release(void* block) noexcept
{
    std::free(block);
}

inline void* orThrow(void* block)
{
    if (!block) throw std::bad_alloc();
    return block;
}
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

// clang-format off
void* operator new(std::size_t size) { return prasket::bench::allocation_counter_detail::orThrow(prasket::bench::allocation_counter_detail::allocate(size)); }
void* operator new[](std::size_t size) { return prasket::bench::allocation_counter_detail::orThrow(prasket::bench::allocation_counter_detail::allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return prasket::bench::allocation_counter_detail::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return prasket::bench::allocation_counter_detail::allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return prasket::bench::allocation_counter_detail::orThrow(prasket::bench::allocation_counter_detail::allocateAligned(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return prasket::bench::allocation_counter_detail::orThrow(prasket::bench::allocation_counter_detail::allocateAligned(size, alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return prasket::bench::allocation_counter_detail::allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return prasket::bench::allocation_counter_detail::allocateAligned(size, alignment); }

void operator delete(void* block) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete[](void* block) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete(void* block, std::size_t) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete[](void* block, std::size_t) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete(void* block, std::align_val_t) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { prasket::bench::allocation_counter_detail::release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { prasket::bench::allocation_counter_detail::release(block); }
// clang-format on
