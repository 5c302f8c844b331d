/*
 * Keeps copied pictures in a deque, newest at the front, and draws each new copy through an
 * FBOKit. The front item never owns its texture, because the kit still does; ownership passes to
 * the item just before a newer copy is pushed. Deletion always removes a tail of the deque, which
 * keeps that rule intact.
 */
#include "kit/FrameQueue.h"

namespace prasket::bundle {

FrameQueue::~FrameQueue()
{
    deleteFrom(0);
}

void FrameQueue::deleteFrom(size_t index)
{
    // Textures not owned are skipped, since the kit deletes or reuses them.
    for (size_t i = index; i < _items.size(); ++i)
        if (_items[i].ownsTexture) glDeleteTextures(1, &_items[i].texture);
    _items.erase(_items.begin() + ptrdiff_t(std::min(index, _items.size())), _items.end());
}

void FrameQueue::beginUsingQueue()
{
    if (!_fbo) _fbo = std::make_unique<FBOKit>(_width, _height);
    deleteFrom(0);
}

void FrameQueue::endUsingQueue()
{
    // The kit deletes the newest copy's texture here, and deleteFrom then frees only the older,
    // owned ones, so no name is deleted twice.
    _fbo.reset();
    deleteFrom(0);
}

bool FrameQueue::textureIDForIndex(uint32_t index, GLuint* texture) const
{
    if (index >= _items.size()) return false;
    *texture = _items[index].texture;
    return true;
}

double FrameQueue::frameTimeForIndex(uint32_t index) const
{
    return index < _items.size() ? _items[index].time : 0.0;
}

bool FrameQueue::copyTextureInfoFBO(GLuint texture, GLenum target, const KitRect& textureRect,
                                    const KitRect& vertexRect)
{
    if (!_fbo) return false;
    // An empty queue lets the kit's texture be drawn over again. Otherwise the front item must
    // keep its picture, so it takes the texture and the kit gets a new one.
    if (!_items.empty()) {
        _items.front().ownsTexture = true;
        _fbo->newTexture();
    }
    _fbo->beginUpdateWithNewTexture(0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
    _fbo->renderTextureRect(textureRect, vertexRect, 1.0);
    glBindTexture(target, 0);
    _fbo->endUpdate();
    // The stamp -1.0 holds until queueFrame writes the real time.
    _items.push_front({false, _fbo->textureName(), -1.0});
    return true;
}

void FrameQueue::queueFrame(GLuint texture, GLenum target, const KitRect& textureRect, const KitRect& vertexRect,
                            double time)
{
    if (_fbo && copyTextureInfoFBO(texture, target, textureRect, vertexRect)) _items.front().time = time;
}

void FrameQueue::cleanUpFrames(double newest, double oldest)
{
    // Comparisons with a NaN stamp are false, so such a stamp counts as inside.
    auto outside = [&](double time) { return time < oldest || time > newest; };
    // With the window 4.0 to 5.0 and stamps 4.8, 3.9 and 3.5, the loop stops at index 1 and one
    // copy remains.
    for (size_t i = 0; i < _items.size(); ++i)
        if (outside(_items[i].time)) {
            deleteFrom(i);
            return;
        }
}

}  // namespace prasket::bundle
