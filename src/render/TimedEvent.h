// TimedEvent stamps a per-frame state object with the render time at which it took effect, and
// TimedEventArray is the time-sorted lookup table the recording reader keeps per kind of event.
//
// The recorder writes `_renderTime` (seconds from the first recorded frame) on the objects it
// queues; the reader builds one table per kind from the events it has read and, once per
// exported frame, looks up the event in force with a binary search. A table does not own its
// events: whoever builds it keeps them alive for as long as the table is used. No lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace prasket {

class TimedEvent {
public:
    TimedEvent() = default;
    virtual ~TimedEvent() = default;
    // The subclasses copy with their own copy operations, which leave the stamp alone; a C++
    // copy would copy the stamp too, so there is none.
    TimedEvent(const TimedEvent&) = delete;
    TimedEvent& operator=(const TimedEvent&) = delete;

    double _renderTime = 0.0;  // seconds; used directly, no accessors
};

struct TimedEventArray {
    std::vector<TimedEvent*> items;  // ascending `_renderTime`, not owned
    uint32_t count() const { return static_cast<uint32_t>(items.size()); }
};

// A table of the events of `events` in their order (which must be ascending render time);
// null for a null list. Takes raw pointers or smart pointers to any kind of TimedEvent.
template <typename EventPointer>
std::unique_ptr<TimedEventArray> NewTimedEventArray(const std::vector<EventPointer>* events)
{
    if (!events) return nullptr;
    auto array = std::make_unique<TimedEventArray>();
    array->items.reserve(events->size());
    for (const auto& event : *events)
        array->items.push_back(std::to_address(event));
    return array;
}

// The index of the last event stamped at or before `time`: 0 when `time` lies before every
// event, and also for a null or empty table (callers check the index against the count).
uint32_t FindTimedEventIndex(const TimedEventArray* array, double time);
// Refines a probe index of the search to the last event at or before `time` among the probe
// and its two neighbours; 0 for a null or empty table or a probe not below the count.
uint32_t FindTimedEventNeighbour(const TimedEventArray* array, double time, uint32_t index);

}  // namespace prasket
