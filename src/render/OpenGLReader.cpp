/*
 * Copies pixels from the origin corner of the framebuffer bound for reading into client memory,
 * and can reverse the row order in place. The constructor sizes the buffer once, the full read
 * fills it through the partial read, and the flip then works on that same buffer.
 */
#include "render/OpenGLReader.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

#include "kit/ConsoleLog.h"
#include "render/InternalAssertion.h"

namespace prasket {

namespace {

void logPendingError()
{
    // glGetError clears the flag it returns, so an error logged here is not seen by a later check.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    ConsoleLog("OpenGLReader error 0x%04X\n", unsigned(error));
}

}  // namespace

OpenGLReader::OpenGLReader(Size size)
    : mByteWidth(0), mWidth(std::max(0, int32_t(size.width))), mHeight(std::max(0, int32_t(size.height)))
{
    // Set in the body because mByteWidth is declared, and so initialised, before mWidth.
    mByteWidth = 4 * mWidth;
    mData.assign(size_t(mByteWidth) * size_t(mHeight), 0);
}

void OpenGLReader::readFullScreenToBuffer()
{
    readPartialScreenToBuffer(uint32_t(mWidth), uint32_t(mHeight), mData.data());
}

void OpenGLReader::readPartialScreenToBuffer(uint32_t width, uint32_t height, uint8_t* bufferBaseAddress)
{
    logPendingError();
    // Saves the caller's pack settings, which the pop below restores. The values set in between
    // make rows follow each other without gaps, so the buffer needs width * height * 4 bytes.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    logPendingError();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    logPendingError();
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bufferBaseAddress);
    logPendingError();
    glPopClientAttrib();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        char message[32];
        std::snprintf(message, sizeof message, "OpenGL error 0x%04X", unsigned(error));
        failInternalAssertion("OpenGLReader::readPartialScreenToBuffer", message);
    }
}

void OpenGLReader::flipImageData()
{
    const size_t rowBytes = size_t(mByteWidth);
    // With three rows, 0 and 2 change places and 1 stays. An empty picture starts with bottom at
    // -1 and skips the loop.
    for (int32_t top = 0, bottom = mHeight - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(mData.begin() + top * rowBytes, mData.begin() + (top + 1) * rowBytes,
                         mData.begin() + bottom * rowBytes);
}

}  // namespace prasket
