// The media source for movie files: plays the video stream frame-accurately at any media time
// and speed, forwards or backwards, as scratching demands. It opens the file on a thread of its
// own (the main thread never waits on the disk), copies the sample table, and decodes frames
// through FFmpeg into a ring of pixel buffers (MediaSourceBuffer), normally on a decode thread
// per source that stays ahead of the play head in its direction; the renderer gets the frame for
// the current media time (and the next one, for frame blending) as rectangle textures. Hap tracks
// of the S3TC variants are not decoded on the CPU: their blocks go into the ring as they are and
// are drawn by the GPU (HapTextureUploader) into a framebuffer whose texture is bound instead.
// Audio is never played.
//
// Playback modes, fixed when the load completes: threaded (the decode thread decodes), render-
// thread (no decode thread could be started: doBufferedMediaWork decodes one target per output
// frame on the display-link thread) and unbuffered (a single picture, decoded once).
//
// Threads and locks: the opening thread fills the decoder and the sample table, then hands them
// over through _openDone (release/acquire). The source lock (lockObject) guards the clock and the
// sample choice: the decode thread holds it while reading render time, velocity and direction;
// the display-link thread while stepping the clock and choosing samples. The ring's object lock
// guards the ring. The two are never held together, and no decoding happens under either.
// Eject (prepareForEject, main thread) tells the decode thread to stop and joins it: the thread
// checks its stop flag between samples, so the join waits for one sample at most; the decoder and
// ring are freed only after it. The frame loop never waits for the join (eject runs outside the
// display lock).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/BeatGrid.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"

struct AVFrame;

