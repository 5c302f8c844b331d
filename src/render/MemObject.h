// Owner of one zero-filled block of raw memory in which a fixed-layout record lives (framebuffer,
// quad, view and texture-range attributes, shader program records, render-state records, pipe
// records). The block lives exactly as long as its MemObject and never moves, so a record's
// address stays valid from a successful creation until the object is destroyed. Nobody frees a
// block directly.
//
// A MemObject is used by the thread of its owner; it has no lock. The plain memory functions
// below may be called from any thread; their failures go to the system console.
//
// This unit depends on nothing else in the program, because the plug-in bundles build it in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace prasket {

// Memory types of a block.
enum : int32_t {
    kMemoryTypeVirtual = 1,  // whole virtual-memory pages
    kMemoryTypeHeap = 2,     // heap memory (any value other than 1 means heap)
};

struct MemoryAttributes {
    uint32_t size;  // requested size of the block in bytes
    void* pointer;  // start of the block; null when the allocation failed
    int32_t type;   // kMemoryTypeVirtual, or heap for any other value
};

// Zero-filled pages anywhere in the address space; null (and a console line) on failure.
void* VMemAlloc(size_t size);
// Releases pages from VMemAlloc. A null address or a size of 0 is refused with a console line.
void VMemFree(size_t size, void* address);
// Zero-filled heap memory; null for size 0 (silently) and on failure (with a console line).
void* MemAlloc(size_t size);
// Frees heap memory from MemAlloc; a null address is refused with a console line.
void MemFree(void* address);

class MemObject {
public:
    // Allocates the block; the object exists even when that failed, so check isPointerValid.
    MemObject(int32_t type, uint32_t size);
    static std::unique_ptr<MemObject> memoryWithType(int32_t type, uint32_t size);
    virtual ~MemObject();

    MemObject(const MemObject&) = delete;
    MemObject& operator=(const MemObject&) = delete;

    void* pointer() const { return memory ? memory->pointer : nullptr; }
    bool isPointerValid() const { return pointer() != nullptr; }

private:
    MemoryAttributes* memory = nullptr;
};

}  // namespace prasket
