// FrameQueue: a cut transition's short history of still pictures. At a cut the picture leaving
// the screen is copied into a texture of the queue's own, stamped with the render time and kept,
// newest first, while the transition animates it away; every frame the queue is pruned to a
// time window.
//
// The newest copy's texture is the framebuffer kit's current one; pushing a new copy hands that
// texture to the older item, which then owns and deletes it. Used between beginUsingQueue and
// endUsingQueue, inside the host's plug-in calls with its GL context current.
#pragma once

#include <deque>
#include <memory>

#include "kit/FBOKit.h"

namespace prasket::bundle {

class FrameQueue {
public:
    explicit FrameQueue(float width, float height) : _width(width), _height(height) {}
    // Deletes the copies; the owner ends the queue first.
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Makes the framebuffer when missing and empties the queue.
    void beginUsingQueue();
    // Frees the framebuffer and empties the queue.
    void endUsingQueue();

    uint32_t numTexturesBuffered() const { return uint32_t(_items.size()); }
    static bool isValidIndex(uint32_t index) { return index < 30; }
    // Index 0 the newest; false (and the out-value untouched) past the end.
    bool textureIDForIndex(uint32_t index, GLuint* texture) const;
    // 0 past the end.
    double frameTimeForIndex(uint32_t index) const;

    // Draws the texture rectangle of the source onto the vertex rectangle of a fresh copy and
    // pushes it; false without a framebuffer.
    bool copyTextureInfoFBO(GLuint texture, GLenum target, const KitRect& textureRect, const KitRect& vertexRect);
    // Copies and stamps the copy with the time.
    void queueFrame(GLuint texture, GLenum target, const KitRect& textureRect, const KitRect& vertexRect, double time);
    // Keeps the newest copies whose stamps lie within [oldest, newest]: everything goes when the
    // newest stamp lies outside, else everything from the first stamp outside on. A stamp that
    // is not a number counts as inside.
    void cleanUpFrames(double newest, double oldest);

private:
    struct Item {
        bool ownsTexture = false;
        GLuint texture = 0;
        double time = -1.0;
    };
    void deleteFrom(size_t index);

    float _width;
    float _height;
    std::unique_ptr<FBOKit> _fbo;
    std::deque<Item> _items;
};

}  // namespace prasket::bundle
