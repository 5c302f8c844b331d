/*
 * Keeps copies of the latest frames with their times, moving them down one place for each new
 * frame so that index 0 is the newest. beginUsingQueue has to come first, as queueFrame does
 * nothing without the framebuffer. Lookups walk from the newest on and rely on times falling with
 * the index, which nothing here checks. The names handed out stay the queue's: a texture is
 * redrawn once it is the oldest.
 */
#include "effects/FrameQueue.h"

#include "render/OpenGLInfo.h"

namespace prasket {

FrameQueue::FrameQueue(const PluginSize& size) : _size(size) {}

FrameQueue::~FrameQueue()
{
    endUsingQueue();
}

void FrameQueue::beginUsingQueue()
{
    if (!_fbo) _fbo = OpenGLFBOKit::initFBOWithSize({_size.width, _size.height}, false, false);
    if (!_texels) _texels = std::make_unique<TexelSampler>();
}

void FrameQueue::endUsingQueue()
{
    _fbo.reset();
    _texels.reset();
    for (GLuint& name : _textureBuffer) {
        if (name != 0) glDeleteTextures(1, &name);
        name = 0;
    }
    _textureTime.fill(0.0);
}

uint32_t FrameQueue::numTexturesBuffered() const
{
    uint32_t count = 0;
    while (count < kLength && _textureBuffer[count] != 0)
        ++count;
    return count;
}

uint32_t FrameQueue::indexForTime(double time) const
{
    uint32_t i = 0;
    while (i < kLength && _textureBuffer[i] != 0 && _textureTime[i] > time)
        ++i;
    if (i == 0) return 0;
    if (i == kLength) return kLength - 1;
    // With times 3, 2 and 1 held, 1.5 stops at i = 2 and answers 1, the frame of time 2; 0.5 stops
    // at the first empty place and answers the oldest, 2.
    return i - 1;
}

GLuint FrameQueue::textureIDForTime(double time) const
{
    return _textureBuffer[indexForTime(time)];
}

void FrameQueue::textureIDsForTime(double time, GLuint* textureID1, GLuint* textureID2, float* textureMix) const
{
    if (textureMix) *textureMix = 0.0f;
    const uint32_t index = indexForTime(time);
    if (textureID1) *textureID1 = _textureBuffer[index];
    const uint32_t next = index + 1;
    // Past the last place the second name is left untouched, so the caller must set it beforehand.
    if (!isValidIndex(next)) return;
    if (textureID2) *textureID2 = _textureBuffer[next];
    const double later = _textureTime[index], earlier = _textureTime[next];
    // Between frames at 2.0 and 1.0, time 1.25 gives a mix of 0.75.
    if (textureMix && time > earlier && time <= later && later > earlier)
        *textureMix = float((later - time) / (later - earlier));
}

GLuint FrameQueue::copyTextureInfoFBO(const TextureInfo& texture, const PluginSize& textureSize, GLuint into)
{
    if (!_fbo || !_texels || texture.name == 0) return 0;
    if (into == 0) into = NewRectangleTextureKeepingBinding(int(_size.width), int(_size.height), GL_RGBA8);
    _fbo->beginUpdate(kProjectionOrthographic, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, into, 0);
    glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    BindTextureInfo(&texture);
    // A copy texel for texel: unfiltered reads give the same picture for less.
    _texels->bind(0);
    _fbo->renderTexture({textureSize.width, textureSize.height}, 1.0f);
    _texels->unbind(0);
    UnbindTextureInfo(&texture);
    _fbo->endUpdate();
    return into;
}

// The oldest frame's texture, once the queue is full, takes the new frame: after the first
// kLength frames the queue makes no texture.
void FrameQueue::queueFrame(const TextureInfo& texture, const PluginSize* size, double time)
{
    if (!_fbo || texture.name == 0 || !size) return;
    // Saved before the shift overwrites it; it is 0 until the queue is full, which makes the copy
    // create a texture.
    const GLuint oldest = _textureBuffer[kLength - 1];
    for (uint32_t i = kLength - 1; i > 0; --i) {
        _textureBuffer[i] = _textureBuffer[i - 1];
        _textureTime[i] = _textureTime[i - 1];
    }
    _textureBuffer[0] = copyTextureInfoFBO(texture, *size, oldest);
    _textureTime[0] = time;
}

}  // namespace prasket
