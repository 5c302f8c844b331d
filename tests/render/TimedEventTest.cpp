// The time-sorted lookup tables the recording reader replays from: building them without owning
// the events, and finding the event in force at a time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/RenderSampleAttributes.h"
#include "render/TimedEvent.h"

namespace prasket {
namespace {

// Tests arrays of raw event pointers sorted by time and the two lookups on them, the full search
// and the neighbour step. eventsAt turns a list of times into shared events, NewTimedEventArray
// takes their pointers, and the lookups answer an index into that array. Because the array owns
// nothing, the event list has to outlive it. linearAnswer scans every stamp and is the plain
// reference for the search.
std::vector<std::shared_ptr<TimedEvent>> eventsAt(const std::vector<double>& times)
{
    std::vector<std::shared_ptr<TimedEvent>> events;
    for (double t : times) {
        events.push_back(std::make_shared<TimedEvent>());
        events.back()->_renderTime = t;
    }
    return events;
}

// The last event stamped at or before t, else the first: what the search must agree with.
uint32_t linearAnswer(const std::vector<double>& times, double t)
{
    // Starting at 0 gives the first event when t lies before every stamp, and 0 for an empty list.
    uint32_t answer = 0;
    for (uint32_t i = 0; i < times.size(); ++i) {
        if (times[i] <= t) answer = i;
    }
    return answer;
}

TEST(TimedEventArray, KeepsTheListsOrderWithoutOwningTheEvents)
{
    std::vector<std::shared_ptr<RenderSampleAttributes>> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(std::make_shared<RenderSampleAttributes>());
    auto array = NewTimedEventArray(&list);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(array->items[i], list[i].get());
        // A count of 1 means the list still holds the only reference.
        EXPECT_EQ(list[i].use_count(), 1);
    }

    const std::vector<std::shared_ptr<RenderSampleAttributes>> empty;
    auto none = NewTimedEventArray(&empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count(), 0u);
    // The cast names the list type, which a bare nullptr cannot do.
    EXPECT_EQ(NewTimedEventArray(static_cast<const std::vector<TimedEvent*>*>(nullptr)), nullptr);
    EXPECT_EQ(TimedEvent()._renderTime, 0.0);
}

TEST(TimedEventArray, FindsTheEventInForce)
{
    const auto four = eventsAt({0, 1, 2, 3});
    const auto one = eventsAt({5});
    const auto two = eventsAt({1, 2});
    const std::vector<std::shared_ptr<TimedEvent>> none;
    // A time between stamps belongs to the earlier event: with stamps 0, 1, 2, 3, time 2.5 gives
    // index 2, and exactly 2.0 gives 2 as well.
    const struct {
        const std::vector<std::shared_ptr<TimedEvent>>* events;
        double time;
        uint32_t index;
    } cases[] = {
        {&four, 2.5, 2},   {&four, 3.0, 3}, {&four, 10.0, 3}, {&four, 0.0, 0}, {&four, -1.0, 0},
        {&four, 0.999, 0}, {&four, 1.0, 1}, {&four, 2.0, 2},  {&one, -3.0, 0}, {&one, 5.0, 0},
        {&one, 99.0, 0},   {&two, 0.5, 0},  {&two, 1.5, 0},   {&two, 2.0, 1},  {&none, 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.events->size() << " events, t=" << c.time);
        auto array = NewTimedEventArray(c.events);
        EXPECT_EQ(FindTimedEventIndex(array.get(), c.time), c.index);
    }
    EXPECT_EQ(FindTimedEventIndex(nullptr, 1.0), 0u);
}

// Every length up to 40, probing before, at, between and after every stamp, with irregular gaps.
TEST(TimedEventArray, SearchAgreesWithALinearScanForEveryLengthAndPosition)
{
    for (size_t n = 1; n <= 40; ++n) {
        std::vector<double> times;
        double t = 0.25;
        for (size_t i = 0; i < n; ++i) {
            times.push_back(t);
            // The gaps cycle through 0.1, 2.1, 4.1, 1.1 and 3.1, so a probe 0.05 from a stamp
            // stays short of the next one.
            t += 0.1 + static_cast<double>((i * 7) % 5);
        }
        const auto events = eventsAt(times);
        auto array = NewTimedEventArray(&events);
        std::vector<double> probes{times.front() - 1.0, times.back() + 1.0};
        for (double stamp : times) {
            probes.push_back(stamp);
            probes.push_back(stamp + 0.05);
            probes.push_back(stamp - 0.05);
        }
        for (double probe : probes) {
            ASSERT_EQ(FindTimedEventIndex(array.get(), probe), linearAnswer(times, probe))
                << n << " events, t=" << probe;
        }
    }
}

TEST(TimedEventArray, NeighbourPicksAmongTheProbeAndItsNeighbours)
{
    const auto events = eventsAt({0, 1, 2, 3});
    auto array = NewTimedEventArray(&events);
    // The answer is at most one place from a valid probe: with probe 2, time 1.5 moves back to 1
    // and 3.5 moves on to 3. A probe beyond the last index, such as 4 here, gives 0.
    const struct {
        double time;
        uint32_t probe;
        uint32_t index;
    } cases[] = {
        {1.5, 2, 1}, {2.5, 2, 2}, {3.5, 2, 3}, {0.5, 0, 0}, {-1, 0, 0}, {10, 3, 3}, {1.5, 4, 0}, {1.5, 99, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindTimedEventNeighbour(array.get(), c.time, c.probe), c.index) << c.time << " probe " << c.probe;
    }
    EXPECT_EQ(FindTimedEventNeighbour(nullptr, 1.0, 0), 0u);
}

}  // namespace
}  // namespace prasket
