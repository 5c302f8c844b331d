/*
 * Keeps rendered frames as GL textures in a fixed number of slots, oldest first. A buffer goes
 * from newImageBuffer to the caller's rendering and back through createTextureFrom, which first
 * evicts the oldest frame when the slots are full. Evicted and released textures wait in the free
 * pool for the next newImageBuffer. scaleCacheToSize has to run first, since until then there are
 * no slots and no picture size.
 */
#include "media/VideoTextureBuffer.h"

#include <algorithm>

#include "render/TextureInfo.h"

namespace prasket {

VideoTextureBuffer::~VideoTextureBuffer()
{
    deleteAll();
}

void VideoTextureBuffer::deleteAll()
{
    // Each slot is reset after its delete, so no texture name stays behind to be deleted twice or
    // found by a lookup.
    for (Entry& entry : _textureData) {
        if (entry.texture) glDeleteTextures(1, &entry.texture);
        entry = Entry{};
    }
    if (!_freeBuffers.empty()) glDeleteTextures(GLsizei(_freeBuffers.size()), _freeBuffers.data());
    _freeBuffers.clear();
    _framesBuffered = 0;
}

void VideoTextureBuffer::scaleCacheToSize(float width, float height)
{
    // The byte count of one picture in single precision, as a whole number.
    const float pictureBytes = width * height * 4.0f;
    const uint64_t bytes = pictureBytes > 0.0f ? uint64_t(pictureBytes) : 0;
    const uint64_t capBytes = uint64_t(_maxMemoryMBSize) * 1048576u;
    // For 1920 x 1080 a picture takes 8294400 bytes, so a cap of 512 MiB gives 64 frames.
    const uint64_t entries = bytes == 0 ? 2 : std::max<uint64_t>(2, capBytes / bytes);
    deleteAll();
    // The entries in use are gone with their textures, so the count starts again at 0.
    _maxDictionarySize = uint32_t(std::min<uint64_t>(entries, UINT32_MAX / 2));
    _textureData.assign(_maxDictionarySize, Entry{});
    _freeBuffers.reserve(_maxDictionarySize + 1);
    _width = std::max(0, int(width));
    _height = std::max(0, int(height));
}

GLuint VideoTextureBuffer::newImageBuffer()
{
    if (_width < 1 || _height < 1) return 0;
    if (!_freeBuffers.empty()) {
        const GLuint buffer = _freeBuffers.back();
        _freeBuffers.pop_back();
        return buffer;
    }
    return NewRectangleTexture(_width, _height, GL_RGBA8);
}

void VideoTextureBuffer::releaseImageBuffer(GLuint buffer)
{
    if (buffer) _freeBuffers.push_back(buffer);
}

void VideoTextureBuffer::attemptToRemoveOldestTexture()
{
    if (_framesBuffered < _maxDictionarySize || _maxDictionarySize < 2) return;
    releaseImageBuffer(_textureData.front().texture);
    // Shifting leaves the last slot holding a copy of its neighbour, so it is cleared before the
    // count goes down.
    std::move(_textureData.begin() + 1, _textureData.end(), _textureData.begin());
    _textureData.back() = Entry{};
    --_framesBuffered;
}

GLuint VideoTextureBuffer::createTextureFrom(GLuint imageBuffer, uint64_t sampleNum)
{
    attemptToRemoveOldestTexture();
    if (!imageBuffer || _framesBuffered >= _textureData.size()) {
        // A cache of one entry that is full keeps what it has: the buffer is not entered.
        releaseImageBuffer(imageBuffer);
        return 0;
    }
    _textureData[_framesBuffered++] = Entry{imageBuffer, sampleNum};
    return imageBuffer;
}

GLuint VideoTextureBuffer::getTextureForSampleNum(uint64_t sampleNum) const
{
    // Searching from the newest end makes the latest of duplicate frame numbers win, and slots
    // past the count are not looked at.
    for (uint32_t i = _framesBuffered; i > 0; --i)
        if (_textureData[i - 1].sampleNum == sampleNum) return _textureData[i - 1].texture;
    return 0;
}

}  // namespace prasket
