// One live video input grabbed through libavdevice: a camera (video4linux2 on Linux) or any
// other input format, such as a lavfi test source standing in for a camera. The owner's capture
// thread calls idle() over and over; each call reads one grabbed packet, decodes it and converts
// it to a BGRA pixel buffer, which becomes the newest frame. The render thread takes the newest
// frame (newestFrame) under the capture's frame lock without ever waiting for the device.
//
// Open, idle and close run on the capture thread only; newestFrame, frameCount and the stop
// request may come from any thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "render/Geometry.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace prasket {

class PixelBuffer;

// Which input to grab from: the libavdevice input format, the device (or filter graph) and the
// format's options.
struct CaptureInput {
    std::string format;
    std::string device;
    std::map<std::string, std::string> options;
};

// Logs that the camera's frames changed size (the texture is then rebuilt).
void logCaptureSizeChange(Size from, int width, int height);

class VideoCapture {
public:
    // The input that live camera sources grab from; the first camera by default. Set at start-up
    // or by the camera choice before sources are created.
    static void setDefaultInput(const CaptureInput& input);
    static CaptureInput defaultInput();

    VideoCapture();
    ~VideoCapture();
    VideoCapture(const VideoCapture&) = delete;
    VideoCapture& operator=(const VideoCapture&) = delete;

    enum class OpenResult { Opened, NoInputFormat, NoVideoChannel };
    OpenResult open(const CaptureInput& input);
    // Size of the source video, known once opened; safe from any thread.
    Size sourceSize() const;
    // Grabs and decodes one packet; false when the input has ended or failed (a camera that
    // disappeared). Waits at most a short pause when the device has nothing yet.
    bool idle();
    void close();
    // Scales the frames kept from now on by that factor (0 < factor <= 1, sizes rounded), so that
    // a smaller picture is made here rather than on the render thread; safe from any thread.
    void setOutputScale(double factor) { _outputScale.store(factor); }
    // The last grabbed frame carried two fields.
    bool isInterlaced() const { return _interlaced.load(); }
    // Makes an idle that waits inside the input return soon; safe from any thread.
    void requestStop() { _stopRequested.store(true); }

    // The newest frame (BGRA) and its number, counted from 1; null and 0 before the first.
    std::shared_ptr<PixelBuffer> newestFrame(uint64_t* frameCount) const;
    uint64_t frameCount() const;

private:
    bool keepFrame(const AVFrame* frame);

    AVFormatContext* _format = nullptr;
    AVCodecContext* _decoder = nullptr;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    SwsContext* _scaler = nullptr;
    int _streamIndex = -1;
    std::atomic<bool> _stopRequested{false};
    std::atomic<double> _outputScale{1.0};
    std::atomic<bool> _interlaced{false};

    // Guards the newest frame, its count and the source size, which the render thread reads
    // while the capture thread opens the input.
    mutable std::mutex _frameLock;
    Size _sourceSize;
    std::shared_ptr<PixelBuffer> _newest;
    uint64_t _frameCount = 0;
};

}  // namespace prasket
