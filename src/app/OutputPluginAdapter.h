// Hands the frame loop's output-plug-in seam to the output plug-in host: each frame, the slots'
// pictures are the renderer's deck-channel and output framebuffers, and the plug-in is given
// the renderer's context.
#pragma once

#include "app/FrameServices.h"
#include "effects/OutputPluginHost.h"
#include "render/OpenGLRenderer.h"

namespace prasket {

class OutputPluginAdapter : public OutputPluginSlots {
public:
    explicit OutputPluginAdapter(OutputPluginHost& host) : _host(host) {}
    void renderOutputSlots(OpenGLRenderer& renderer) override
    {
        _host.renderOutputSlots([&renderer](uint32_t slot) { return renderer.frameBufferObjectForSlot(slot); },
                                renderer.openGLContext().get(), nullptr);
    }
    bool readsMix() override { return _host.feedsSlot(kMixSlot); }
    bool readsPictures() override
    {
        for (uint32_t slot = 0; slot < OutputPluginHost::kNumShareChannels; ++slot)
            if (_host.feedsSlot(slot)) return true;
        return false;
    }

private:
    // The slot that publishes the mix ("Output"); the others publish the decks' pictures.
    static constexpr uint32_t kMixSlot = 2;
    OutputPluginHost& _host;
};

}  // namespace prasket
