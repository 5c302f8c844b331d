#include "render/TimedEvent.h"

namespace prasket {

uint32_t FindTimedEventIndex(const TimedEventArray* array, double time)
{
    if (!array || array->items.empty()) return 0;
    uint32_t lo = 0;
    uint32_t hi = array->count() - 1;
    if (lo == hi) return 0;
    // Before every event the first one is in force. The narrowing below would otherwise end on
    // its last probe, an event still in the future.
    if (time < array->items[0]->_renderTime) return 0;
    // Narrow [lo, hi] until the two are adjacent; the last probe then lies on one of them, and the
    // answer is among the probe and its neighbours.
    for (;;) {
        const uint32_t mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without overflow
        if (time <= array->items[mid]->_renderTime) {
            hi = mid;
        } else {
            lo = mid;
        }
        if (hi == lo || hi == lo + 1) return FindTimedEventNeighbour(array, time, mid);
    }
}

uint32_t FindTimedEventNeighbour(const TimedEventArray* array, double time, uint32_t index)
{
    if (!array || array->items.empty() || index >= array->count()) return 0;
    const auto& items = array->items;
    uint32_t answer = index;
    if (index > 0 && time >= items[index - 1]->_renderTime) answer = index - 1;
    if (time >= items[index]->_renderTime) answer = index;
    if (index + 1 < array->count() && time >= items[index + 1]->_renderTime) answer = index + 1;
    return answer;
}

}  // namespace prasket
