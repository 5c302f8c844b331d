// Built with the address sanitizer, which aborts when an allocation is freed by a form that does
// not match the one that made it: every form of new and delete that a program uses must pass
// through the counter's replacements, and the counter must see each allocation.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"

namespace {
struct alignas(64) Wide {
    char bytes[64];
};
// Keeps the compiler from eliding a new-expression whose result is only deleted.
template <class T>
T* kept(T* pointer)
{
    asm volatile("" : : "g"(pointer) : "memory");
    return pointer;
}
}  // namespace

int main()
{
    prasket::bench::startCountingAllocations();
    delete kept(new Wide);
    delete[] kept(new Wide[3]);
    delete kept(new (std::nothrow) int(3));
    delete kept(new (std::nothrow) Wide);
    delete[] kept(new (std::nothrow) Wide[2]);
    void* raw = ::operator new(10, std::align_val_t(128));
    ::operator delete(raw, 10, std::align_val_t(128));
    raw = ::operator new[](10, std::align_val_t(256), std::nothrow);
    ::operator delete[](raw, std::align_val_t(256), std::nothrow);
    const std::vector<std::string> strings(4, std::string(100, 'x'));
    const auto shared = std::make_shared<Wide>();
    const long counted = prasket::bench::stopCountingAllocations();
    // Seven forms above; the string copied, the vector and its four copies; the shared block.
    if (counted != 14) {
        std::fprintf(stderr, "counted %ld allocations, expected 14\n", counted);
        return 1;
    }
    return 0;
}
