// A fixed block of ready-made RenderAttributes that the recording reader draws on while it
// rebuilds the state of every recorded frame: all objects are made when the pool is made, so
// taking one allocates nothing. Each object is handed out once, in order; an exhausted pool
// stays exhausted and its user adds a new pool. Objects are never given back.
//
// The pool keeps its own reference to every object; a caller that keeps an object beyond the
// pool's life holds the shared_ptr it was given. Used from one thread at a time; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/RenderAttributes.h"

namespace prasket {

class RenderAttributesPool {
public:
    // Makes `size` objects (none for a size of 0 or below), each of `capacity` channels.
    RenderAttributesPool(int32_t size, int32_t capacity);
    RenderAttributesPool(const RenderAttributesPool&) = delete;
    RenderAttributesPool& operator=(const RenderAttributesPool&) = delete;

    // True while objects remain to be handed out.
    bool canAllocate() const { return _poolAllocations < _poolSize; }
    // The next object not yet handed out; null once every object has been.
    std::shared_ptr<RenderAttributes> createRenderAttributes();
    // Objects are never given back to a pool; kept so that callers can pair their calls.
    void releaseRenderAttributes() {}

private:
    std::vector<std::shared_ptr<RenderAttributes>> _pool;
    int32_t _poolSize;
    int32_t _poolAllocations = 0;
};

}  // namespace prasket
