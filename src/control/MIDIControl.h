// The program's one connection to MIDI. It creates the MIDI client; a virtual destination
// "Prasket In" into which other programs can play and a virtual source "Prasket Out" to which
// they can listen; one input connection to every source the user enabled and one output
// connection to every enabled destination. On the MIDI read threads it turns incoming messages
// into MIDIEvent records and queues them; the MIDI interpreter of ControlManager drains the
// queue on the 1/60 s main-thread poll. It keeps the lists of known sources and destinations
// (MIDIPoint) in step with devices that come and go, sends single note and control-change
// messages for MIDI feedback, hands clock bytes to its MIDIClockReader, keeps the few recent
// events that MIDI learn needs, and collects the status and data lines of the MIDI window.
//
// Backend: RtMidi over the ALSA sequencer where /dev/snd/seq exists, JACK MIDI otherwise (one
// choice per run, logged). Each RtMidi message counts as one packet. Messages of one port that
// arrive back to back (within kBatchSeconds of each other) form one delivery and share their
// receive time, as the messages of one packet list would: the two halves of a 14-bit pair are
// found by that shared time. Devices that come and go are found by polling the port lists
// (pollEndpoints, main-thread poll) and comparing them with the last lists.
//
// Threads and locks:
// - The read threads (one per input connection: ALSA's input thread or JACK's process thread)
//   run parseMIDIPacket. Everything else runs on the main thread, except lock/unlock and
//   midiClockReader().beat(), which the display-link thread uses to read the clock beat.
// - The instance's lock guards the event queue, the recent list, the learn flag, the two monitor
//   lists and every call into the clock reader. The parser takes it once per packet for the
//   events, once per realtime byte and once per monitor line, never while holding another lock.
//   Operations marked "lock held" act only while some caller holds it.
// - Lock order: ControlManager's object lock before this lock.
// - The shift-button bits, the keyboard snapshot, the monitor switch and the use flags of the
//   virtual ports are atomics that the main thread writes and the read threads read.
// - RtMidi is never called while this lock is held: closing a connection waits for its read
//   thread, which may be waiting for this lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/MIDIClockReader.h"
#include "control/MIDIEvent.h"
#include "control/MIDIPoint.h"

namespace prasket {

class MIDIControl {
public:
    enum class Backend { Automatic, ALSA, JACK, None };

    // Messages of one port closer together than this belong to one delivery.
    static constexpr double kBatchSeconds = 0.002;
    static constexpr size_t kMaxMonitorLines = 64;

    // Creates the client ("Prasket", or "Prasket2" to "Prasket4" when that fails). Automatic
    // picks the ALSA sequencer when /dev/snd/seq exists and JACK otherwise; None makes an
    // instance without a client (its opens fail and report), for work without MIDI ports.
    explicit MIDIControl(Backend backend = Backend::Automatic, const std::string& clientName = "Prasket");
    ~MIDIControl();
    MIDIControl(const MIDIControl&) = delete;
    MIDIControl& operator=(const MIDIControl&) = delete;

    Backend backend() const { return _backend; }
    bool hasClient() const;
    // The name the client was created with.
    const std::string& clientName() const { return _clientName; }

    bool isLocked() const { return _isLockedObject.load(); }
    void lock();
    void unlock();

    // --- Endpoints (main thread) ---
    void updateLists();
    double midiListUpdatedTime() const { return _midiListUpdatedTime; }
    bool useInDest() const { return _useInDest.load(); }
    bool useOutSource() const { return _useOutSource.load(); }
    const std::vector<std::unique_ptr<MIDIPoint>>& destinations() const { return _midiDestinations; }
    const std::vector<std::unique_ptr<MIDIPoint>>& sources() const { return _midiSources; }
    MIDIPoint* inputMIDIPointFor(const std::string& endpoint) const;
    MIDIPoint* outputMIDIPointFor(const std::string& endpoint) const;
    bool isVirtualInputDestination(const std::string& endpoint) const;
    bool isVirtualOutputSource(const std::string& endpoint) const;
    // Adds or re-binds the point of a source (destination): the first point with the port's
    // identity, or a new one (sources enabled, destinations and the own ports disabled). An
    // enabled source is connected; an enabled destination gets an output connection.
    MIDIPoint* addMIDIInputEndpoint(const std::string& endpoint);
    MIDIPoint* addMIDIOutputEndpoint(const std::string& endpoint);
    // Unbinds the point of a port that went away; the point stays, unavailable.
    void removeMIDIInputEndpoint(const std::string& endpoint);
    void removeMIDIOutputEndpoint(const std::string& endpoint);
    bool openInput();
    bool openOutput();
    void closeInput();
    void closeOutput();
    // Re-binds every point so that changed enabled flags take effect.
    void updateSourcesAndDestinations();
    // Compares the port lists with the last ones and adds or removes what changed.
    void pollEndpoints();
    // Sends one note or control-change message through "Prasket Out" (when in use) and to every
    // enabled destination. A channel outside 0-15 (the "any channel" 16 that an output mapping
    // copied from an input mapping can carry) goes out on channel 0.
    void sendMIDI(const MIDIEvent* event);

