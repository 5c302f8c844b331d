/*
 * Hands out blocks from one FFmpeg pool whose block size follows the latest request: a request of
 * another size drops the pool and makes a new one.
 */
#include "media/PixelBufferAllocator.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace prasket {

PixelBufferAllocator::~PixelBufferAllocator()
{
    deallocatePixelBufferAllocator();
}

void PixelBufferAllocator::allocatePixelBufferAllocator()
{
    std::lock_guard<std::mutex> guard(_lock);
    // Before the first allocateBuffer no block size is known, so there is no pool to make.
    if (_allocator || _blockSize == 0) return;
    _allocator = av_buffer_pool_init(_blockSize, nullptr);
    ++_generation;
}

void PixelBufferAllocator::deallocatePixelBufferAllocator()
{
    std::lock_guard<std::mutex> guard(_lock);
    // Blocks still in use keep the pool's memory until they come back.
    av_buffer_pool_uninit(&_allocator);
}

void PixelBufferAllocator::setBufferSize(uint64_t bytes)
{
    if (bytes == _bufferSize) return;
    _bufferSize = bytes;
    // Called with the lock free: both calls take it themselves, and a std::mutex must not be
    // locked twice by one thread.
    deallocatePixelBufferAllocator();
    allocatePixelBufferAllocator();
}

AVBufferRef* PixelBufferAllocator::allocateBuffer(size_t bytes)
{
    std::lock_guard<std::mutex> guard(_lock);
    if (!_allocator || bytes != _blockSize) {
        av_buffer_pool_uninit(&_allocator);
        _blockSize = bytes;
        _allocator = av_buffer_pool_init(_blockSize, nullptr);
        ++_generation;
        if (!_allocator) return nullptr;
    }
    return av_buffer_pool_get(_allocator);
}

}  // namespace prasket
