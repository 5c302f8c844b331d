// The output plug-in: one optional bundle that publishes pictures of the mix to other
// applications through three slots, 0 "Channel 1" (deck A), 1 "Channel 2" (deck B) and
// 2 "Output" (the mix). The user switches each slot on or off; every frame the host tells the
// plug-in which slots begin or end being used and hands each switched-on slot its picture.
//
// Threads: updateShareState runs on the main thread and only writes the atomic on-mask; the
// bundle is loaded, driven and released on the thread that drives the renderer (the
// display-link thread, with the output context current), which alone owns the plug-in and the
// in-use mask.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

namespace platform {
class UserDefaults;
}
class LoadedPluginClasses;
class OpenGLFBOKit;

class InternalOutputPluginInitData : public OutputPluginInitData {
public:
    InternalOutputPluginInitData(void* context, void* pixelFormat, PluginRect rect, uint32_t slots)
        : _context(context), _pixelFormat(pixelFormat), _rect(rect), _numSlots(slots)
    {
    }
    uint32_t numSlots() const override { return _numSlots; }
    // "Channel 1", "Channel 2", "Output"; empty for any other slot.
    std::string slotTitle(uint32_t slot) const override;
    PluginRect rect() const override { return _rect; }
    PluginSize size() const override { return {_rect.width, _rect.height}; }
    void* context() const override { return _context; }
    void* pixelFormat() const override { return _pixelFormat; }

private:
    void* _context;
    void* _pixelFormat;
    PluginRect _rect;
    uint32_t _numSlots;
};

class InternalOutputRenderData : public OutputPluginRenderData {
public:
    uint32_t slot() const override { return _slot; }
    double renderTime() const override { return 0; }
    uint32_t numTextures() const { return _numTextures; }
    int32_t textureID(uint32_t index) const override { return index < _numTextures ? int32_t(_texuteInfo.name) : 0; }
    int32_t textureTarget(uint32_t index) const override
    {
        return index < _numTextures ? int32_t(_texuteInfo.target) : 0;
    }
    PluginRect rect() const override { return _rect; }

    uint32_t _slot = 0;
    PluginRect _rect{0, 0, 320, 240};
    uint32_t _numTextures = 0;
    TextureInfo _texuteInfo{0, 0};
};

class OutputPluginHost {
public:
    static constexpr uint32_t kNumShareChannels = 3;
    // The framebuffer whose picture a slot publishes; null when it does not exist this frame.
    using FrameBufferForSlot = std::function<const OpenGLFBOKit*(uint32_t slot)>;

    // The bundle is looked for at the path when the first frame is handed over.
    explicit OutputPluginHost(std::string bundlePath, LoadedPluginClasses* classes = nullptr);
    // The plug-in must have been released with releasePlugin (with the output context current).
    ~OutputPluginHost() = default;
    OutputPluginHost(const OutputPluginHost&) = delete;
    OutputPluginHost& operator=(const OutputPluginHost&) = delete;

    // Reads shareChannel1, shareChannel2 and dunmarrowput into the slots' on bits.
    void updateShareState(const platform::UserDefaults& defaults);

    // Once per frame after the renderer has drawn: loads the plug-in on the first call (once per
    // run, also when that fails), then begins, ends and feeds the slots.
    void renderOutputSlots(const FrameBufferForSlot& frameBufferForSlot, void* context, void* pixelFormat);
    // Ends every slot still in use and frees the plug-in.
    void releasePlugin();

    bool pluginLoaded() const { return _plugin != nullptr; }
    // Whether the next renderOutputSlots hands the slot's picture to the plug-in: the slot is
    // switched on and the plug-in is loaded or still to be loaded. Frame thread only.
    bool feedsSlot(uint32_t slot) const
    {
        return slot < kNumShareChannels && (_shareChannelOnBitMask.load(std::memory_order_relaxed) & (1u << slot)) &&
               (!_triedLoading || _plugin != nullptr);
    }
    uint32_t shareChannelInUseBitMask() const { return _shareChannelInUseBitMask; }

private:
    void createDunmarrowput(void* context, void* pixelFormat);

    std::string _bundlePath;
    LoadedPluginClasses* _classes;
    bool _triedLoading = false;
    std::unique_ptr<PrasketOutputPlugin> _plugin;
    OutputPlugin* _output = nullptr;
    std::atomic<uint32_t> _shareChannelOnBitMask{0};
    uint32_t _shareChannelInUseBitMask = 0;
};

}  // namespace prasket