    // --- Event queue and learn ---
    void addEvent(const MIDIEvent* event);  // lock held
    bool takeNextEvent(MIDIEvent* event);   // lock held
    bool isLearning() const { return _learningControl; }
    void setIsLearning(bool learning);  // lock held
    // Take the lock themselves.
    std::optional<MIDIEvent> getComplementaryEvent(const MIDIEvent* event, uint32_t control);
    std::optional<MIDIEvent> getNextEvent();
    bool isEvent(const MIDIEvent* event, double within) const;
    std::optional<MIDIEvent> noteOnEventWithin(double seconds) const;
    std::optional<MIDIEvent> controlChangeEventWithin(double seconds);
    bool has2ControlChangeEventsWithin(double seconds, MIDIEvent* midiEvent1, MIDIEvent* midiEvent2) const;

    // --- Modifiers, monitor, activity ---
    // The shift-button bits (32 to 256) added to every received event.
    void setModifierMask(uint32_t mask) { _modifierMask = mask; }
    uint32_t modifierMask() const { return _modifierMask; }
    // The keyboard bits (Shift 2, Control 4, Option 8, Command 16) in force now; the main poll
    // refreshes this snapshot so that the read threads never ask the window system.
    void setKeyboardModifierMask(uint32_t mask) { _keyboardModifierMask = mask; }
    void setCollectMIDIMessages(bool collect) { _collectMIDIMessages = collect; }
    bool collectMIDIMessages() const { return _collectMIDIMessages; }
    void addMIDIStatusMessage(const std::string& line);      // lock held
    void addMIDIDataMessage(const std::string& line);        // lock held
    std::optional<std::string> takeNextMIDIStatusMessage();  // lock held
    std::optional<std::string> takeNextMIDIDataMessage();    // lock held
    void onMIDIReceive();
    void onMIDISend();
    double lastMIDIReceiveTime() const { return _lastMIDIReceiveTime.load(); }
    double lastMIDISendTime() const { return _lastMIDISendTime.load(); }

    // Every call into the reader is made under this instance's lock.
    MIDIClockReader& midiClockReader() { return _midiClockReader; }

    // --- Device settings file (main thread) ---
    // Fills both point lists with the saved points, all unbound. A file that exists but cannot
    // be read as device settings is first kept beside itself as "<name>.unreadable" (once) and
    // reported, so that the save at quit does not silently replace it; false then.
    bool loadDeviceSettings(const std::string& path);
    bool saveDeviceSettings(const std::string& path) const;

    // --- Parsing (read threads) ---
    // Turns one packet into events, clock calls and a monitor line. `timeReceived` is the
    // delivery's receive time, `packetTime` the time the packet arrived (for the clock).
    void parseMIDIPacket(const uint8_t* bytes, size_t count, double timeReceived, double packetTime);

private:
    struct Ports;
    struct InputConnection;
    friend struct InputConnection;

    void addStatusLine(const std::string& line);
    // Tries the client names in turn; true once a client exists.
    bool createClient();
    // Without a client (no JACK server, no ALSA sequencer at start), tries again every few
    // seconds from the endpoint poll and opens the ports that were asked for once it succeeds.
    void retryClient();
    static void appendLine(std::deque<std::string>& lines, const std::string& line);
    static std::optional<std::string> takeLine(std::deque<std::string>& lines);
    bool isOwnPort(const std::string& listedPortName) const;
    std::vector<std::string> listSources() const;
    std::vector<std::string> listDestinations() const;
    void connectSource(const std::string& endpoint);
    void disconnectSource(const std::string& endpoint);
    void openDestination(const std::string& endpoint);
    void closeDestination(const std::string& endpoint);
    void receive(InputConnection& connection, double deltaSeconds, const std::vector<unsigned char>& message);

    Backend _backend = Backend::None;
    bool _automaticBackend = false;
    std::string _requestedClientName;
    std::string _clientName;
    bool _inputWanted = false;   // openInput was asked for, whether or not it could open
    bool _outputWanted = false;  // the same for openOutput
    double _lastClientAttempt = 0.0;

    std::atomic<double> _lastMIDIReceiveTime{0.0};  // written by the read threads
    std::atomic<double> _lastMIDISendTime{0.0};
    bool _learningControl = false;
    std::optional<MIDIEvent> _lastMIDINoteOnEvent;
    std::optional<MIDIEvent> _lastMIDIControlChangeEvent;
    std::vector<MIDIEvent> _recentMIDIControlChangeEventArray;
    std::deque<MIDIEvent> _eventArray;

    std::atomic<bool> _useInDest{false};
    std::atomic<bool> _useOutSource{false};

    std::mutex _lockObject;
    std::atomic<bool> _isLockedObject{false};
    std::atomic<uint32_t> _modifierMask{0};
    std::atomic<uint32_t> _keyboardModifierMask{0};
    std::atomic<bool> _collectMIDIMessages{false};
    std::deque<std::string> _midiStatusMessages;
    std::deque<std::string> _midiDataMessages;

    std::vector<std::unique_ptr<MIDIPoint>> _midiDestinations;
    std::vector<std::unique_ptr<MIDIPoint>> _midiSources;
    double _midiListUpdatedTime = 0.0;
    MIDIClockReader _midiClockReader;

    std::unique_ptr<Ports> _ports;
};

// ~/Videos/Prasket/MIDIDeviceSettings.xml (the settings folder).
std::string midiDeviceSettingsPath();

}  // namespace prasket
