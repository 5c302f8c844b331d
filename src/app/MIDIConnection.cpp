/*
 * Owns the MIDI object from launch() to quit() and passes the poll's and the frame loop's calls on
 * to it. Before launch() and after quit() the pointer is null, and the poll and clock methods then
 * do nothing or return 0.
 */
#include "app/MIDIConnection.h"

#include <QGuiApplication>

#include "control/ControlManager.h"
#include "control/MIDIControl.h"

namespace prasket {

namespace {

// The keyboard bits of the modifier mask; Alt stands for Option and Meta (Super) for Command.
uint32_t keyboardModifierMask()
{
    // Without an application object there is no keyboard state to ask for.
    if (!qGuiApp) return 0;
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    uint32_t mask = 0;
    if (keys & Qt::ShiftModifier) mask |= ModifierShiftKey;
    if (keys & Qt::ControlModifier) mask |= ModifierControlKey;
    if (keys & Qt::AltModifier) mask |= ModifierOptionKey;
    if (keys & Qt::MetaModifier) mask |= ModifierCommandKey;
    return mask;
}

}  // namespace

MIDIConnection::MIDIConnection() = default;
MIDIConnection::~MIDIConnection() = default;

void MIDIConnection::launch(ControlManager& manager, const std::string& deviceSettingsPath)
{
    _midiControl = std::make_shared<MIDIControl>();
    _midiControl->loadDeviceSettings(deviceSettingsPath);
    _midiControl->openInput();
    _midiControl->openOutput();
    // The manager gets the object only once its settings are loaded and its ports opened.
    manager.lockObject();
    manager.setMIDIControl(_midiControl);
    manager.unlockObject();
}

void MIDIConnection::pollInput(ControlManager& manager)
{
    if (!_midiControl) return;
    _midiControl->setKeyboardModifierMask(keyboardModifierMask());
    _midiControl->pollEndpoints();
    manager.lockObject();
    manager.updateControlDefinitions();
    manager.unlockObject();
}

void MIDIConnection::pollFeedback(ControlManager& manager)
{
    if (!_midiControl) return;
    manager.lockObject();
    // The object lock is taken before the definitions lock, and they are released in reverse.
    manager.lockControlDefinitions();
    manager.broadcastUpdates();
    manager.unlockControlDefinitions();
    manager.unlockObject();
}

void MIDIConnection::quit(ControlManager* manager, const std::string& deviceSettingsPath)
{
    // Withdrawn from the manager first, so that it is no longer handed out while it is saved and
    // closed. A null manager skips only this step.
    if (manager) {
        manager->lockObject();
        manager->setMIDIControl(nullptr);
        manager->unlockObject();
    }
    if (!_midiControl) return;
    _midiControl->saveDeviceSettings(deviceSettingsPath);
    _midiControl->closeOutput();
    _midiControl->closeInput();
    _midiControl.reset();
}

void MIDIConnection::lock()
{
    if (_midiControl) _midiControl->lock();
}

void MIDIConnection::unlock()
{
    if (_midiControl) _midiControl->unlock();
}

double MIDIConnection::beat(double seconds)
{
    // Without a MIDI object the beat stays at 0.
    return _midiControl ? _midiControl->midiClockReader().beat(seconds) : 0.0;
}

}  // namespace prasket
