// Pixel buffers over FFmpeg frames: which formats they carry and that they keep a frame's
// pixels alive on their own.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>

#include "render/PixelBuffer.h"

namespace prasket {
namespace {

// Makes small FFmpeg frames and wraps them in a PixelBuffer. One test compares the buffer's code,
// size, row length and data pointer with the live frame; the other frees the frame first and then
// reads the buffer. The tests free the AVFrame themselves, so the buffer has to hold its own
// reference to the pixels.
AVFrame* newFrame(AVPixelFormat format, int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // av_frame_free also sets frame to null, so a failed allocation reaches the callers as null,
    // which they assert on before use.
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

TEST(PixelBuffer, WrapsCarriedFormatsUnderTheirFourCharacterCodes)
{
    const struct {
        AVPixelFormat format;
        uint32_t code;  // 0 = not carried
    } cases[] = {{AV_PIX_FMT_UYVY422, fourCharCode("2vuy")},
                 {AV_PIX_FMT_YUYV422, fourCharCode("yuvs")},
                 {AV_PIX_FMT_ARGB, 32},
                 {AV_PIX_FMT_BGRA, fourCharCode("BGRA")},
                 {AV_PIX_FMT_YUV420P, fourCharCode("y420")},
                 {AV_PIX_FMT_YUV422P, 0}};
    for (const auto& c : cases) {
        AVFrame* frame = newFrame(c.format, 6, 4);
        ASSERT_NE(frame, nullptr);
        const auto buffer = PixelBuffer::wrapFrame(frame);
        if (c.code == 0) {
            EXPECT_EQ(buffer, nullptr);
        } else {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(buffer->pixelFormat(), c.code);
            EXPECT_EQ(buffer->width(), 6);
            EXPECT_EQ(buffer->height(), 4);
            // The frame must still be alive for these two checks, which read its linesize and data
            // pointer.
            EXPECT_EQ(buffer->rowBytes(), static_cast<size_t>(frame->linesize[0]));
            EXPECT_EQ(buffer->data(), frame->data[0]) << "no copy";
        }
        av_frame_free(&frame);
    }
}

TEST(PixelBuffer, KeepsTheFramesPixelsAfterTheDecoderLetsGo)
{
    AVFrame* frame = newFrame(AV_PIX_FMT_UYVY422, 8, 2);
    ASSERT_NE(frame, nullptr);
    std::memset(frame->data[0], 0x5A, static_cast<size_t>(frame->linesize[0]) * 2);
    const auto buffer = PixelBuffer::wrapFrame(frame);
    av_frame_free(&frame);  // the decoder reuses or drops its frame
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->data()[buffer->dataSize() - 1], 0x5A);
    // The last row ends at its pixels, without padding: with a linesize of 64 the size is 64 + 16
    // = 80, not 128.
    EXPECT_EQ(buffer->dataSize(), buffer->rowBytes() + 16) << "one full row and a last row of 8 pixels x 2 bytes";
}

}  // namespace
}  // namespace prasket