namespace prasket {

class HapTextureUploader;
class MediaSourceBuffer;
class OpenGLFBOKit;
class OpenGLTextureRangeKit;
class QuickTimeSampleTableHelper;
class VideoFrameDecoder;

// Warning codes of a video source.
enum : uint32_t {
    kVideoWarningNoDecodeThread = 2,
    kVideoWarningOpenFailed = 1024,
    kVideoWarningNoVideoTrack = 1025,
    kVideoWarningVisualContext = 1026,
    kVideoWarningLoadFailed = 1028,
    kVideoWarningDecompression = 2048,
};

// A texture slot: the sample whose picture it holds (-1 none) and its kit.
struct OpenGLTextureRangeKitAttributes {
    int64_t sampleNumber = -1;
    std::unique_ptr<OpenGLTextureRangeKit> textureRangeKit;
    // What the kit was made for; a picture of another size or format needs a new kit.
    int width = 0, height = 0;
    uint32_t pixelFormat = 0;
};

class VideoSource : public MediaSource {
public:
    // The class-load hook: registers the class (once) and prepares FFmpeg. Call at start-up,
    // before other threads exist, after nothing and before any later source class.
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    static std::vector<std::string> supportedFileExtensions();
    // A picture from a random point between 10 % and 90 % of the movie (BGRA); null on failure.
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string& path);
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);
    // Tests and machines that cannot start threads: whether completeLoad may start a decode thread.
    static void setDecodeThreadsAllowed(bool allowed);

    explicit VideoSource(const std::string& path);
    ~VideoSource() override;

    // --- Loading (main thread) ---
    bool isMediaAlmostReady() override;
    bool isMediaReady() override { return _isReady; }
    std::string openFailure() override;
    void completeLoad() override;
    void prepareForEject() override;
    void finishLoading() override { joinOpener(); }
    void openGLDealloc() override;
    void mainThreadDealloc() override;

    // --- Playback (display-link thread) ---
    void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                      double externalVelocity) override;
    bool areImagesAvailableNow() override { return _isReady; }
    void doBufferedMediaWork() override;
    unsigned prepareFrames(unsigned framesWanted) override { return prepareFramesOrStandIn(framesWanted, false); }
    unsigned prepareFramesWhileLive(unsigned framesWanted) override
    {
        return prepareFramesOrStandIn(framesWanted, true);
    }
    bool bindFrame(unsigned frameOffset) override;
    void unbindFrame(unsigned frameOffset) override;
    bool bindFramePlanes(uint32_t frameOffset, PicturePlanes& planes) override;
    void unbindFramePlanes(uint32_t frameOffset) override;
    bool bindShownFramePlanes(uint32_t frameOffset, PicturePlanes& planes) override;
    void uploadNextPicture() override;
    bool supportsFrameBlending() override;
    double getFrameBlendingMix() override;
    bool requiresClear() override;
    uint64_t frameNumber() override { return _frameNumber; }
    bool isThreaded() override { return _decodeInThread; }
    bool isMediaBuffered() override { return _mediaBuffered; }
    MediaBufferProtocol* mediaBuffer() override;
    TimeSource* timeSource() override { return &_timeSource; }
    BeatGrid* beatGrid() override { return &_beatGrid; }
    BPMGrid* bpmGrid() override { return &_bpmGrid; }
    float beat(float bpm) override;
    double bpm() override;
    void setCacheSize(long megabytes) override;
    void setPixelBufferAllocator(std::shared_ptr<PixelBufferAllocator> allocator) override;
    Size size() override { return _size; }
    Size mediaSize() override { return _mediaSize; }
    std::string path() override { return _path; }

    // --- Warnings (main thread) ---
    double warningLevel() override { return _warningLevel; }
    bool hasWarning() override { return _hasWarning; }
    void setWarningDisplayed(bool displayed) override { _warningDisplayed = displayed; }
    bool warningDisplayed() override { return _warningDisplayed; }
    std::string warningString() override;
    void addWarning(uint32_t code);

    // --- Internal steps, public for the tests and the buffer display ---
    void lockObject();
    void unlockObject();
    bool isLockedObject() const { return _isLockedObject.load(std::memory_order_relaxed); }
    // The sample shown at the clock's render time, and the one after it; the caller holds the
    // source lock.
    int64_t SAFEDecodeThreadFrameNumber() const;
    int64_t SAFENextDecodeThreadFrameNumber() const;
    int64_t SAFEGetNextSampleNum(unsigned frameOffset) const;
    // 0, or the decoder's error.
    int decompressFrame(int64_t sampleNumber, bool discardFrame);
    bool isDecodeThreadRunning() const { return _isThreadRunning.load(); }
    // Holds the decode thread back (tests: a decoder starved of time): while held it plans but
    // decodes nothing. decodingHeldBack: the thread has seen the hold, no decode is under way.
    void holdDecoding(bool held) { _decodingHeld.store(held); }
    bool decodingHeldBack() const { return _decodingHeldSeen.load(); }
    MediaSourceBuffer* frameRing() { return _mediaSourceBuffer.get(); }
    const QuickTimeSampleTableHelper* sampleTable() const { return _sampleTableHelper.get(); }
    // Packets the decoder has been fed so far (for the buffer display and the benchmark).
    uint64_t packetsDecoded() const { return _packetsDecoded.load(std::memory_order_relaxed); }

    // Fills the beat grids from the DJ software's atoms of an m4v, mov or mp4 file (the
    // freeform items, else the unencoded atoms); true when either grid is valid.
    static bool parseBeatGrid(const std::string& path, BeatGrid& grid, BPMGrid& tempo);

