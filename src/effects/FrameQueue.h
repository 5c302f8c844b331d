// The recent frames of one effect slot, newest first, for the RGB Delay effect: each queued frame
// is copied on the GPU into a texture of its own (drawn into the queue's framebuffer, never read
// back) and kept with its render time, up to 30 frames; once full, the oldest frame's texture
// takes the newest, so a running queue makes no textures. The unit controller makes one per slot;
// the framebuffer exists only while a slot's unit uses the queue.
//
// Used on the thread that drives the renderer, with its GL context current.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>

#include "effects/TexelSampler.h"
#include "render/OpenGLFBOKit.h"
#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

class FrameQueue {
public:
    static constexpr uint32_t kLength = 30;

    explicit FrameQueue(const PluginSize& size);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    void beginUsingQueue();
    // Frees the framebuffer and every held frame.
    void endUsingQueue();
    uint32_t numTexturesBuffered() const;
    static bool isValidIndex(uint32_t index) { return index < kLength; }
    // The oldest entry still newer than the time, or the newest when none is.
    uint32_t indexForTime(double time) const;
    GLuint textureIDForTime(double time) const;
    // Each output may be null; the mix weighs the second frame in as the time lies between them.
    void textureIDsForTime(double time, GLuint* textureID1, GLuint* textureID2, float* textureMix) const;
    // Copies the texture into `into` (a texture of the queue's size), or into a new texture when
    // that is 0; answers its name, 0 without framebuffer.
    GLuint copyTextureInfoFBO(const TextureInfo& texture, const PluginSize& textureSize, GLuint into = 0);
    void queueFrame(const TextureInfo& texture, const PluginSize* size, double time);

private:
    PluginSize _size;
    std::unique_ptr<OpenGLFBOKit> _fbo;
    std::array<GLuint, kLength> _textureBuffer{};
    std::array<double, kLength> _textureTime{};
    std::unique_ptr<TexelSampler> _texels;
};

}  // namespace prasket
