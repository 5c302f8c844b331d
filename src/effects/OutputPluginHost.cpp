/*
 * Loads the output plug-in on the first frame and keeps its slots in step with the user's
 * switches. The main thread publishes the wanted slots as one atomic mask, and the frame thread
 * compares it with its own in-use mask to decide which slots to end, begin and feed. Releasing
 * ends the slots still in use before the plug-in is freed.
 */
#include "effects/OutputPluginHost.h"

#include "effects/PluginLoader.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLFBOKit.h"

namespace prasket {

std::string InternalOutputPluginInitData::slotTitle(uint32_t slot) const
{
    static const char* const kTitles[] = {"Channel 1", "Channel 2", "Output"};
    return slot < 3 ? kTitles[slot] : "";
}

OutputPluginHost::OutputPluginHost(std::string bundlePath, LoadedPluginClasses* classes)
    : _bundlePath(std::move(bundlePath)), _classes(classes)
{
}

void OutputPluginHost::updateShareState(const platform::UserDefaults& defaults)
{
    static const char* const kKeys[kNumShareChannels] = {"shareChannel1", "shareChannel2", "dunmarrowput"};
    // The new mask is built in a local and stored once, so the frame thread cannot see a
    // half-updated set. Slots 0 and 2 on give mask 5.
    uint32_t mask = _shareChannelOnBitMask.load(std::memory_order_relaxed);
    for (uint32_t slot = 0; slot < kNumShareChannels; ++slot) {
        const uint32_t bit = 1u << slot;
        mask = defaults.boolForKey(kKeys[slot]) ? mask | bit : mask & ~bit;
    }
    _shareChannelOnBitMask.store(mask, std::memory_order_relaxed);
}

void OutputPluginHost::createDunmarrowput(void* context, void* pixelFormat)
{
    // Set before anything can fail, so a missing or unsuitable bundle is not tried again each
    // frame.
    _triedLoading = true;
    const PluginClass* pluginClass = loadOutputPluginClass(_bundlePath, _classes);
    if (!pluginClass) return;
    // Lives only until this function returns, as does a plug-in that offers no output interface.
    InternalOutputPluginInitData initData(context, pixelFormat, {0, 0, 320, 240}, kNumShareChannels);
    std::unique_ptr<PrasketOutputPlugin> plugin(pluginClass->initWithOutputPluginInitData(&initData));
    OutputPlugin* output = plugin ? plugin->asOutputPlugin() : nullptr;
    if (!output) return;
    _plugin = std::move(plugin);
    _output = output;
}

void OutputPluginHost::renderOutputSlots(const FrameBufferForSlot& frameBufferForSlot, void* context, void* pixelFormat)
{
    if (!_triedLoading) createDunmarrowput(context, pixelFormat);
    if (!_plugin) return;
    // One snapshot serves the whole frame. With on 5 and in use 3, slot 0 is just fed, slot 1
    // ended, and slot 2 begun and fed.
    const uint32_t on = _shareChannelOnBitMask.load(std::memory_order_relaxed);
    for (uint32_t slot = 0; slot < kNumShareChannels; ++slot) {
        const uint32_t bit = 1u << slot;
        if ((_shareChannelInUseBitMask & bit) && !(on & bit)) {
            _plugin->endUsingSlot(slot);
            _shareChannelInUseBitMask &= ~bit;
        } else if ((on & bit) && !(_shareChannelInUseBitMask & bit)) {
            _plugin->beginUsingSlot(slot);
            _shareChannelInUseBitMask |= bit;
        }
        if (!(on & bit)) continue;
        const OpenGLFBOKit* frameBuffer = frameBufferForSlot ? frameBufferForSlot(slot) : nullptr;
        if (!frameBuffer) continue;  // stays in use; fed again once its framebuffer exists
        InternalOutputRenderData data;
        data._slot = slot;
        const Size size = frameBuffer->quadSize();
        data._rect = {0, 0, float(size.width), float(size.height)};
        data._numTextures = 1;
        data._texuteInfo = {frameBuffer->textureTarget(), frameBuffer->textureName()};
        _output->renderOutput(&data);
    }
}

void OutputPluginHost::releasePlugin()
{
    // The in-use mask pairs each end with an earlier begin. _triedLoading stays set, so later
    // frames do not load the plug-in again.
    if (_plugin)
        for (uint32_t slot = 0; slot < kNumShareChannels; ++slot)
            if (_shareChannelInUseBitMask & (1u << slot)) _plugin->endUsingSlot(slot);
    _shareChannelInUseBitMask = 0;
    _output = nullptr;
    _plugin.reset();
}

}  // namespace prasket
