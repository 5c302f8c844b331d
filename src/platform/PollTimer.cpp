/*
 * Drives the tick from a lazily made QTimer; until the first start(), stop() does nothing and
 * isActive() is false.
 */
#include "platform/PollTimer.h"

#include <QTimer>

namespace prasket::platform {

PollTimer::PollTimer(int intervalMilliseconds, std::function<void()> tick)
    : _interval(intervalMilliseconds), _tick(std::move(tick))
{
}

// Defined here because unique_ptr needs the complete QTimer to delete it; the header only declares
// it.
PollTimer::~PollTimer() = default;

void PollTimer::start()
{
    if (!_timer) {
        _timer = std::make_unique<QTimer>();
        _timer->setTimerType(Qt::PreciseTimer);
        _timer->setInterval(_interval);
        QObject::connect(_timer.get(), &QTimer::timeout, [this] { _tick(); });
    }
    _timer->start();
}

void PollTimer::stop()
{
    if (_timer) _timer->stop();
}

bool PollTimer::isActive() const
{
    return _timer && _timer->isActive();
}

}  // namespace prasket::platform
