/*
 * Grabs live video through FFmpeg and keeps only the newest picture. open builds the chain of
 * input, decoder, packet and frame; idle then pushes one packet at a time through the decoder, and
 * keepFrame converts each decoded picture to BGRA and publishes it under the frame lock. Readers
 * take a shared reference to that picture, so they never touch the FFmpeg objects, which close
 * frees. The default input is separate, process-wide state with its own lock.
 */
#include "media/VideoCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>

#include <cstdio>

#include "core/DebugLogger.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

std::mutex defaultInputLock;
CaptureInput& defaultInputStorage()
{
    static CaptureInput input{"video4linux2", "/dev/video0", {}};
    return input;
}

// Wait before asking a non-blocking device again: well below a frame period.
constexpr auto kAgainPause = std::chrono::microseconds(1000000 / 240);

// FFmpeg polls this during blocking operations and gives up when it returns non-zero, which is how
// requestStop ends a wait inside the input.
int interruptWhenStopped(void* flag)
{
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

}  // namespace

void logCaptureSizeChange(Size from, int width, int height)
{
    char line[128];
    std::snprintf(line, sizeof line, "DV input dimensions changed from %d x %d to %d x %d",
                  static_cast<int>(from.width), static_cast<int>(from.height), width, height);
    DebugLogger::logMessage(std::string(line));
}

void VideoCapture::setDefaultInput(const CaptureInput& input)
{
    std::lock_guard<std::mutex> guard(defaultInputLock);
    defaultInputStorage() = input;
}

CaptureInput VideoCapture::defaultInput()
{
    std::lock_guard<std::mutex> guard(defaultInputLock);
    return defaultInputStorage();
}

VideoCapture::VideoCapture() = default;

VideoCapture::~VideoCapture()
{
    close();
}

// Expects a closed object, as the pointers are overwritten without being freed. Failures after the
// input has opened go through close, which copes with a half-built chain.
VideoCapture::OpenResult VideoCapture::open(const CaptureInput& input)
{
    static std::once_flag registered;
    std::call_once(registered, [] { avdevice_register_all(); });
    const AVInputFormat* inputFormat = av_find_input_format(input.format.c_str());
    if (!inputFormat) return OpenResult::NoInputFormat;

    _format = avformat_alloc_context();
    if (!_format) return OpenResult::NoInputFormat;
    // Set before the input is opened, so that a stop request can also break off the opening. The
    // context keeps the address of the flag, so it must not outlive this object.
    _format->interrupt_callback = {&interruptWhenStopped, &_stopRequested};
    // A camera that stops delivering without an error must not hold a blocking read (and so the
    // eject that joins the capture thread): reads answer "again" and idle waits a pass instead.
    _format->flags |= AVFMT_FLAG_NONBLOCK;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : input.options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    const int opened = avformat_open_input(&_format, input.device.c_str(), inputFormat, &options);
    // The open call leaves the options it did not recognise in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        _format = nullptr;  // freed by the failed open
        return OpenResult::NoVideoChannel;
    }
    const AVCodec* codec = nullptr;
    _streamIndex = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (_streamIndex < 0 || !codec) {
        close();
        return OpenResult::NoVideoChannel;
    }
    _decoder = avcodec_alloc_context3(codec);
    if (!_decoder || avcodec_parameters_to_context(_decoder, _format->streams[_streamIndex]->codecpar) < 0 ||
        avcodec_open2(_decoder, codec, nullptr) < 0) {
        close();
        return OpenResult::NoVideoChannel;
    }
    _packet = av_packet_alloc();
    _frame = av_frame_alloc();
    if (!_packet || !_frame) {
        close();
        return OpenResult::NoVideoChannel;
    }
    const AVCodecParameters* parameters = _format->streams[_streamIndex]->codecpar;
    {
        std::lock_guard<std::mutex> guard(_frameLock);
        _sourceSize = {static_cast<double>(parameters->width), static_cast<double>(parameters->height)};
    }
    return OpenResult::Opened;
}

Size VideoCapture::sourceSize() const
{
    std::lock_guard<std::mutex> guard(_frameLock);
    return _sourceSize;
}

bool VideoCapture::idle()
{
    // Nothing in this class clears the stop flag, so a capture once asked to stop stays stopped.
    if (!_format || _stopRequested.load()) return false;
    const int read = av_read_frame(_format, _packet);
    if (read == AVERROR(EAGAIN)) {
        std::this_thread::sleep_for(kAgainPause);
        return true;
    }
    if (read < 0) return false;
    bool kept = true;
    // A packet that the decoder refuses is dropped and does not end the capture; only a failed
    // read or a failed conversion makes idle return false.
    if (_packet->stream_index == _streamIndex && avcodec_send_packet(_decoder, _packet) >= 0) {
        while (avcodec_receive_frame(_decoder, _frame) >= 0) {
            // keepFrame stands first so that it still runs after an earlier failure, and the
            // remaining pictures are drained from the decoder.
            kept = keepFrame(_frame) && kept;
            av_frame_unref(_frame);
        }
    }
    av_packet_unref(_packet);
    return kept;
}

bool VideoCapture::keepFrame(const AVFrame* frame)
{
    _interlaced.store(frame->interlaced_frame != 0);
    // Read once, so that both dimensions and the choice of filter below agree even if another
    // thread changes the scale meanwhile.
    const double scale = _outputScale.load();
    // At a scale of 0.5 a width of 1919 gives 959.5, rounded to 960; the lower bound of 1 keeps a
    // tiny scale from giving an empty picture.
    const int width = std::max(1, static_cast<int>(std::lround(frame->width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frame->height * scale)));
    // The scaler follows the camera when it changes resolution or format mid-stream.
    _scaler =
        sws_getCachedContext(_scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                             height, AV_PIX_FMT_BGRA, scale == 1.0 ? SWS_POINT : SWS_AREA, nullptr, nullptr, nullptr);
    if (!_scaler) return false;
    // A new buffer for each picture: a reader may still hold the previous one, whose pixels must
    // not change.
    auto buffer = PixelBuffer::create(PixelFormat::BGRA32, width, height);
    if (!buffer) return false;
    uint8_t* planes[4] = {buffer->data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(buffer->rowBytes()), 0, 0, 0};
    sws_scale(_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    // Taken only after the conversion, so readers wait for no more than the pointer swap and the
    // count, which change together.
    std::lock_guard<std::mutex> guard(_frameLock);
    _newest = std::move(buffer);
    ++_frameCount;
    return true;
}

std::shared_ptr<PixelBuffer> VideoCapture::newestFrame(uint64_t* frameCount) const
{
    std::lock_guard<std::mutex> guard(_frameLock);
    if (frameCount) *frameCount = _frameCount;
    return _newest;
}

uint64_t VideoCapture::frameCount() const
{
    std::lock_guard<std::mutex> guard(_frameLock);
    return _frameCount;
}

// May be called again or after a partial open: the FFmpeg calls accept null and the pointers end
// up null. The newest frame, its count and the source size are kept.
void VideoCapture::close()
{
    sws_freeContext(_scaler);
    _scaler = nullptr;
    av_frame_free(&_frame);
    av_packet_free(&_packet);
    avcodec_free_context(&_decoder);
    if (_format) avformat_close_input(&_format);
    _streamIndex = -1;
}

}  // namespace prasket
