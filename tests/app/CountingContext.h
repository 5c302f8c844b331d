// A render context that counts the pictures the frame loop shows through it, passing everything
// on to the context it wraps (a preview's own), for the tests of how often a preview is drawn.
// Header-only.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "render/RenderContext.h"

namespace prasket::test {

class CountingContext : public RenderContext {
public:
    explicit CountingContext(std::shared_ptr<RenderContext> inner) : _inner(std::move(inner)) {}
    bool makeCurrent() override { return _inner->makeCurrent(); }
    void doneCurrent() override { _inner->doneCurrent(); }
    void swapBuffers() override
    {
        ++swaps;
        _inner->swapBuffers();
    }
    std::atomic<int> swaps{0};

private:
    std::shared_ptr<RenderContext> _inner;
};

}  // namespace prasket::test
