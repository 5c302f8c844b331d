#include "DunmarrowPlugin.h"

namespace prasket::dunmarrow {

DunmarrowPlugin::DunmarrowPlugin(OutputPluginInitData* initData)
    : _context(initData->context()), _numSlots(initData->numSlots()), _frameServers(_numSlots)
{
    for (uint32_t slot = 0; slot < _numSlots; ++slot)
        _serverNames.push_back(initData->slotTitle(slot));
}

DunmarrowPlugin::~DunmarrowPlugin()
{
    for (auto& server : _frameServers)
        if (server) {
            server->stop();
            server.reset();
        }
}

void DunmarrowPlugin::beginUsingSlot(uint32_t slot)
{
    if (slot >= _numSlots || _frameServers[slot]) return;
    // The daemon may have started or restarted since the last slot was begun.
    if (!_connection || !_connection->alive()) _connection = FrameSharingConnection::connect("Prasket");
    _frameServers[slot] = FrameSharingServer::create(_connection, _serverNames[slot], _context);
}

void DunmarrowPlugin::endUsingSlot(uint32_t slot)
{
    if (slot >= _numSlots || !_frameServers[slot]) return;
    _frameServers[slot]->stop();
    _frameServers[slot].reset();
}

void DunmarrowPlugin::renderOutput(OutputPluginRenderData* renderData)
{
    if (!renderData) return;
    FrameSharingServer* server = this->server(renderData->slot());
    if (!server) return;
    const PluginRect rect = renderData->rect();
    if (rect.width < 1 || rect.height < 1) return;
    const auto width = uint32_t(rect.width);
    const auto height = uint32_t(rect.height);
    server->offerSize(width, height);
    // Nobody receiving: no read-back and no lock.
    if (!server->hasClients()) return;
    // The host's framebuffers are rectangle textures; a plain 2D texture is read as what it is
    // rather than misread as a rectangle.
    const GLenum target = renderData->textureTarget(0) == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE;
    // The whole picture from its origin, whatever origin the host's rectangle reports.
    server->lock();
    server->publish(GLuint(renderData->textureID(0)), target, {0, 0, float(width), float(height)}, width, height,
                    false);
    server->unlock();
}

const PluginClass& dunmarrowClass()
{
    static const PluginClass descriptor = [] {
        PluginClass c;
        c.className = "DunmarrowPlugin";
        c.conformsToPrasketOutputPlugin = true;
        c.conformsToOutputPlugin = true;
        c.name = &DunmarrowPlugin::name;
        c.SDKVersion = &DunmarrowPlugin::SDKVersion;
        c.initWithOutputPluginInitData = [](OutputPluginInitData* initData) -> PrasketOutputPlugin* {
            return initData ? new DunmarrowPlugin(initData) : nullptr;
        };
        return c;
    }();
    return descriptor;
}

}  // namespace prasket::dunmarrow
