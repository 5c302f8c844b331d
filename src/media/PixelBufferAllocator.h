// The memory that a deck or sampler channel hands to its media sources for decoded pixel
// buffers: a pool of equally sized blocks that decode threads take and that return to the pool
// when the last pixel buffer using a block goes, so that playing allocates nothing per frame.
// The owner also announces its cache size in bytes (setBufferSize), which renews the pool.
//
// Threads: setBufferSize and the pool's renewal on the main thread; allocateBuffer on any
// decoding thread. A mutex guards the pool pointer; FFmpeg's pool is itself thread-safe and
// lives on until its last block is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

struct AVBufferPool;
struct AVBufferRef;

namespace prasket {

class PixelBufferAllocator {
public:
    PixelBufferAllocator() = default;
    ~PixelBufferAllocator();
    PixelBufferAllocator(const PixelBufferAllocator&) = delete;
    PixelBufferAllocator& operator=(const PixelBufferAllocator&) = delete;

    void allocatePixelBufferAllocator();
    void deallocatePixelBufferAllocator();
    // A new size renews the pool; the same size changes nothing.
    void setBufferSize(uint64_t bytes);
    uint64_t bufferSize() const { return _bufferSize; }
    // A block of at least `bytes` from the pool (a new pool when the block size changes);
    // null when out of memory. The caller owns the reference.
    AVBufferRef* allocateBuffer(size_t bytes);
    // Pools made so far; a pool is made on first use and renewed by a new size.
    int poolGeneration() const { return _generation; }

private:
    std::mutex _lock;
    AVBufferPool* _allocator = nullptr;
    size_t _blockSize = 0;
    uint64_t _bufferSize = 1048576;
    int _generation = 0;
};

}  // namespace prasket
