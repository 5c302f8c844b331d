// SettingsAutosave: writes the settings files a few seconds after the performer may have changed
// something, as well as at quit, so that a crash, a kill or a power cut costs at most those
// seconds. What counts as a change: the performer's input to any window (a click, a key, the
// wheel, a drop, a window moved or resized) and MIDI that came in (`noteChange` from the poll).
// The first change starts the delay and later ones join it, so a performer who never stops
// playing still gets a save every few seconds.
//
// The savers are the areas' own save functions (the same files and formats as at quit, each
// written atomically); they run on the main thread, never on the frame thread, and copy what
// they save under the locks the frame thread takes. The files they write through
// `platform::writeFileAtomically` go to a writer thread of the autosave's, so neither the main
// thread nor a lock waits for the disk; files whose content did not change are not written
// again. The autosave's end (at quit, before the quit's own saves) writes what still waits.
//
// Threads: main thread only; the writer thread only writes files.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

#include "platform/BackgroundFileWriter.h"

namespace prasket {

class SettingsAutosave : public QObject {
public:
    explicit SettingsAutosave(std::chrono::milliseconds delay = std::chrono::seconds(3));
    ~SettingsAutosave() override;

    void addSaver(std::function<void()> save);
    // Something may have changed: the savers run `delay` after the first such note.
    void noteChange();
    bool savePending() const { return _timer.isActive() || _changedWhilePaused; }
    // While paused (an export has lent the decks and the sampler to the recording) nothing is
    // saved; a change noted meanwhile is saved a delay after the pause ends.
    void setPaused(bool paused);
    // Runs every saver now (a pending save is then done); their files are written soon after.
    void saveNow();
    // Returns once the files of the saves so far are written.
    void waitUntilWritten() { _writer.waitUntilIdle(); }
    platform::BackgroundFileWriter& writer() { return _writer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer _timer;
    std::vector<std::function<void()>> _savers;
    bool _paused = false;
    bool _changedWhilePaused = false;
    platform::BackgroundFileWriter _writer;  // last: its end writes what the savers left
};

}  // namespace prasket
