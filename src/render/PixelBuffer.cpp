/*
 * Builds picture buffers around an AVFrame in three ways: newly allocated and zeroed, as a further
 * reference to an existing frame, or around a buffer of compressed blocks. Each factory checks its
 * input and has a frame before it constructs, so the accessors use frame_ without a null test.
 * Size, stride and address are read from the frame; the format code is stored beside it because a
 * block format leaves the frame's own format at AV_PIX_FMT_NONE.
 */
#include "render/PixelBuffer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>

namespace prasket {
namespace {

struct FormatPair {
    uint32_t code;
    AVPixelFormat format;
};

// Read in both directions, by codeOf and formatOf. A planar format added here must have
// half-height chroma, since create() clears the planes after the first with that row count.
constexpr FormatPair kFormats[] = {
    {PixelFormat::ARGB32, AV_PIX_FMT_ARGB},     {PixelFormat::BGRA32, AV_PIX_FMT_BGRA},
    {PixelFormat::UYVY422, AV_PIX_FMT_UYVY422}, {PixelFormat::YUYV422, AV_PIX_FMT_YUYV422},
    {PixelFormat::YUV420P, AV_PIX_FMT_YUV420P},
};

uint32_t codeOf(int format)
{
    for (const auto& pair : kFormats)
        if (pair.format == format) return pair.code;
    // 0 can mean "not carried" because no code in the table is 0.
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
    // Alignment 0 lets FFmpeg choose the row alignment, so a stride may be longer than the visible
    // row.
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    const int planes = av_pix_fmt_count_planes(format);
    for (int plane = 0; plane < planes; ++plane) {
        // Chroma rows round up: a 4:2:0 picture 5 rows high has 3 chroma rows. The clearing covers
        // whole strides, padding included.
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, 1);
        std::memset(frame->data[plane], 0, static_cast<size_t>(frame->linesize[plane]) * rows);
    }
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(frame, pixelFormat));
}

std::shared_ptr<PixelBuffer> PixelBuffer::wrapFrame(const AVFrame* source)
{
    if (!source || !source->data[0] || source->width <= 0 || source->height <= 0) return nullptr;
    // Bottom-up frames (negative stride) would need a different copy; no decoder we use makes them.
    const uint32_t code = codeOf(source->format);
    if (code == 0) return nullptr;
    // Each plane the format calls for must be there with a positive stride, because rowBytes()
    // casts the stride to size_t and a negative one would become a huge count.
    for (int plane = 0; plane < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(source->format)); ++plane)
        if (!source->data[plane] || source->linesize[plane] <= 0) return nullptr;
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
    // For example, DXT1 at 1920 x 1080 needs rows of 480 blocks x 8 = 3840 bytes, and 270 block
    // rows, 1036800 bytes in all. The upper limit on rowBytes is there because linesize is an int.
    const bool fits = blocks && width > 0 && height > 0 && rowBytes >= blockBytes * size_t((width + 3) / 4) &&
                      rowBytes <= size_t(INT32_MAX) && blocks->size >= rowBytes * blockRows;
    if (!isBlockFormat(pixelFormat) || !fits) {
        // The caller's reference is taken over even when the call fails, so it is dropped here;
        // av_buffer_unref accepts a null buffer.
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
    // From here the frame owns the reference, and av_frame_free in the destructor gives it back.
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

size_t PixelBuffer::rowBytes(int plane) const
{
    return plane >= 0 && plane < AV_NUM_DATA_POINTERS ? static_cast<size_t>(frame_->linesize[plane]) : 0;
}

uint8_t* PixelBuffer::data(int plane) const
{
    return plane >= 0 && plane < AV_NUM_DATA_POINTERS ? frame_->data[plane] : nullptr;
}

size_t PixelBuffer::dataSize() const
{
    if (isBlockFormat(pixelFormat_)) return rowBytes() * static_cast<size_t>((height() + 3) / 4);
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame_->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    size_t bytes = 0;
    for (int plane = 0; plane < av_pix_fmt_count_planes(format); ++plane) {
        const int rows = plane == 0 || !descriptor ? height() : AV_CEIL_RSHIFT(height(), descriptor->log2_chroma_h);
        const int lastRow = av_image_get_linesize(format, frame_->width, plane);
        // The last row counts without its padding. A 6 x 4 YUV420P picture with strides of 32
        // gives 32 x 3 + 6 = 102 for luma and 32 + 3 = 35 for each chroma plane, 172 in all.
        bytes += rowBytes(plane) * size_t(rows - 1) + static_cast<size_t>(lastRow > 0 ? lastRow : 0);
    }
    return bytes;
}

}  // namespace prasket
