/*
 * Turns the demuxer's description of a stream into ordered arrays and answers time and sample
 * queries from them. setStream gathers the samples in decode order, and setSamples numbers them by
 * presentation, links both orders, measures keyframe distances and fixes the edit's start. Queries
 * by show time first convert to stream ticks, then binary search the display times; the keyframe
 * search goes on from the sample found. Without a table, or with a number outside it, queries
 * answer -1, 0 or false.
 */
#include "media/QuickTimeSampleTableHelper.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "core/DebugLogger.h"

namespace prasket {

namespace {

constexpr uint32_t kNotSync = 1u << 0;
constexpr uint32_t kDroppable = 1u << 1;
constexpr uint32_t kPreroll = 1u << 2;

// Keyframes further apart than this make scratching decode long runs of pictures.
constexpr int64_t kRecommendedKeyframeDistance = 60;

// Whether the demuxer's index lists every sample with presentation times: containers that index
// all samples at open, for streams whose pictures are not reordered (the index holds decode
// times only).
bool indexIsComplete(const AVFormatContext* formatContext, AVStream* stream)
{
    const int entries = avformat_index_get_entries_count(stream);
    if (entries < 2 || stream->codecpar->video_delay > 0) return false;
    const char* name = formatContext->iformat->name;
    if (!std::strstr(name, "mov") && !std::strstr(name, "avi")) return false;
    // A container that gives no frame count is taken at its index; a known count must match the
    // index, or the packets are read instead.
    return stream->nb_frames <= 0 || stream->nb_frames == entries;
}

std::vector<QuickTimeSampleTableHelper::DemuxedSample> samplesFromIndex(AVStream* stream)
{
    const int entries = avformat_index_get_entries_count(stream);
    std::vector<QuickTimeSampleTableHelper::DemuxedSample> samples;
    samples.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        // One timestamp serves as decode and display time, which holds only without reordering.
        // The index doesn't tell which samples are droppable, so none is marked.
        samples.push_back({entry->timestamp, entry->timestamp, 0, (entry->flags & AVINDEX_KEYFRAME) != 0, false,
                           (entry->flags & AVINDEX_DISCARD_FRAME) != 0});
    }
    for (size_t i = 0; i + 1 < samples.size(); ++i)
        samples[i].duration = samples[i + 1].decodeTime - samples[i].decodeTime;
    return samples;
}

// Reads every packet of the stream once, from the start, without decoding.
std::vector<QuickTimeSampleTableHelper::DemuxedSample> samplesFromScan(AVFormatContext* formatContext, int streamIndex)
{
    // The other streams are discarded during the scan to spare their demuxing; their settings are
    // put back afterwards because the context belongs to the caller.
    std::vector<AVDiscard> discards;
    for (unsigned i = 0; i < formatContext->nb_streams; ++i) {
        discards.push_back(formatContext->streams[i]->discard);
        if (static_cast<int>(i) != streamIndex) formatContext->streams[i]->discard = AVDISCARD_ALL;
    }
    std::vector<QuickTimeSampleTableHelper::DemuxedSample> samples;
    AVPacket* packet = av_packet_alloc();
    int64_t nextTime = 0;
    while (packet && av_read_frame(formatContext, packet) >= 0) {
        if (packet->stream_index == streamIndex) {
            // Either time stands in for a missing one. With both missing, the sample is placed at
            // nextTime: after decode time 1024 with duration 512 that is 1536, and an unknown
            // duration still advances by one tick, so such samples don't coincide.
            int64_t decodeTime = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            int64_t displayTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : decodeTime;
            if (decodeTime == AV_NOPTS_VALUE) decodeTime = displayTime = nextTime;
            samples.push_back({decodeTime, displayTime, packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0,
                               (packet->flags & AV_PKT_FLAG_DISPOSABLE) != 0,
                               (packet->flags & AV_PKT_FLAG_DISCARD) != 0});
            nextTime = decodeTime + std::max<int64_t>(packet->duration, 1);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (unsigned i = 0; i < formatContext->nb_streams; ++i)
        formatContext->streams[i]->discard = discards[i];
    return samples;
}

}  // namespace

bool QuickTimeSampleTableHelper::setStream(AVFormatContext* formatContext, int streamIndex)
{
    AVStream* stream = formatContext->streams[streamIndex];
    const auto samples =
        indexIsComplete(formatContext, stream) ? samplesFromIndex(stream) : samplesFromScan(formatContext, streamIndex);
    if (samples.empty()) return false;
    const double ticksPerSecond = av_q2d(av_inv_q(stream->time_base));
    int64_t editDuration = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) editDuration = stream->duration;
    setSamples(samples, ticksPerSecond, editDuration);
    return _numSamples > 0;
}

void QuickTimeSampleTableHelper::setSamples(const std::vector<DemuxedSample>& decodeOrder, double ticksPerSecond,
                                            int64_t editDuration)
{
    const int64_t count = static_cast<int64_t>(decodeOrder.size());
    *this = QuickTimeSampleTableHelper();
    // Written as a negation so that NaN is refused too; the table then stays empty and setStream
    // answers false.
    if (count == 0 || !(ticksPerSecond > 0)) return;
    _mediaTimeScale = ticksPerSecond;

    // Presentation order gives the sample numbers; ties keep decode order.
    std::vector<int64_t> byDisplay(count);
    std::iota(byDisplay.begin(), byDisplay.end(), 0);
    std::stable_sort(byDisplay.begin(), byDisplay.end(),
                     [&](int64_t a, int64_t b) { return decodeOrder[a].displayTime < decodeOrder[b].displayTime; });
    std::vector<int64_t> sampleOfDecodeIndex(count);
    _numSamples = count;
    _flags.resize(count);
    _decodeIndexOfSample.resize(count);
    _displayTimeOrder.resize(count);
    // For decode order with display times 0, 3, 1, 2, byDisplay is 0, 2, 3, 1: the second sample
    // decoded is shown last and becomes number 4. Both directions are recorded:
    // _decodeIndexOfSample leads from number to decode index, sampleOfDecodeIndex back, for the
    // loop below.
    for (int64_t position = 0; position < count; ++position) {
        const int64_t decodeIndex = byDisplay[position];
        const DemuxedSample& sample = decodeOrder[decodeIndex];
        const int64_t sampleNumber = position + 1;
        sampleOfDecodeIndex[decodeIndex] = sampleNumber;
        _decodeIndexOfSample[position] = decodeIndex;
        _displayTimeOrder[position] = {sampleNumber, sample.displayTime};
        _flags[position] =
            (sample.sync ? 0 : kNotSync) | (sample.droppable ? kDroppable : 0) | (sample.preroll ? kPreroll : 0);
    }
    _decodeTimeOrder.resize(count);
    for (int64_t i = 0; i < count; ++i)
        _decodeTimeOrder[i] = {sampleOfDecodeIndex[i], decodeOrder[i].decodeTime};

    // Keyframe distances in decode order: each keyframe records its distance to the previous one.
    int64_t distance = 0;
    // Keyframes at decode indices 0, 3 and 8 record distances 3 and 5. Samples ahead of the first
    // keyframe count as a distance as well; the run after the last keyframe isn't recorded.
    for (int64_t i = 0; i < count; ++i) {
        if (decodeOrder[i].sync) {
            if (distance > 0) {
                _maxKeyframeDistance = std::max(_maxKeyframeDistance, distance);
                _minKeyframeDistance = std::min(_minKeyframeDistance, distance);
            }
            ++_numKeyframes;
            distance = 1;
        } else {
            ++distance;
        }
    }
    // No distance was recorded when the only keyframe comes first or there is none; the whole
    // length then counts, so 300 samples with a single leading keyframe give 300 and the warning.
    if (_maxKeyframeDistance == 0 && _minKeyframeDistance == INT64_MAX)
        _maxKeyframeDistance = _minKeyframeDistance = count;
    if (_maxKeyframeDistance > kRecommendedKeyframeDistance) {
        char line[128];
        std::snprintf(line, sizeof line, "Warning: Keyframe distances are large (max: %d, min: %d)",
                      static_cast<int>(_maxKeyframeDistance), static_cast<int>(_minKeyframeDistance));
        DebugLogger::logMessage(std::string(line));
    }

    // The first edit holding media starts at the earliest picture that is shown.
    int64_t editStart = INT64_MAX, editEnd = INT64_MIN;
    for (const DemuxedSample& sample : decodeOrder) {
        // Pre-roll pictures may have earlier display times and would pull show time 0 ahead of the
        // first visible picture.
        if (sample.preroll) continue;
        editStart = std::min(editStart, sample.displayTime);
        editEnd = std::max(editEnd, sample.displayTime + std::max<int64_t>(sample.duration, 0));
    }
    if (editStart == INT64_MAX) editStart = editEnd = _displayTimeOrder.front().time;
    _editDisplayStart = editStart;
    // The stream's own duration wins over the samples' extent. Without it, pictures at 1024 and
    // 1536 lasting 512 each give 2048 - 1024 = 1024 ticks, 0.08 s at 12800.
    _editDisplayDuration = editDuration > 0 ? editDuration : std::max<int64_t>(editEnd - editStart, 0);
}

double QuickTimeSampleTableHelper::showTimeDuration() const
{
    if (!(_mediaTimeScale > 0)) return 0.0;
    return static_cast<double>(_editDisplayDuration) / _mediaTimeScale;
}

int64_t QuickTimeSampleTableHelper::displayTimeForShowTime(double showTime) const
{
    // Zero, negative and NaN times all land on the edit's start. There is no upper limit here;
    // arrayIndexForScaledTime turns times past the end into the last entry.
    if (!(showTime > 0) || !(_mediaTimeScale > 0)) return _editDisplayStart;
    // A time meant to lie exactly on a picture's display time must not fall a tick short of it
    // through binary fractions (0.04 s x 12800 is 511.99999...).
    return _editDisplayStart + static_cast<int64_t>(std::floor(showTime * _mediaTimeScale + 1e-6));
}

// Inverse of displayTimeForShowTime, without its rounding and clamping: pre-roll times come out
// negative, such as 512 with an edit start of 1024 at 12800 ticks giving -0.04 s.
double QuickTimeSampleTableHelper::showTimeForDisplayTime(int64_t displayTime) const
{
    if (!(_mediaTimeScale > 0)) return 0.0;
    return static_cast<double>(displayTime - _editDisplayStart) / _mediaTimeScale;
}

int64_t QuickTimeSampleTableHelper::arrayIndexForScaledTime(int64_t time,
                                                            const std::vector<QuickTimeSampleAttributes>& ordered) const
{
    if (_numSamples < 2 || ordered.size() < 2) return -1;
    if (time < ordered.front().time) return 0;
    // Last entry whose time is at or before the time.
    const auto after = std::upper_bound(ordered.begin(), ordered.end(), time,
                                        [](int64_t t, const QuickTimeSampleAttributes& a) { return t < a.time; });
    // With times 0, 512, 1024, a time of 600 makes upper_bound stop at index 2, so the answer is
    // 1; 512 gives 1 too. Of equal times the last entry is found.
    return static_cast<int64_t>(after - ordered.begin()) - 1;
}

// Walks sample numbers one by one, in presentation order, so the cost grows with the distance to
// the keyframe. An invalid start, such as the -1 of a failed lookup, gives -1.
int64_t QuickTimeSampleTableHelper::syncSampleFrom(int64_t sampleNumber, bool forwards, bool edgeInclusive) const
{
    if (!validSample(sampleNumber)) return -1;
    if (edgeInclusive && isSyncSample(sampleNumber)) return sampleNumber;
    const int64_t step = forwards ? 1 : -1;
    for (int64_t n = sampleNumber + step; validSample(n); n += step)
        if (isSyncSample(n)) return n;
    return -1;
}

// Only the edge flag is read from timeFlags.
int64_t QuickTimeSampleTableHelper::decodeSyncSampleFromShowTime(double showTime, bool forwards,
                                                                 uint32_t timeFlags) const
{
    return syncSampleFrom(displaySampleForShowTime(showTime), forwards, (timeFlags & kEdgeInclusiveFlag) != 0);
}

double QuickTimeSampleTableHelper::showTimeForFrame(int64_t frame) const
{
    if (!validSample(frame) || !(_mediaTimeScale > 0)) return -1.0;
    return showTimeForDisplayTime(_displayTimeOrder[frame - 1].time);
}

int64_t QuickTimeSampleTableHelper::displayNextSampleForShowTime(double showTime) const
{
    const int64_t index = arrayIndexForScaledTime(displayTimeForShowTime(showTime), _displayTimeOrder);
    if (index < 0) return -1;
    // At the last sample the next is the last itself: of 3 samples, index 2 would lead to 3 and is
    // held at 2.
    return _displayTimeOrder[std::min<int64_t>(index + 1, _numSamples - 1)].sampleNumber;
}

int64_t QuickTimeSampleTableHelper::displaySampleForShowTime(double showTime) const
{
    // Show time 0 maps to the edit's start, so pre-roll pictures with earlier display times are
    // passed over.
    const int64_t index = arrayIndexForScaledTime(displayTimeForShowTime(showTime), _displayTimeOrder);
    return index < 0 ? -1 : _displayTimeOrder[index].sampleNumber;
}

int64_t QuickTimeSampleTableHelper::displayTimeForSample(int64_t sampleNumber) const
{
    return validSample(sampleNumber) ? _displayTimeOrder[sampleNumber - 1].time : -1;
}

double QuickTimeSampleTableHelper::displayTimeIntervalForShowTime(double showTime) const
{
    if (_numSamples == 0 || !(_mediaTimeScale > 0)) return 0.0;
    const double ticks = showTime > 0 ? showTime * _mediaTimeScale : 0.0;
    // Keeps the fraction of a tick that displayTimeForShowTime floors away, and also works for a
    // single sample: edit start 1024 and 0.5 s at 12800 give 7424 / 12800 = 0.58 s.
    return (static_cast<double>(_editDisplayStart) + ticks) / _mediaTimeScale;
}

int64_t QuickTimeSampleTableHelper::decodeIndexForSample(int64_t sampleNumber) const
{
    return validSample(sampleNumber) ? _decodeIndexOfSample[sampleNumber - 1] : -1;
}

int64_t QuickTimeSampleTableHelper::sampleForDecodeIndex(int64_t decodeIndex) const
{
    return decodeIndex >= 0 && decodeIndex < _numSamples ? _decodeTimeOrder[decodeIndex].sampleNumber : -1;
}

int64_t QuickTimeSampleTableHelper::decodeTimeForDecodeIndex(int64_t decodeIndex) const
{
    return decodeIndex >= 0 && decodeIndex < _numSamples ? _decodeTimeOrder[decodeIndex].time : -1;
}

int64_t QuickTimeSampleTableHelper::decodeIndexForDecodeTime(int64_t decodeTime) const
{
    // The binary search needs decode times that never fall in decode order, since setSamples
    // stores them as given, unsorted.
    const auto at = std::lower_bound(_decodeTimeOrder.begin(), _decodeTimeOrder.end(), decodeTime,
                                     [](const QuickTimeSampleAttributes& a, int64_t t) { return a.time < t; });
    return at != _decodeTimeOrder.end() && at->time == decodeTime ? at - _decodeTimeOrder.begin() : -1;
}

int64_t QuickTimeSampleTableHelper::sampleForExactDisplayTime(int64_t displayTime) const
{
    // setSamples has sorted these times. Of equal ones this finds the first, where
    // arrayIndexForScaledTime finds the last.
    const auto at = std::lower_bound(_displayTimeOrder.begin(), _displayTimeOrder.end(), displayTime,
                                     [](const QuickTimeSampleAttributes& a, int64_t t) { return a.time < t; });
    return at != _displayTimeOrder.end() && at->time == displayTime ? at->sampleNumber : -1;
}

bool QuickTimeSampleTableHelper::isSyncSample(int64_t sampleNumber) const
{
    return validSample(sampleNumber) && !(_flags[sampleNumber - 1] & kNotSync);
}

bool QuickTimeSampleTableHelper::isDroppable(int64_t sampleNumber) const
{
    return validSample(sampleNumber) && (_flags[sampleNumber - 1] & kDroppable);
}

}  // namespace prasket

namespace prasket {

// Pre-roll samples keep their numbers and decode positions, so code that walks the table must ask
// here before showing one.
bool QuickTimeSampleTableHelper::isPreroll(int64_t sampleNumber) const
{
    return validSample(sampleNumber) && (_flags[sampleNumber - 1] & kPreroll);
}

}  // namespace prasket
