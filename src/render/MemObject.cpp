/*
 * Allocates and frees zero-filled memory, either as mapped pages or from the heap, and ties one
 * block to the life of a MemObject. The object keeps a small heap record of the block's size, type
 * and address, from which the destructor chooses the matching way to free it.
 */
#include "render/MemObject.h"

#include <sys/mman.h>

#include <cstdlib>

#include "kit/ConsoleLog.h"

namespace prasket {

// A size of 0 makes mmap fail, so unlike MemAlloc this logs a line for it.
void* VMemAlloc(size_t size)
{
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        ConsoleLog(">> ERROR: Failed to allocate vm memory of size = %lu", static_cast<unsigned long>(size));
        return nullptr;
    }
    return address;
}

void VMemFree(size_t size, void* address)
{
    if (address == nullptr || size == 0) {
        ConsoleLog(">> ERROR: Can't free a NULL vm pointer!");
        return;
    }
    // munmap needs the length as well as the address, which is why the size is kept with the
    // block.
    if (munmap(address, size) != 0)
        ConsoleLog(">> ERROR: Failed to deallocate vm memory of size = %lu", static_cast<unsigned long>(size));
}

void* MemAlloc(size_t size)
{
    if (size == 0) return nullptr;
    void* address = std::calloc(1, size);
    if (address == nullptr)
        ConsoleLog(">> ERROR: Failed to allocate memory of size = %lu", static_cast<unsigned long>(size));
    return address;
}

void MemFree(void* address)
{
    if (address == nullptr) {
        ConsoleLog(">> ERROR: Can't free a NULL pointer!");
        return;
    }
    std::free(address);
}

MemObject::MemObject(int32_t type, uint32_t size)
{
    memory = static_cast<MemoryAttributes*>(MemAlloc(sizeof(MemoryAttributes)));
    if (memory == nullptr) return;
    memory->size = size;
    memory->type = type;
    memory->pointer = type == kMemoryTypeVirtual ? VMemAlloc(size) : MemAlloc(size);
}

std::unique_ptr<MemObject> MemObject::memoryWithType(int32_t type, uint32_t size)
{
    return std::make_unique<MemObject>(type, size);
}

MemObject::~MemObject()
{
    if (memory == nullptr) return;
    if (memory->type == kMemoryTypeVirtual)
        VMemFree(memory->size, memory->pointer);
    else
        MemFree(memory->pointer);
    // The record goes last, because the block's type, size and address are read from it.
    MemFree(memory);
}

}  // namespace prasket
