// Where the MIDI object meets the application: it is created and opened at launch and handed to
// the control manager, driven by the main-thread poll (keyboard modifiers, devices that come
// and go, the interpreter, and at the end of the poll MIDI feedback), read by the frame loop as
// its MIDI clock, and saved, closed and released at quit.
//
// Threads: everything runs on the main thread except the MIDIClockSource operations, which the
// frame loop calls on the display-link thread. The MIDI object is created before the frame loop
// is connected and released after the display link has stopped, so the frame loop never sees
// it come or go.
#pragma once

#include <memory>
#include <string>

#include "app/FrameServices.h"

namespace prasket {

class ControlManager;
class MIDIControl;

class MIDIConnection : public MIDIClockSource {
public:
    MIDIConnection();
    ~MIDIConnection() override;

    // Creates the MIDI object, reads the device settings, opens input and output, and gives
    // the object to the manager under its object lock.
    void launch(ControlManager& manager, const std::string& deviceSettingsPath);
    // Start of the poll: refreshes the keyboard modifier snapshot, follows devices that came
    // or went, and runs the interpreter under the manager's object lock.
    void pollInput(ControlManager& manager);
    // End of the poll: MIDI feedback under both of the manager's locks.
    void pollFeedback(ControlManager& manager);
    // Takes the object from the manager under its lock, saves the device settings, closes
    // output and input, and releases it.
    void quit(ControlManager* manager, const std::string& deviceSettingsPath);

    MIDIControl* midiControl() const { return _midiControl.get(); }

    // The frame loop's MIDI clock.
    void lock() override;
    void unlock() override;
    double beat(double seconds) override;

private:
    std::shared_ptr<MIDIControl> _midiControl;
};

}  // namespace prasket
