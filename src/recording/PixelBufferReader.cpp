/*
 * Moves frames from the GL framebuffer to memory through a ring of pixel-pack buffers. create()
 * allocates the ring, start() fills the buffer at _next and counts it as pending, and take() maps
 * the oldest pending one. The pack binding is back at 0 after each of them.
 */
#include "recording/PixelBufferReader.h"

#include <epoxy/gl.h>

#include <cstring>

#include "kit/ConsoleLog.h"

namespace prasket {

std::unique_ptr<PixelBufferReader> PixelBufferReader::create(uint32_t width, uint32_t height, int depth)
{
    if (width == 0 || height == 0 || depth < 1) return nullptr;
    std::unique_ptr<PixelBufferReader> reader(new PixelBufferReader(width, height));
    // Errors left by earlier GL calls are drained, so that the check below sees only this
    // function's own.
    while (glGetError() != GL_NO_ERROR) {
    }
    reader->_buffers.assign(size_t(depth), 0);
    glGenBuffers(depth, reader->_buffers.data());
    for (const GLuint buffer : reader->_buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(width) * height * 4, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return nullptr;
    return reader;
}

PixelBufferReader::~PixelBufferReader()
{
    if (!_buffers.empty()) glDeleteBuffers(GLsizei(_buffers.size()), _buffers.data());
}

bool PixelBufferReader::start()
{
    if (_pending >= depth()) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    // With these values the rows lie in the buffer without gaps, as take() expects; the caller's
    // values are put back below.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffers[size_t(_next)]);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer.
    glReadPixels(0, 0, GLsizei(_width), GLsizei(_height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    // After an error _next and _pending stay put, so the next start() uses the same buffer again.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ConsoleLog("OpenGL pixels read failed (error 0x%04X)", unsigned(error));
        return false;
    }
    _next = (_next + 1) % depth();
    ++_pending;
    return true;
}

bool PixelBufferReader::take(uint8_t* buffer, uint32_t rowBytes)
{
    if (_pending == 0 || !buffer || rowBytes < _width * 4) return false;
    // Adding the depth keeps the sum from going negative: with depth 3, _next 1 and _pending 2
    // this is (1 - 2 + 3) % 3 = 2.
    const int oldest = (_next - _pending + depth()) % depth();
    --_pending;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffers[size_t(oldest)]);
    const size_t frameRowBytes = size_t(_width) * 4;
    const auto* pixels = static_cast<const uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(frameRowBytes * _height), GL_MAP_READ_BIT));
    bool read = false;
    if (pixels) {
        // GL's rows run bottom up.
        for (uint32_t row = 0; row < _height; ++row)
            std::memcpy(buffer + size_t(_height - 1 - row) * rowBytes, pixels + size_t(row) * frameRowBytes,
                        frameRowBytes);
        // GL answers false when the buffer's contents were lost while mapped; the rows already
        // copied then do not count.
        read = glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!read) ConsoleLog("OpenGL pixels read failed (the read-back buffer could not be mapped)");
    return read;
}

}  // namespace prasket
