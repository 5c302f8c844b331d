/*
 * Turns the host's audio spectrum answer into section levels and into peaks that decay with render
 * time. An effect fetches its bands with slotBands or bandsOrPlainPicture, averages them with
 * sectionLevel and hands each level to FallingPeaks::update. The peaks persist between frames:
 * update moves one, peak only reads it.
 */
#include "kit/AudioBands.h"

#include <cmath>

namespace prasket::bundle {

std::optional<std::vector<double>> slotBands(PluginRenderData& renderData)
{
    const uint32_t channel = renderData.channelForSlot(renderData.slot());
    const PluginObject answer =
        renderData.extendedQuery(PluginObject::number(kExtendedQueryAudioSpectrum), PluginObject::number(channel));
    if (answer.kind() != PluginObject::Kind::NumberArray) return std::nullopt;
    return answer.numbers();
}

std::optional<std::vector<double>> bandsOrPlainPicture(PluginRenderData& renderData)
{
    std::optional<std::vector<double>> bands = slotBands(renderData);
    // An empty list counts as no bands. On nullopt the picture is already drawn, so the caller has
    // nothing left to draw.
    if (bands && !bands->empty()) return bands;
    renderData.helperRenderTextureTarget(0);
    return std::nullopt;
}

double sectionLevel(const std::vector<double>& bands, int section, int count)
{
    const int n = int(bands.size());
    if (n == 0 || count <= 0) return 0;
    // A section ends at the rounded boundary where the next one starts, so 10 bands in 4 sections
    // split 3, 2, 3, 2.
    const int start = int(std::lround(float(section) * float(n) / float(count)));
    const int end = int(std::lround(float(n) * float(section + 1) / float(count)));
    if (start >= n) return bands[size_t(n - 1)];
    // With more sections than bands a range can be empty; it then takes the band at its start.
    if (start >= end) return bands[size_t(start)];
    double sum = 0;
    for (int band = start; band < end && band < n; ++band)
        sum += bands[size_t(band)];
    return sum / (std::min(end, n) - start);
}

FallingPeaks::FallingPeaks(uint32_t numSlots, int sections)
    : _numSlots(numSlots),
      _sections(sections),
      _lastTimes(size_t(numSlots) * size_t(sections), 0.0),
      _peaks(size_t(numSlots) * size_t(sections), 0.0)
{
}

double FallingPeaks::update(uint32_t slot, int section, double level, double renderTime)
{
    if (slot >= _numSlots || section < 0 || section >= _sections) return 0;
    const size_t i = size_t(slot) * size_t(_sections) + size_t(section);
    float dt = float(renderTime - _lastTimes[i]);
    // A long gap, or a clock that went backward, counts as half a second.
    if (dt > 0.5f || dt < 0) dt = 0.5f;
    _peaks[i] -= 1.5 * dt;
    if (level > _peaks[i]) _peaks[i] = level;
    _lastTimes[i] = renderTime;
    return _peaks[i];
}

double FallingPeaks::peak(uint32_t slot, int section) const
{
    if (slot >= _numSlots || section < 0 || section >= _sections) return 0;
    return _peaks[size_t(slot) * size_t(_sections) + size_t(section)];
}

}  // namespace prasket::bundle
