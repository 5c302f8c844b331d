// FrameTimes: where the frame thread's time goes, summed over the frames for a benchmark to read.
// Off unless the environment names a counter file (PRASKET_FRAME_TIMES): the counters then live
// in that file, mapped shared, so that a benchmark reads them while the program runs; the frame
// thread only adds to memory (no log line, no write call per frame). When off each timer is one
// test of a null pointer.
//
// The file is a FrameTimeCounters: 64-bit counters in the byte order of the machine. A reader
// takes the counters before and after the stretch it measures and divides the differences by
// the frames drawn between.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace prasket {

// The steps of a frame in the order the frame thread takes them. Each is the frame thread's own
// time in the step, waits included: llvmpipe rasterises behind the frame thread, so a step that
// reads a picture still being drawn (the swap, an upload into a texture in use) waits there.
enum class FramePhase : unsigned {
    Mixer,        // the mixer's half: clock, crossfader, transitions
    Prepare,      // the decks' and the sampler's next frames taken from their rings
    Mix,          // the renderer's frame: the mix and the small pictures drawn before it
    Uploads,      // the next decoded pictures copied into their textures
    OutputSlots,  // the output plug-in's slots and the recorder's queue
    MixDrawn,     // the rasteriser finishing the frame's draws (timed only when counting)
    Swap,         // the picture handed to the window system
    Previews,     // the previews' pictures drawn and handed to their presenter
    After,        // captures, releases, display-thread loads, context released
    Count
};

inline constexpr const char* kFramePhaseNames[unsigned(FramePhase::Count)] = {
    "mixer", "prepare", "mix", "uploads", "output slots", "mix drawn", "swap", "previews", "after"};

struct FrameTimeCounters {
    static constexpr uint64_t kMagic = 0x5052464d54494d31ull;  // "PRFMTIM1"
    std::atomic<uint64_t> magic;
    std::atomic<uint64_t> frames;             // frames drawn
    std::atomic<uint64_t> frameNanoseconds;   // the frame thread's time in those frames
    std::atomic<uint64_t> displayLockMisses;  // refreshes dropped because the display lock was held
    std::atomic<uint64_t> overlongFrames;     // frames whose time was more than one refresh
    std::atomic<uint64_t> decodeMisses;       // decks that had fewer pictures ready than the frame wanted
    // The processor time of all the program's threads (rasteriser, decoders, window system) from
    // one frame's start to the next's: the work a frame costs, which the machine's load changes
    // less than its wall time.
    std::atomic<uint64_t> processNanoseconds;
    std::atomic<uint64_t> phaseNanoseconds[unsigned(FramePhase::Count)];
    // The frames whose previews the presenter showed, and those it dropped for a newer frame's.
    std::atomic<uint64_t> previewFramesShown;
    std::atomic<uint64_t> previewFramesDropped;
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the counters are shared with another process");

namespace frametimes {

// The program's counters, nullptr when timing is off. Opened on first use.
FrameTimeCounters* counters();

inline void add(std::atomic<uint64_t>& counter, uint64_t amount)
{
    counter.fetch_add(amount, std::memory_order_relaxed);
}

}  // namespace frametimes

// Times the steps of one frame: lap() closes the current step and starts the next.
class FrameTimer {
public:
    // `refreshNanoseconds`: the display's refresh period, 0 when unknown.
    explicit FrameTimer(int64_t refreshNanoseconds)
        : _counters(frametimes::counters()), _refresh(uint64_t(std::max<int64_t>(refreshNanoseconds, 0)))
    {
        if (!_counters) return;
        _start = _lap = std::chrono::steady_clock::now();
        const uint64_t cpu = processTime();
        static uint64_t last = cpu;  // the frame thread's own: one FrameTimer at a time
        frametimes::add(_counters->processNanoseconds, cpu - last);
        last = cpu;
    }
    ~FrameTimer()
    {
        if (!_counters) return;
        const auto now = std::chrono::steady_clock::now();
        const uint64_t frame = nanoseconds(now - _start);
        frametimes::add(_counters->frameNanoseconds, frame);
        frametimes::add(_counters->frames, 1);
        if (_refresh && frame > _refresh) frametimes::add(_counters->overlongFrames, 1);
    }
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    void lap(FramePhase phase)
    {
        if (!_counters) return;
        const auto now = std::chrono::steady_clock::now();
        frametimes::add(_counters->phaseNanoseconds[unsigned(phase)], nanoseconds(now - _lap));
        _lap = now;
    }
    bool timing() const { return _counters != nullptr; }
    // The frame drew nothing: it is not counted.
    void cancel() { _counters = nullptr; }

private:
    static uint64_t processTime()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
    }
    static uint64_t nanoseconds(std::chrono::steady_clock::duration d)
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    }
    FrameTimeCounters* _counters;
    uint64_t _refresh;
    std::chrono::steady_clock::time_point _start, _lap;
};

}  // namespace prasket
