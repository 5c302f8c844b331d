#include "effects/FrameQueue.h"

namespace prasket {

FrameQueue::FrameQueue(const PluginSize& size) : _size(size) {}

FrameQueue::~FrameQueue()
{
    endUsingQueue();
}

void FrameQueue::beginUsingQueue()
{
    if (!_fbo) _fbo = OpenGLFBOKit::initFBOWithSize({_size.width, _size.height}, false, false);
}

void FrameQueue::endUsingQueue()
{
    // Entry 0 is the framebuffer's own texture, deleted with it.
    if (_fbo) {
        if (_textureBuffer[0] == _fbo->textureName()) _textureBuffer[0] = 0;
        _fbo.reset();
    }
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
    if (!isValidIndex(next)) return;
    if (textureID2) *textureID2 = _textureBuffer[next];
    const double later = _textureTime[index], earlier = _textureTime[next];
    if (textureMix && time > earlier && time <= later && later > earlier)
        *textureMix = float((later - time) / (later - earlier));
}

GLuint FrameQueue::copyTextureInfoFBO(const TextureInfo& texture, const PluginSize& textureSize)
{
    if (!_fbo || texture.name == 0) return 0;
    // The framebuffer's texture is held by entry 0: draw into a fresh one.
    if (_textureBuffer[0] != 0) _fbo->newTexture();
    _fbo->beginUpdateWithNewTexture(kProjectionOrthographic, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    BindTextureInfo(&texture);
    _fbo->renderTexture({textureSize.width, textureSize.height}, 1.0f);
    UnbindTextureInfo(&texture);
    _fbo->endUpdate();
    return _fbo->textureName();
}

void FrameQueue::queueFrame(const TextureInfo& texture, const PluginSize* size, double time)
{
    if (!_fbo || texture.name == 0 || !size) return;
    if (_textureBuffer[kLength - 1] != 0) glDeleteTextures(1, &_textureBuffer[kLength - 1]);
    for (uint32_t i = kLength - 1; i > 0; --i) {
        _textureBuffer[i] = _textureBuffer[i - 1];
        _textureTime[i] = _textureTime[i - 1];
    }
    _textureBuffer[0] = copyTextureInfoFBO(texture, *size);
    _textureTime[0] = time;
}

}  // namespace prasket
