#include "render/PixelBuffer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>

namespace prasket {
namespace {

struct FormatPair {
    uint32_t code;
    AVPixelFormat format;
};

constexpr FormatPair kFormats[] = {
    {PixelFormat::ARGB32, AV_PIX_FMT_ARGB},
    {PixelFormat::BGRA32, AV_PIX_FMT_BGRA},
    {PixelFormat::UYVY422, AV_PIX_FMT_UYVY422},
    {PixelFormat::YUYV422, AV_PIX_FMT_YUYV422},
};

uint32_t codeOf(int format)
{
    for (const auto& pair : kFormats)
        if (pair.format == format) return pair.code;
    return 0;
}

AVPixelFormat formatOf(uint32_t code)
{
    for (const auto& pair : kFormats)
        if (pair.code == code) return pair.format;
    return AV_PIX_FMT_NONE;
}

}  // namespace

std::shared_ptr<PixelBuffer> PixelBuffer::create(uint32_t pixelFormat, int width, int height)
{
    const AVPixelFormat format = formatOf(pixelFormat);
    if (format == AV_PIX_FMT_NONE || width <= 0 || height <= 0) return nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    std::memset(frame->data[0], 0, static_cast<size_t>(frame->linesize[0]) * height);
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(frame, pixelFormat));
}

std::shared_ptr<PixelBuffer> PixelBuffer::wrapFrame(const AVFrame* source)
{
    if (!source || !source->data[0] || source->width <= 0 || source->height <= 0) return nullptr;
    // Bottom-up frames (negative stride) would need a different copy; no decoder we use makes them.
    if (source->linesize[0] <= 0) return nullptr;
    const uint32_t code = codeOf(source->format);
    if (code == 0) return nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    if (av_frame_ref(frame, source) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(frame, code));
}

std::shared_ptr<PixelBuffer> PixelBuffer::wrapBlocks(uint32_t pixelFormat, int width, int height, size_t rowBytes,
                                                     AVBufferRef* blocks)
{
    const size_t blockBytes = pixelFormat == PixelFormat::DXT1 ? 8 : 16;
    const size_t blockRows = static_cast<size_t>(height + 3) / 4;
    const bool fits = blocks && width > 0 && height > 0 && rowBytes >= blockBytes * size_t((width + 3) / 4) &&
                      rowBytes <= size_t(INT32_MAX) && blocks->size >= rowBytes * blockRows;
    if (!isBlockFormat(pixelFormat) || !fits) {
        av_buffer_unref(&blocks);
        return nullptr;
    }
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        av_buffer_unref(&blocks);
        return nullptr;
    }
    frame->format = AV_PIX_FMT_NONE;
    frame->width = width;
    frame->height = height;
    frame->buf[0] = blocks;
    frame->data[0] = blocks->data;
    frame->linesize[0] = static_cast<int>(rowBytes);
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(frame, pixelFormat));
}

PixelBuffer::~PixelBuffer()
{
    av_frame_free(&frame_);
}

int PixelBuffer::width() const
{
    return frame_->width;
}

int PixelBuffer::height() const
{
    return frame_->height;
}

size_t PixelBuffer::rowBytes() const
{
    return static_cast<size_t>(frame_->linesize[0]);
}

uint8_t* PixelBuffer::data() const
{
    return frame_->data[0];
}

size_t PixelBuffer::dataSize() const
{
    if (isBlockFormat(pixelFormat_)) return rowBytes() * static_cast<size_t>((height() + 3) / 4);
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame_->format);
    const int lastRow = av_image_get_linesize(format, frame_->width, 0);
    return rowBytes() * (height() - 1) + static_cast<size_t>(lastRow > 0 ? lastRow : 0);
}

}  // namespace prasket
