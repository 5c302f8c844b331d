// How the unit controllers make the built-in effect and transition units, and how the stages make
// the blend-mode pass. The unit classes live with the effects subsystem, above the render engine,
// so it registers one maker per built-in tag here at launch (in the order the units are to be
// made) and hands this table to the renderer; the controllers call the makers at every build.
//
// Filled on the main thread before the display link starts; read-only afterwards, no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "render/BlendModeUnit.h"
#include "render/Effect.h"
#include "render/Transition.h"

namespace prasket {

// A ring of recent frames of one effect slot; defined by the effects subsystem.
class FrameQueue;

struct BuiltInUnitArguments {
    PluginSize size;
    void* context = nullptr;
    void* pixelFormat = nullptr;
    // The effect controller's 31 frame queues, one per slot; null for transitions.
    const std::vector<std::shared_ptr<FrameQueue>>* frameQueues = nullptr;
};

class BuiltInUnits {
public:
    using EffectMaker = std::function<std::unique_ptr<Effect>(const BuiltInUnitArguments&)>;
    using TransitionMaker = std::function<std::unique_ptr<Transition>(const BuiltInUnitArguments&)>;
    using FrameQueueMaker = std::function<std::shared_ptr<FrameQueue>(const PluginSize&)>;
    // Answers null when the pass cannot be made (e.g. no shaders); the stages then do without it.
    using BlendModeUnitMaker = std::function<std::unique_ptr<BlendModeUnit>()>;

    void registerEffectUnit(uint32_t tag, EffectMaker maker) { _effectMakers.emplace_back(tag, std::move(maker)); }
    void registerTransitionUnit(uint32_t tag, TransitionMaker maker)
    {
        _transitionMakers.emplace_back(tag, std::move(maker));
    }
    void setFrameQueueMaker(FrameQueueMaker maker) { _frameQueueMaker = std::move(maker); }
    void setBlendModeUnitMaker(BlendModeUnitMaker maker) { _blendModeUnitMaker = std::move(maker); }

    const std::vector<std::pair<uint32_t, EffectMaker>>& effectMakers() const { return _effectMakers; }
    const std::vector<std::pair<uint32_t, TransitionMaker>>& transitionMakers() const { return _transitionMakers; }
    const FrameQueueMaker& frameQueueMaker() const { return _frameQueueMaker; }
    const BlendModeUnitMaker& blendModeUnitMaker() const { return _blendModeUnitMaker; }

private:
    std::vector<std::pair<uint32_t, EffectMaker>> _effectMakers;
    std::vector<std::pair<uint32_t, TransitionMaker>> _transitionMakers;
    FrameQueueMaker _frameQueueMaker;
    BlendModeUnitMaker _blendModeUnitMaker;
};

}  // namespace prasket
