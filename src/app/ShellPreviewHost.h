// What the frame loop asks about the previews: their sizes and whether they are drawn.
//
// Threads: the main thread publishes both every poll tick; the display-link thread reads them.
// Each value is an atomic of its own; a reader may see sizes of two neighbouring ticks, which
// only draws one preview at last tick's size.
#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "app/FrameServices.h"

namespace prasket {

class PreviewView;

class ShellPreviewHost : public PreviewHost {
public:
    std::optional<std::array<Size, 3>> previewSizes() override
    {
        if (!_ready.load(std::memory_order_acquire)) return std::nullopt;
        std::array<Size, 3> sizes;
        for (size_t i = 0; i < 3; ++i)
            sizes[i] = Size{_width[i].load(std::memory_order_relaxed), _height[i].load(std::memory_order_relaxed)};
        return sizes;
    }
    bool previewsVisible() override { return _visible.load(std::memory_order_relaxed); }

    // Main thread.
    void publish(const std::array<PreviewView*, 3>& previews, bool visible);

private:
    std::array<std::atomic<double>, 3> _width{};
    std::array<std::atomic<double>, 3> _height{};
    std::atomic<bool> _visible{false};
    std::atomic<bool> _ready{false};
};

}  // namespace prasket
