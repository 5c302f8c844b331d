// The texture cache of a source that renders its pictures on the GPU (the composition source):
// it hands out picture buffers (rectangle textures of the cache's picture size) to render into,
// takes each rendered buffer back as the texture of a frame number without copying it, and keeps
// the most recent frames alive under a memory cap, first in, first out. Textures of dropped
// frames go back to the buffer pool, so a warm cache allocates nothing per frame.
//
// Capacity: the memory cap (MiB) divided by width x height x 4 bytes, never fewer than 2 frames;
// it is set by scaleCacheToSize, which empties the cache (a source that changes size sizes its
// cache again).
//
// No lock: a cache belongs to one source and is used only on the thread that renders it, with a
// GL context of the source's share group current; that includes destruction, which deletes the
// textures.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace prasket {

class VideoTextureBuffer {
public:
    VideoTextureBuffer() = default;
    ~VideoTextureBuffer();
    VideoTextureBuffer(const VideoTextureBuffer&) = delete;
    VideoTextureBuffer& operator=(const VideoTextureBuffer&) = delete;

    // Takes effect at the next scaleCacheToSize.
    void setMaxMemoryMBSize(uint32_t megabytes) { _maxMemoryMBSize = megabytes; }
    // Empties the cache (every texture is deleted) and sizes it for pictures of that size.
    void scaleCacheToSize(float width, float height);
    uint32_t capacity() const { return _maxDictionarySize; }

    // A buffer to render into: a rectangle texture of the cache's picture size, recycled when
    // one is free. 0 before the cache is sized.
    GLuint newImageBuffer();
    // Gives back a buffer that is not entered (its rendering failed).
    void releaseImageBuffer(GLuint buffer);

    // When every entry is in use, drops the oldest (its texture returns to the pool).
    void attemptToRemoveOldestTexture();
    // Enters a rendered buffer as the newest frame; answers its texture, owned by the cache,
    // or 0 (nothing entered) without a buffer.
    GLuint createTextureFrom(GLuint imageBuffer, uint64_t sampleNum);
    // The newest texture entered under that frame number; 0 when there is none.
    GLuint getTextureForSampleNum(uint64_t sampleNum) const;
    bool hasTextureForSampleNum(uint64_t sampleNum) const { return getTextureForSampleNum(sampleNum) != 0; }
    unsigned numFramesBuffered() const { return _framesBuffered; }

private:
    struct Entry {
        GLuint texture = 0;
        uint64_t sampleNum = UINT64_MAX;
    };
    void deleteAll();

    uint32_t _maxDictionarySize = 1;
    uint32_t _maxMemoryMBSize = 0;
    uint32_t _framesBuffered = 0;
    std::vector<Entry> _textureData;  // oldest first; its size is the capacity
    std::vector<GLuint> _freeBuffers;
    int _width = 0, _height = 0;
};

}  // namespace prasket
