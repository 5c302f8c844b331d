/*
 * Folds bursts of change notes into delayed saves with one single-shot timer. Input caught by an
 * application-wide event filter and direct calls both end in noteChange, which arms the timer; its
 * timeout runs saveNow, which calls the savers in the order they were added. During a pause a flag
 * stands in for the timer.
 */
#include "app/SettingsAutosave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <string>
#include <utility>

#include "core/DebugLogger.h"

namespace prasket {

SettingsAutosave::SettingsAutosave(std::chrono::milliseconds delay)
{
    _timer.setSingleShot(true);
    _timer.setInterval(delay);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] { saveNow(); });
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

SettingsAutosave::~SettingsAutosave()
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void SettingsAutosave::addSaver(std::function<void()> save)
{
    _savers.push_back(std::move(save));
}

void SettingsAutosave::noteChange()
{
    if (_paused) {
        _changedWhilePaused = true;
        return;
    }
    // Not restarted by later changes: a steady stream of them still saves every delay.
    if (!_timer.isActive()) _timer.start();
}

void SettingsAutosave::setPaused(bool paused)
{
    if (paused == _paused) return;
    _paused = paused;
    if (paused) {
        // A save already waiting is remembered in the flag before its timer stops, so the pause
        // does not lose it.
        _changedWhilePaused = _timer.isActive();
        _timer.stop();
    } else if (std::exchange(_changedWhilePaused, false)) {
        // _paused is already false, so this arms the timer for a whole delay: a save that had 1 s
        // left when the pause began waits the full 3 s by default.
        noteChange();
    }
}

void SettingsAutosave::saveNow()
{
    // Stopped before the savers run, so a change noted during the save can arm a new delay.
    _timer.stop();
    QElapsedTimer took;
    took.start();
    {
        platform::BackgroundFileWriter::Deferral onWriterThread(_writer);
        for (const std::function<void()>& save : _savers)
            save();
    }
    // The main thread waits meanwhile: a slow disk shows here.
    if (took.elapsed() > 250)
        DebugLogger::logMessage("Saving the settings took " + std::to_string(took.elapsed()) + " ms");
}

bool SettingsAutosave::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Drop:
            noteChange();
            break;
        case QEvent::Move:
        case QEvent::Resize: {
            // Only whole windows: the layout of their insides is not kept.
            const auto* widget = qobject_cast<QWidget*>(watched);
            if ((widget && widget->isWindow()) || qobject_cast<QWindow*>(watched)) noteChange();
            break;
        }
        default:
            break;
    }
    // The filter just watches: false lets the event go on to its receiver.
    return false;
}

}  // namespace prasket