private:
    unsigned prepareFramesOrStandIn(unsigned framesWanted, bool standInAllowed);
    // Whether a picture of this media has been bound (and so is what the renderer shows).
    bool pictureShown() const;
    void loadBeatInformation();
    void asyncLoadInCurrentThread();
    void decodeInThreadMethod();
    void stopDecodeThread();
    void joinOpener();
    void storeDecodedFrame(int64_t sampleNumber, const AVFrame* frame, int64_t target, bool discardFrame);
    std::shared_ptr<PixelBuffer> frameForSample(int64_t sampleNumber);
    // Takes the ring's picture of that sample as the one prepared for the frame offset; the
    // caller holds the ring's lock.
    void keepPreparedPicture(unsigned frameOffset, int64_t sampleNumber);
    int64_t frameSampleNumber(unsigned frameOffset);
    // The frame offset's picture: the prepared one, else the ring's for the clock (null: none).
    std::shared_ptr<PixelBuffer> framePicture(unsigned frameOffset, int64_t sampleNumber);
    OpenGLTextureRangeKit* uploadIntoSlot(unsigned slot, int64_t sampleNumber, const PixelBuffer& buffer);
    bool bindPicture(unsigned slot, int64_t sampleNumber, const PixelBuffer& buffer, PicturePlanes* planes);
    bool drawHapFrame(int64_t sampleNumber, const PixelBuffer& buffer);
    void attemptToCopyTRKForSampleNum(int64_t sampleNumber, unsigned frameOffset);
    void swapTRK(unsigned source, unsigned dest);
    void cleanUpTRA();

    std::atomic<uint64_t> _frameNumber{~0ull};
    Size _size, _mediaSize;
    TimeSource _timeSource;
    std::string _path;
    std::atomic<bool> _isReady{false};
    bool _isAlmostReady = false;
    std::unique_ptr<MediaSourceBuffer> _mediaSourceBuffer;
    bool _mediaSourceBufferHasBeenScaled = false;
    long _cacheSize = 200;
    std::atomic<bool> _mediaBuffered{true};
    std::shared_ptr<PixelBufferAllocator> _pixelBufferAllocator;
    std::shared_ptr<QuickTimeSampleTableHelper> _sampleTableHelper;
    std::unique_ptr<VideoFrameDecoder> _decoder;
    std::atomic<bool> _decodeInThread{false};
    std::atomic<bool> _isThreadRunning{false};
    std::atomic<bool> _shouldThreadRun{false};
    std::atomic<bool> _decodingHeld{false}, _decodingHeldSeen{false};
    std::thread _decodeThread;
    std::thread _openThread;
    std::atomic<bool> _openDone{false};
    int _openResult = 0;
    std::string _openFailure;  // written by the opening thread before _openDone
    std::mutex _lockObject;
    std::atomic<bool> _isLockedObject{false};
    double _warningLevel = 0;
    std::atomic<bool> _hasWarning{false};
    std::atomic<uint32_t> _warningCode{0};
    std::atomic<bool> _warningDisplayed{false};
    std::atomic<int> _decompressionErr{0};
    int _frameDecodeAttempt = 0;
    std::atomic<uint64_t> _packetsDecoded{0};
    std::shared_ptr<PixelBuffer> _unbufferedFrame;  // the single picture of unbuffered media
    // The current picture's slot, the next one's (blended in by frame blending) and, while frame
    // blending, the one after the next, uploaded beside the frame's draws so that the frame that
    // moves on to it finds it there instead of uploading while the frame is drawn.
    std::array<OpenGLTextureRangeKitAttributes, 3> textureRangeAttributes;
    bool _useHap = false;  // the track's frames are S3TC blocks
    std::unique_ptr<HapTextureUploader> _hapTextureUploader;
    std::unique_ptr<OpenGLFBOKit> _hapFBO;
    int64_t _hapSampleNumber = -1;  // the sample drawn into _hapFBO
    // The next frame's sample that this frame blended in (-1: none): kept in its slot until the
    // next frame's preparation, for readers of the picture shown.
    int64_t _blendedSampleNumber = -1;
    // The pictures the last preparation chose (0 the current frame's, possibly one standing in
    // for the play head's, 1 the next), held until the next preparation (frame thread). The
    // frame binds these: between the preparation and the draw the decode thread may push the
    // picture out of the ring and the main thread may move the clock (a pad pressed again), and
    // a bind that then found nothing would leave the pipe without a picture.
    struct PreparedPicture {
        int64_t sampleNumber = -1;
        std::shared_ptr<PixelBuffer> picture;
    };
    std::array<PreparedPicture, 2> _preparedPictures;
    // Filled by completeLoad before _isReady is set; only read afterwards.
    BeatGrid _beatGrid;
    BPMGrid _bpmGrid;
};

}  // namespace prasket
