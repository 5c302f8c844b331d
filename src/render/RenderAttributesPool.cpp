/*
 * Fills a vector with records up front and hands them out through an index that only moves
 * forward.
 */
#include "render/RenderAttributesPool.h"

namespace prasket {

RenderAttributesPool::RenderAttributesPool(int32_t size, int32_t capacity) : _poolSize(size > 0 ? size : 0)
{
    _pool.reserve(static_cast<size_t>(_poolSize));
    for (int32_t i = 0; i < _poolSize; ++i)
        _pool.push_back(std::make_shared<RenderAttributes>(capacity));
}

std::shared_ptr<RenderAttributes> RenderAttributesPool::createRenderAttributes()
{
    if (!canAllocate()) return nullptr;
    // The index steps after use: a pool of 3 gives slots 0, 1, 2, then null.
    return _pool[static_cast<size_t>(_poolAllocations++)];
}

}  // namespace prasket
