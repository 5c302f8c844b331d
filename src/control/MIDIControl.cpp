/*
 * Turns raw MIDI bytes into queued events and clock calls, and serves the events to their
 * consumer. parseMIDIPacket decodes a packet first and then queues its events through addEvent;
 * getNextEvent takes them out in queue order, and taking one also records it as the latest note-on
 * or control change for the learn queries. The queue, the recent list and the monitor lines share
 * one mutex, and _isLockedObject makes the methods that rely on a caller's lock do nothing when it
 * is not set.
 */
#include "control/MIDIControl.h"

#include <algorithm>
#include <cstdio>

#include "control/ControlDefinition.h"
#include "core/Clock.h"
#include "platform/StandardPaths.h"

namespace prasket {

namespace {

double now()
{
    // isEvent compares receive times with this clock, so the times passed to parseMIDIPacket must
    // come from the same one.
    return controlClockSecondsNow();
}

bool isDataByte(uint8_t byte)
{
    return byte < 0x80;
}

}  // namespace

std::string midiDeviceSettingsPath()
{
    std::string folder = platform::settingsFolder();
    // The empty test must come first, because back() is undefined on an empty string.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "MIDIDeviceSettings.xml";
}

void MIDIControl::lock()
{
    _lockObject.lock();
    _isLockedObject = true;
}

void MIDIControl::unlock()
{
    // Cleared before the mutex is released; the other way round, this store could wipe out the
    // flag just set by the next thread to lock.
    _isLockedObject = false;
    _lockObject.unlock();
}

void MIDIControl::updateLists()
{
    _midiListUpdatedTime = now();
}

// --- Event queue and learn ---

void MIDIControl::addEvent(const MIDIEvent* event)
{
    if (!_isLockedObject || !event) return;
    _eventArray.push_back(*event);
    // The recent list is filled only while learning, and notes never enter it.
    if (!_learningControl || event->event != MIDIEventControlChange) return;
    // The recent list holds the control changes of the newest delivery only.
    if (!_recentMIDIControlChangeEventArray.empty() &&
        event->timeReceived > _recentMIDIControlChangeEventArray.front().timeReceived)
        _recentMIDIControlChangeEventArray.clear();
    _recentMIDIControlChangeEventArray.push_back(*event);
}

bool MIDIControl::takeNextEvent(MIDIEvent* event)
{
    if (!_isLockedObject || !event || _eventArray.empty()) return false;
    *event = _eventArray.front();
    _eventArray.pop_front();
    // Recorded when the event is taken, not when it arrives, so noteOnEventWithin cannot see a
    // note that is still queued.
    if (event->event == MIDIEventControlChange) _lastMIDIControlChangeEvent = *event;
    if (event->event == MIDIEventNoteOn) _lastMIDINoteOnEvent = *event;
    return true;
}

void MIDIControl::setIsLearning(bool learning)
{
    if (_isLockedObject) _learningControl = learning;
}

std::optional<MIDIEvent> MIDIControl::getComplementaryEvent(const MIDIEvent* event, uint32_t control)
{
    if (!event) return std::nullopt;
    // The mutex is not recursive: a caller that already holds the lock must not call this.
    std::lock_guard<std::mutex> guard(_lockObject);
    for (const MIDIEvent& queued : _eventArray) {
        // Exact comparison of the times works because events of one delivery carry copies of the
        // same value. For a control change 7 and control 39, this finds a queued control change 39
        // of the same channel and delivery.
        if (queued.timeReceived == event->timeReceived && queued.event == event->event &&
            queued.channel == event->channel && static_cast<uint32_t>(queued.note) == control)
            return queued;
    }
    return std::nullopt;
}

std::optional<MIDIEvent> MIDIControl::getNextEvent()
{
    lock();
    MIDIEvent event;
    // The lock covers one event at a time, so read threads can add more between two calls of a
    // draining loop.
    const bool taken = takeNextEvent(&event);
    unlock();
    if (!taken) return std::nullopt;
    return event;
}

bool MIDIControl::isEvent(const MIDIEvent* event, double within) const
{
    // The limit is strict: at time 10.0 with a window of 0.5, an event from 9.6 counts and one
    // from 9.5 does not.
    if (!event) return false;
    // Parsed events carry no host time stamp; a stamp, when present, is in nanoseconds of the
    // program clock.
    if (event->timeStamp == 0) return event->timeReceived > now() - within;
    return static_cast<double>(event->timeStamp) * 1e-9 > now() - within;
}

std::optional<MIDIEvent> MIDIControl::noteOnEventWithin(double seconds) const
{
    if (_lastMIDINoteOnEvent && isEvent(&*_lastMIDINoteOnEvent, seconds)) return _lastMIDINoteOnEvent;
    return std::nullopt;
}

std::optional<MIDIEvent> MIDIControl::controlChangeEventWithin(double seconds)
{
    // While the lock is held, the first control change of the newest learned delivery replaces the
    // last one taken from the queue; without the lock, only the latter is considered.
    if (_isLockedObject && !_recentMIDIControlChangeEventArray.empty())
        _lastMIDIControlChangeEvent = _recentMIDIControlChangeEventArray.front();
    if (_lastMIDIControlChangeEvent && isEvent(&*_lastMIDIControlChangeEvent, seconds))
        return _lastMIDIControlChangeEvent;
    return std::nullopt;
}

bool MIDIControl::has2ControlChangeEventsWithin(double seconds, MIDIEvent* midiEvent1, MIDIEvent* midiEvent2) const
{
    if (!_isLockedObject || !midiEvent1 || !midiEvent2 || _recentMIDIControlChangeEventArray.size() < 2) return false;
    *midiEvent1 = _recentMIDIControlChangeEventArray[0];
    *midiEvent2 = _recentMIDIControlChangeEventArray[1];
    // Two different controllers on one channel qualify, as the halves of a 14-bit pair do; the
    // same controller moved twice does not. Both outputs are already written when this test fails.
    return isEvent(midiEvent1, seconds) && isEvent(midiEvent2, seconds) && midiEvent1->channel == midiEvent2->channel &&
           midiEvent1->note != midiEvent2->note;
}

// --- Monitor and activity ---

void MIDIControl::appendLine(std::deque<std::string>& lines, const std::string& line)
{
    // Dropping the oldest line bounds the list at 64 even when nobody reads it.
    if (lines.size() >= kMaxMonitorLines) lines.pop_front();
    lines.push_back(line);
}

std::optional<std::string> MIDIControl::takeLine(std::deque<std::string>& lines)
{
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
}

void MIDIControl::addMIDIStatusMessage(const std::string& line)
{
    if (_isLockedObject) appendLine(_midiStatusMessages, line);
}

void MIDIControl::addMIDIDataMessage(const std::string& line)
{
    if (_isLockedObject) appendLine(_midiDataMessages, line);
}

std::optional<std::string> MIDIControl::takeNextMIDIStatusMessage()
{
    return _isLockedObject ? takeLine(_midiStatusMessages) : std::nullopt;
}

std::optional<std::string> MIDIControl::takeNextMIDIDataMessage()
{
    return _isLockedObject ? takeLine(_midiDataMessages) : std::nullopt;
}

void MIDIControl::addStatusLine(const std::string& line)
{
    // Takes the lock itself, so it must not be called with the lock held.
    lock();
    addMIDIStatusMessage(line + "\n");
    unlock();
}

void MIDIControl::onMIDIReceive()
{
    _lastMIDIReceiveTime = now();
}

void MIDIControl::onMIDISend()
{
    _lastMIDISendTime = now();
}

// --- Parsing ---

void MIDIControl::parseMIDIPacket(const uint8_t* bytes, size_t count, double timeReceived, double packetTime)
{
    // Read once, so that all events of the packet carry the same modifiers.
    const uint32_t modifierMask = _modifierMask.load() | _keyboardModifierMask.load();
    const bool collect = _collectMIDIMessages.load();
    // A packet holds one message in practice; room for two keeps the common case off the heap.
    MIDIEvent parsed[2];
    std::vector<MIDIEvent> more;
    size_t parsedCount = 0;
    const char* kindText = nullptr;

    size_t position = 0;
    while (position < count) {
        const size_t left = count - position;
        const uint8_t status = bytes[position];
        if (left >= 3) {
            const uint8_t number = bytes[position + 1];
            const uint8_t value = bytes[position + 2];
            // A status byte where a data byte belongs is no message: nothing after it is read.
            if (!isDataByte(number) || !isDataByte(value)) break;
            MIDIEvent event;
            switch (status >> 4) {
                case 0x8:
                    event.event = MIDIEventNoteOff;
                    kindText = "Note Off";
                    break;
                case 0x9:
                    // A note-on with velocity 0 is a release by MIDI convention; queuing it as a
                    // note-off spares the consumers that special case.
                    event.event = value == 0 ? MIDIEventNoteOff : MIDIEventNoteOn;
                    kindText = value == 0 ? "Note On (Off)" : "Note On";
                    break;
                case 0xB:
                    event.event = MIDIEventControlChange;
                    kindText = "Control Change";
                    break;
                default:
                    // The continue applies to the while loop, whose condition then fails. A plain
                    // break would leave only the switch and queue an event without a kind.
                    position = count;  // anything else ends the packet
                    continue;
            }
            event.timeReceived = timeReceived;
            // The low half of the status is the channel: 0xB3 0x07 0x40 becomes a control change
            // on channel 3, note 7, value 64. Data bytes are at most 127, so they fit int8_t.
            event.channel = static_cast<int8_t>(status & 0x0F);
            event.note = static_cast<int8_t>(number);
            event.value = static_cast<int8_t>(value);
            event.modifierMask = modifierMask;
            // parsedCount also counts the events in the overflow vector, which is why the queuing
            // loop below caps it at 2.
            if (parsedCount < 2)
                parsed[parsedCount] = event;
            else
                more.push_back(event);
            ++parsedCount;
            position += 3;
            continue;
        }
        // Other short messages end the parsing, but events decoded before them are still queued
        // below.
        if (status != 0xF8 && status != 0xFA && status != 0xFB && status != 0xFC) break;
        lock();
        switch (status) {
            case 0xF8:
                // The clock needs the packet's own time: packets of one delivery share
                // timeReceived, and OnMIDIClock measures no tempo between equal times.
                _midiClockReader.OnMIDIClock(packetTime);
                break;
            case 0xFA:
                _midiClockReader.OnMIDIStart();
                break;
            case 0xFB:
                _midiClockReader.OnMIDIContinue();
                break;
            default:
                _midiClockReader.OnMIDIStop();
                break;
        }
        unlock();
        position += 1;
    }

    if (parsedCount > 0) {
        // One lock for the whole packet makes its events visible together and in order.
        lock();
        for (size_t i = 0; i < std::min<size_t>(parsedCount, 2); ++i)
            addEvent(&parsed[i]);
        for (const MIDIEvent& event : more)
            addEvent(&event);
        unlock();
    }
    // Single-byte packets, such as clock ticks, give no monitor line. The bytes 0x90 0x3C 0x64
    // give the time followed by " 0x90 0x3C 0x64 (Note On)"; with several messages, the text names
    // the last one decoded.
    if (collect && count >= 2) {
        std::string line = timeOfDayText(packetTime);
        char piece[32];
        for (size_t i = 0; i < count; ++i) {
            std::snprintf(piece, sizeof piece, " 0x%02X", bytes[i]);
            line += piece;
        }
        if (kindText) line += std::string(" (") + kindText + ")";
        line += "\n";
        lock();
        addMIDIDataMessage(line);
        unlock();
    }
    // Clock bytes alone do not count as receive activity.
    if (parsedCount > 0) onMIDIReceive();
}

}  // namespace prasket
