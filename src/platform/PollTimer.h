// A repeating main-thread timer for polls such as a media load's readiness check: it calls its
// tick every interval while started. The Qt timer is made on the first start and kept for the
// owner's life, so the tick may stop it from inside itself. Main thread only.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace prasket::platform {

class PollTimer {
public:
    PollTimer(int intervalMilliseconds, std::function<void()> tick);
    ~PollTimer();
    PollTimer(const PollTimer&) = delete;
    PollTimer& operator=(const PollTimer&) = delete;

    // Starts again from a full interval when running.
    void start();
    void stop();
    bool isActive() const;

private:
    int _interval;
    std::function<void()> _tick;
    std::unique_ptr<QTimer> _timer;
};

}  // namespace prasket::platform
