// The sample table of one video stream, copied into memory once when a video source opens its
// file, so that playback answers its frame-accurate questions (which picture is shown at a media
// time, which comes next, where the nearest keyframe lies, how long the media is) without asking
// the demuxer again.
//
// Samples are numbered from 1 in presentation order, so that consecutive numbers are pictures
// shown one after the other (what the frame ring and the scratching planner count on). Each
// sample also knows its place in decode order, from which the decoder is fed. Times come in two
// units: show time (seconds from the start of the media's first edit, the clock's unit) and
// display time (the stream's time base). The mapping follows the first edit that holds media,
// which FFmpeg has already applied to the timestamps: samples before it (the pre-roll that
// decoding needs) have display times before the edit's start and are never shown.
//
// Filled on the opening thread before any other thread sees it; afterwards only read, by the
// decode thread and the display-link thread. No lock.
#pragma once

#include <cstdint>
#include <vector>

struct AVFormatContext;

namespace prasket {

struct QuickTimeSampleAttributes {
    int64_t sampleNumber;
    int64_t time;
};

// Flags of sync-sample searches.
enum : uint32_t {
    kSyncSampleFlag = 0x0008,
    kEdgeInclusiveFlag = 0x4000,
};

class QuickTimeSampleTableHelper {
public:
    // One sample as the demuxer describes it, in decode order.
    struct DemuxedSample {
        int64_t decodeTime;   // stream time base
        int64_t displayTime;  // stream time base
        int64_t duration;     // stream time base; 0 when unknown
        bool sync;            // a keyframe
        bool droppable;       // no other sample depends on it
        bool preroll;         // decoded only to reach the edit; never shown
    };

    QuickTimeSampleTableHelper() = default;

    // Copies the table of the stream: from the demuxer's index when it lists every sample in
    // presentation order, else by reading the stream's packets once (without decoding). Must run
    // before anything else reads the demuxer. False when the stream has no samples.
    bool setStream(AVFormatContext* formatContext, int streamIndex);
    // The same from a list of samples in decode order, with the stream's time base as
    // ticks per second and the edit's display duration (0: to the end of the last sample).
    void setSamples(const std::vector<DemuxedSample>& decodeOrder, double ticksPerSecond, int64_t editDuration = 0);

    int64_t numSamples() const { return _numSamples; }
    double mediaTimeScale() const { return _mediaTimeScale; }
    double showTimeDuration() const;
    int64_t displayTimeForShowTime(double showTime) const;
    double showTimeForDisplayTime(int64_t displayTime) const;
    // Index of the last entry whose time is at or before the time (the first when it lies
    // before all, the last beyond all); -1 when the table has fewer than two samples.
    int64_t arrayIndexForScaledTime(int64_t time, const std::vector<QuickTimeSampleAttributes>& ordered) const;

    // The keyframe at (with kEdgeInclusiveFlag) or strictly beyond the sample shown at the time,
    // in the direction; -1 past either end.
    int64_t decodeSyncSampleFromShowTime(double showTime, bool forwards, uint32_t timeFlags) const;
    // The same from a sample number.
    int64_t syncSampleFrom(int64_t sampleNumber, bool forwards, bool edgeInclusive) const;
    int64_t lastSample() const { return _numSamples > 0 ? _numSamples : -1; }
    // Show time of the n-th sample (from 1) in presentation order; -1 when there is none.
    double showTimeForFrame(int64_t frame) const;
    int64_t displayNextSampleForShowTime(double showTime) const;
    int64_t displaySampleForShowTime(double showTime) const;
    int64_t displayTimeForSample(int64_t sampleNumber) const;
    // Display time of the show time, unrounded, in seconds.
    double displayTimeIntervalForShowTime(double showTime) const;
    int64_t maxKeyframeDistance() const { return _maxKeyframeDistance; }
    int64_t minKeyframeDistance() const { return _minKeyframeDistance; }
    int64_t numKeyframes() const { return _numKeyframes; }

    // Decode order: 0-based position of a sample, and the sample at a position.
    int64_t decodeIndexForSample(int64_t sampleNumber) const;
    int64_t sampleForDecodeIndex(int64_t decodeIndex) const;
    int64_t decodeTimeForDecodeIndex(int64_t decodeIndex) const;
    // The position in decode order of the sample decoded at exactly that time; -1 when none is.
    int64_t decodeIndexForDecodeTime(int64_t decodeTime) const;
    // The sample whose display time equals the time exactly; -1 when none does.
    int64_t sampleForExactDisplayTime(int64_t displayTime) const;
    bool isSyncSample(int64_t sampleNumber) const;
    bool isDroppable(int64_t sampleNumber) const;
    // Decoded only to reach the edit; the decoder never puts it out.
    bool isPreroll(int64_t sampleNumber) const;

private:
    bool validSample(int64_t sampleNumber) const { return sampleNumber >= 1 && sampleNumber <= _numSamples; }

    int64_t _numSamples = 0;
    double _mediaTimeScale = 0;  // ticks per second; 0 means no table
    int64_t _maxKeyframeDistance = 0;
    int64_t _minKeyframeDistance = INT64_MAX;
    int64_t _numKeyframes = 0;
    std::vector<uint32_t> _flags;                              // by sample number - 1
    std::vector<QuickTimeSampleAttributes> _decodeTimeOrder;   // (sample, decode time) by decode index
    std::vector<QuickTimeSampleAttributes> _displayTimeOrder;  // (sample, display time), sorted
    std::vector<int64_t> _decodeIndexOfSample;                 // by sample number - 1
    int64_t _editDisplayStart = 0;
    int64_t _editDisplayDuration = 0;
};

}  // namespace prasket
