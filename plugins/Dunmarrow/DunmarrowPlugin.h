// Dunmarrow, the output plug-in: publishes the host's output slots ("Channel 1", "Channel 2",
// "Output") to other programs on this machine, one frame-sharing server per slot in use, and
// hands a slot's frame over only while some program receives from its server.
//
// Threads: made, fed and its slots begun on the thread that drives the renderer with the host's
// context current; slots are ended and the plug-in released from the main thread at quit while
// no frame is rendered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FrameSharing.h"
#include "sdk/PrasketPlugin.h"

namespace prasket::dunmarrow {

class DunmarrowPlugin : public PrasketOutputPlugin, public OutputPlugin {
public:
    explicit DunmarrowPlugin(OutputPluginInitData* initData);
    // Stops and releases every server still present, so no stale server stays announced.
    ~DunmarrowPlugin() override;

    // Creates the slot's server, named by the slot's title; a slot out of range or already in
    // use is left alone, and a server that cannot be made leaves the slot without one.
    void beginUsingSlot(uint32_t slot) override;
    void endUsingSlot(uint32_t slot) override;
    bool respondsToQuery(uint32_t) override { return false; }
    PluginObject queryObject(uint32_t) override { return {}; }
    OutputPlugin* asOutputPlugin() override { return this; }

    void renderOutput(OutputPluginRenderData* renderData) override;

    static std::string name() { return "Dunmarrow"; }
    static uint32_t SDKVersion() { return kOutputPluginSDKVersionMax; }

    // The server of a slot, null while the slot is not in use.
    FrameSharingServer* server(uint32_t slot) const
    {
        return slot < _frameServers.size() ? _frameServers[slot].get() : nullptr;
    }

private:
    void* _context;
    uint32_t _numSlots;
    std::vector<std::unique_ptr<FrameSharingServer>> _frameServers;
    std::vector<std::string> _serverNames;
    std::shared_ptr<FrameSharingConnection> _connection;
};

// The principal class's descriptor.
const PluginClass& dunmarrowClass();

}  // namespace prasket::dunmarrow
