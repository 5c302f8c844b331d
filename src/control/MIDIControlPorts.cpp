// The RtMidi side of MIDIControl: the client, the virtual ports, the connections to sources and
// destinations, hot-plug polling and sending.
//
// RtMidi connects one input object to one port, so every connected source has an RtMidiIn of
// its own (its read thread delivers that source's messages), and every enabled destination an
// RtMidiOut of its own. The two client objects list the ports and carry the virtual "Prasket In"
// and "Prasket Out". With JACK every RtMidi object is a JACK client of its own, which JACK names
// "Prasket", "Prasket-01" and so on; with the ALSA sequencer all of them are called "Prasket".
#include "control/MIDIControl.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <filesystem>

#include "control/ControlDefinition.h"
#include "core/DebugLogger.h"

namespace prasket {

namespace {

constexpr const char* kInDestName = "Prasket In";
constexpr const char* kOutSourceName = "Prasket Out";
constexpr const char* kInputPortName = "Prasket Input Port";
constexpr const char* kOutputPortName = "Prasket Output Port";

// The most a reconstructed arrival time may lie behind the read callback; beyond it (a long
// stall, or drift of the summed deltas) the callback's own time is taken.
constexpr double kMaxArrivalLag = 0.1;
constexpr double kMinArrivalStep = 1e-6;

double now()
{
    return controlClockSecondsNow();
}

RtMidi::Api rtMidiApi(MIDIControl::Backend backend)
{
    return backend == MIDIControl::Backend::ALSA ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// Collects what RtMidi reports for one of its objects instead of letting it throw or print.
struct ErrorSink {
    bool failed = false;
};

void onRtMidiError(RtMidiError::Type type, const std::string& text, void* userData)
{
    auto* sink = static_cast<ErrorSink*>(userData);
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    sink->failed = true;
    DebugLogger::logMessage("MIDI: " + text);
}

// JACK cannot be asked through RtMidi whether its server answers (RtMidi only warns and then
// uses a missing client), so the client name is tried with JACK itself first.
enum class JackProbe { Accepted, Refused, NoServer };

JackProbe probeJackClient(const std::string& name)
{
    // libjack prints every failed connection on the console; the program says what matters in
    // its own log instead.
    static const bool quiet = [] {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        return true;
    }();
    (void)quiet;
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!probe) return (status & JackServerFailed) ? JackProbe::NoServer : JackProbe::Refused;
    jack_client_close(probe);
    return JackProbe::Accepted;
}

template <typename Object>
int findListedPort(Object& object, const std::string& listedName)
{
    const unsigned count = object.getPortCount();
    for (unsigned index = 0; index < count; ++index) {
        if (object.getPortName(index) == listedName) return static_cast<int>(index);
    }
    return -1;
}

}  // namespace

struct MIDIControl::InputConnection {
    MIDIControl* owner = nullptr;
    std::string endpoint;
    bool isInDest = false;
    ErrorSink errors;
    std::unique_ptr<RtMidiIn> input;
    // Read thread only.
    bool hasPrevious = false;
    double batchTime = 0.0;
    double lastArrival = 0.0;
};

struct MIDIControl::Ports {
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    ErrorSink outputErrors;
    std::unique_ptr<InputConnection> inDest;  // the input client: lists sources, carries "Prasket In"
    std::unique_ptr<RtMidiOut> outSource;     // the output client: lists destinations, carries "Prasket Out"
    bool inputOpen = false;
    bool outputOpen = false;
    std::vector<std::unique_ptr<InputConnection>> sources;
    struct Destination {
        std::string endpoint;
        ErrorSink errors;
        std::unique_ptr<RtMidiOut> output;
    };
    std::vector<std::unique_ptr<Destination>> destinations;
    std::vector<std::string> knownSources;
    std::vector<std::string> knownDestinations;

    static void readCallback(double deltaSeconds, std::vector<unsigned char>* message, void* userData)
    {
        auto* connection = static_cast<InputConnection*>(userData);
        if (message) connection->owner->receive(*connection, deltaSeconds, *message);
    }

    // Everything the read callback reads is set before the callback is installed.
    std::unique_ptr<InputConnection> makeInput(MIDIControl* owner, const std::string& clientName,
                                               const std::string& endpoint, bool isInDest)
    {
        auto connection = std::make_unique<InputConnection>();
        connection->owner = owner;
        connection->endpoint = endpoint;
        connection->isInDest = isInDest;
        try {
            connection->input = std::make_unique<RtMidiIn>(api, clientName);
        } catch (const RtMidiError&) {
            return nullptr;
        }
        connection->input->setErrorCallback(&onRtMidiError, &connection->errors);
        // Clocks and start/continue/stop must arrive; system exclusive and active sensing not.
        connection->input->ignoreTypes(true, false, true);
        connection->input->setCallback(&Ports::readCallback, connection.get());
        return connection;
    }

    std::unique_ptr<RtMidiOut> makeOutput(const std::string& clientName, ErrorSink& errors)
    {
        std::unique_ptr<RtMidiOut> output;
        try {
            output = std::make_unique<RtMidiOut>(api, clientName);
        } catch (const RtMidiError&) {
            return nullptr;
        }
        output->setErrorCallback(&onRtMidiError, &errors);
        return output;
    }
};

MIDIControl::MIDIControl(Backend backend, const std::string& clientName)
    : _requestedClientName(clientName), _clientName(clientName), _ports(std::make_unique<Ports>())
{
    _midiListUpdatedTime = now();
    _automaticBackend = backend == Backend::Automatic;
    _backend = backend;
    if (createClient() || _backend == Backend::None) {
        addStatusLine(hasClient() ? "Created MIDI client" : "Failed to create MIDI client");
        return;
    }
    addStatusLine("Failed to create MIDI client");
    DebugLogger::logMessage(_backend == Backend::JACK
                                ? "MIDI is off: no JACK server is running. Prasket tries again every few seconds."
                                : "MIDI is off: the MIDI client could not be created. Prasket tries again every few "
                                  "seconds.");
}

bool MIDIControl::createClient()
{
    _lastClientAttempt = now();
    if (_automaticBackend) {
        std::error_code error;
        _backend = std::filesystem::exists("/dev/snd/seq", error) ? Backend::ALSA : Backend::JACK;
    }
    if (_backend == Backend::None) return false;
    _ports->api = rtMidiApi(_backend);
    for (int attempt = 1; attempt <= 4 && !hasClient(); ++attempt) {
        const std::string name = attempt == 1 ? _requestedClientName : _requestedClientName + std::to_string(attempt);
        if (_backend == Backend::JACK) {
            const JackProbe probe = probeJackClient(name);
            if (probe == JackProbe::NoServer) break;  // no other name can help
            if (probe == JackProbe::Refused) continue;
        }
        auto inDest = _ports->makeInput(this, name, kInDestName, true);
        auto outSource = inDest ? _ports->makeOutput(name, _ports->outputErrors) : nullptr;
        if (!inDest || !outSource) continue;
        _ports->inDest = std::move(inDest);
        _ports->outSource = std::move(outSource);
        _clientName = name;
    }
    if (hasClient())
        DebugLogger::logMessage(_backend == Backend::ALSA ? "MIDI through the ALSA sequencer" : "MIDI through JACK");
    return hasClient();
}

void MIDIControl::retryClient()
{
    constexpr double kRetrySeconds = 2.0;
    if (hasClient() || _backend == Backend::None || now() - _lastClientAttempt < kRetrySeconds) return;
    if (!createClient()) return;
    addStatusLine("Created MIDI client");
    if (_inputWanted) openInput();
    if (_outputWanted) openOutput();
    updateLists();
}

MIDIControl::~MIDIControl()
{
    closeOutput();
    closeInput();
}

bool MIDIControl::hasClient() const
{
    return _ports->inDest && _ports->outSource;
}

bool MIDIControl::isOwnPort(const std::string& listedPortName) const
{
    const MIDIEndpointIdentity identity = midiEndpointIdentity(listedPortName);
    if (!identity.model || identity.model->rfind(_clientName, 0) != 0 || !identity.name) return false;
    const std::string& port = *identity.name;
    return port == kInDestName || port == kOutSourceName || port == kInputPortName || port == kOutputPortName;
}

std::vector<std::string> MIDIControl::listSources() const
{
    std::vector<std::string> names;
    if (!_ports->inDest) return names;
    RtMidiIn& lister = *_ports->inDest->input;
    const unsigned count = lister.getPortCount();
    for (unsigned index = 0; index < count; ++index) {
        std::string name = lister.getPortName(index);
        if (!name.empty() && !isOwnPort(name)) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> MIDIControl::listDestinations() const
{
    std::vector<std::string> names;
    if (!_ports->outSource) return names;
    RtMidiOut& lister = *_ports->outSource;
    const unsigned count = lister.getPortCount();
    for (unsigned index = 0; index < count; ++index) {
        std::string name = lister.getPortName(index);
        if (!name.empty() && !isOwnPort(name)) names.push_back(std::move(name));
    }
    return names;
}

bool MIDIControl::isVirtualInputDestination(const std::string& endpoint) const
{
    return endpoint == kInDestName;
}

bool MIDIControl::isVirtualOutputSource(const std::string& endpoint) const
{
    return endpoint == kOutSourceName;
}

MIDIPoint* MIDIControl::inputMIDIPointFor(const std::string& endpoint) const
{
    for (const auto& point : _midiSources)
        if (!endpoint.empty() && point->endpoint() == endpoint) return point.get();
    return nullptr;
}

MIDIPoint* MIDIControl::outputMIDIPointFor(const std::string& endpoint) const
{
    for (const auto& point : _midiDestinations)
        if (!endpoint.empty() && point->endpoint() == endpoint) return point.get();
    return nullptr;
}

namespace {

MIDIPoint* pointFor(std::vector<std::unique_ptr<MIDIPoint>>& points, uint32_t type,
                    const MIDIEndpointIdentity& identity, bool selectedWhenNew)
{
    for (const auto& point : points)
        if (point->matchesName(identity.name, identity.manufacturer, identity.model)) return point.get();
    auto point = std::make_unique<MIDIPoint>(type);
    point->setName(identity.name);
    point->setManufacturer(identity.manufacturer);
    point->setModel(identity.model);
    point->setSelected(selectedWhenNew);
    points.push_back(std::move(point));
    return points.back().get();
}

}  // namespace

MIDIPoint* MIDIControl::addMIDIInputEndpoint(const std::string& endpoint)
{
    if (endpoint.empty() || isVirtualOutputSource(endpoint)) return nullptr;
    const bool own = isVirtualInputDestination(endpoint);
    // The program's own port has no manufacturer and no owning device.
    const MIDIEndpointIdentity identity = own ? MIDIEndpointIdentity{endpoint, {}, {}} : midiEndpointIdentity(endpoint);
    MIDIPoint* point = pointFor(_midiSources, MIDIPoint::Source, identity, !own);
    point->setEndpoint(endpoint);
    if (own)
        _useInDest = point->selected();
    else if (point->selected())
        connectSource(endpoint);
    return point;
}

MIDIPoint* MIDIControl::addMIDIOutputEndpoint(const std::string& endpoint)
{
    if (endpoint.empty() || isVirtualInputDestination(endpoint)) return nullptr;
    const bool own = isVirtualOutputSource(endpoint);
    const MIDIEndpointIdentity identity = own ? MIDIEndpointIdentity{endpoint, {}, {}} : midiEndpointIdentity(endpoint);
    MIDIPoint* point = pointFor(_midiDestinations, MIDIPoint::Destination, identity, false);
    point->setEndpoint(endpoint);
    if (own)
        _useOutSource = point->selected();
    else if (point->selected())
        openDestination(endpoint);
    return point;
}

void MIDIControl::removeMIDIInputEndpoint(const std::string& endpoint)
{
    // Two equal devices share one point, bound to the one seen last: the connection of the
    // other still has to go.
    disconnectSource(endpoint);
    if (MIDIPoint* point = inputMIDIPointFor(endpoint)) point->setEndpoint({});
}

void MIDIControl::removeMIDIOutputEndpoint(const std::string& endpoint)
{
    closeDestination(endpoint);
    if (MIDIPoint* point = outputMIDIPointFor(endpoint)) point->setEndpoint({});
}

void MIDIControl::connectSource(const std::string& endpoint)
{
    auto& sources = _ports->sources;
    if (std::any_of(sources.begin(), sources.end(), [&](const auto& c) { return c->endpoint == endpoint; })) return;
    auto connection = _ports->makeInput(this, _clientName, endpoint, false);
    if (!connection) return;
    const int index = findListedPort(*connection->input, endpoint);
    if (index >= 0) connection->input->openPort(static_cast<unsigned>(index), kInputPortName);
    if (index < 0 || !connection->input->isPortOpen()) {
        addStatusLine("Can't connect to MIDI source " + endpoint);
        return;
    }
    sources.push_back(std::move(connection));
}

void MIDIControl::disconnectSource(const std::string& endpoint)
{
    // Destroying the connection waits for its read thread, which may be waiting for this
    // instance's lock: never called with the lock held.
    std::erase_if(_ports->sources, [&](const auto& connection) { return connection->endpoint == endpoint; });
}

void MIDIControl::openDestination(const std::string& endpoint)
{
    auto& destinations = _ports->destinations;
    if (std::any_of(destinations.begin(), destinations.end(), [&](const auto& d) { return d->endpoint == endpoint; }))
        return;
    auto destination = std::make_unique<Ports::Destination>();
    destination->endpoint = endpoint;
    destination->output = _ports->makeOutput(_clientName, destination->errors);
    if (!destination->output) return;
    const int index = findListedPort(*destination->output, endpoint);
    if (index >= 0) destination->output->openPort(static_cast<unsigned>(index), kOutputPortName);
    if (index < 0 || !destination->output->isPortOpen()) {
        addStatusLine("Can't connect to MIDI destination " + endpoint);
        return;
    }
    destinations.push_back(std::move(destination));
}

void MIDIControl::closeDestination(const std::string& endpoint)
{
    std::erase_if(_ports->destinations, [&](const auto& destination) { return destination->endpoint == endpoint; });
}

bool MIDIControl::openInput()
{
    _inputWanted = true;
    if (!_ports->inDest) {
        addStatusLine("Failed to create MIDI input destination");
        return false;
    }
    InputConnection& inDest = *_ports->inDest;
    inDest.errors.failed = false;
    inDest.input->openVirtualPort(kInDestName);
    if (inDest.errors.failed) {
        addStatusLine("Failed to create MIDI input destination");
        return false;
    }
    addMIDIInputEndpoint(kInDestName);
    // Connections to sources are made one per source (connectSource); there is no shared input
    // port that could fail to be created once the client exists.
    addStatusLine("Created MIDI input port");
    _ports->knownSources = listSources();
    addStatusLine("Found " + std::to_string(_ports->knownSources.size()) + " MIDI source(s)");
    for (const std::string& source : _ports->knownSources)
        addMIDIInputEndpoint(source);
    _ports->inputOpen = true;
    return true;
}

bool MIDIControl::openOutput()
{
    _outputWanted = true;
    if (!_ports->outSource) {
        addStatusLine("Failed to create MIDI output source");
        return false;
    }
    _ports->outputErrors.failed = false;
    _ports->outSource->openVirtualPort(kOutSourceName);
    if (_ports->outputErrors.failed) {
        addStatusLine("Failed to create MIDI output source");
        return false;
    }
    addMIDIOutputEndpoint(kOutSourceName);
    addStatusLine("Created MIDI output port");
    _ports->knownDestinations = listDestinations();
    addStatusLine("Found " + std::to_string(_ports->knownDestinations.size()) + " MIDI destination(s)");
    for (const std::string& destination : _ports->knownDestinations)
        addMIDIOutputEndpoint(destination);
    _ports->outputOpen = true;
    return true;
}

void MIDIControl::closeOutput()
{
    _outputWanted = false;
    if (!_ports) return;
    if (_ports->outSource) _ports->outSource->closePort();
    _useOutSource = false;
    _ports->destinations.clear();
    _ports->outputOpen = false;
}

void MIDIControl::closeInput()
{
    _inputWanted = false;
    if (!_ports) return;
    _ports->sources.clear();
    if (_ports->inDest) _ports->inDest->input->closePort();
    _useInDest = false;
    _ports->inputOpen = false;
}

void MIDIControl::updateSourcesAndDestinations()
{
    _ports->sources.clear();
    _ports->destinations.clear();
    for (auto* points : {&_midiSources, &_midiDestinations})
        for (const auto& point : *points)
            point->setEndpoint({});
    if (_ports->inputOpen) {
        addMIDIInputEndpoint(kInDestName);
        _ports->knownSources = listSources();
        for (const std::string& source : _ports->knownSources)
            addMIDIInputEndpoint(source);
    }
    if (_ports->outputOpen) {
        addMIDIOutputEndpoint(kOutSourceName);
        _ports->knownDestinations = listDestinations();
        for (const std::string& destination : _ports->knownDestinations)
            addMIDIOutputEndpoint(destination);
    }
}

namespace {

// Calls `added` for names new in `current` and `removed` for names gone from `known`; true
// when anything changed.
template <typename Added, typename Removed>
bool diffPortLists(const std::vector<std::string>& known, const std::vector<std::string>& current, Added added,
                   Removed removed)
{
    bool changed = false;
    for (const std::string& name : known) {
        if (std::find(current.begin(), current.end(), name) != current.end()) continue;
        removed(name);
        changed = true;
    }
    for (const std::string& name : current) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        added(name);
        changed = true;
    }
    return changed;
}

}  // namespace

void MIDIControl::pollEndpoints()
{
    retryClient();
    bool changed = false;
    // A device plugged in or out: the status says the new count, as it did at opening.
    if (_ports->inputOpen) {
        std::vector<std::string> current = listSources();
        if (diffPortLists(
                _ports->knownSources, current, [this](const std::string& name) { addMIDIInputEndpoint(name); },
                [this](const std::string& name) { removeMIDIInputEndpoint(name); })) {
            addStatusLine("Found " + std::to_string(current.size()) + " MIDI source(s)");
            changed = true;
        }
        _ports->knownSources = std::move(current);
    }
    if (_ports->outputOpen) {
        std::vector<std::string> current = listDestinations();
        if (diffPortLists(
                _ports->knownDestinations, current, [this](const std::string& name) { addMIDIOutputEndpoint(name); },
                [this](const std::string& name) { removeMIDIOutputEndpoint(name); })) {
            addStatusLine("Found " + std::to_string(current.size()) + " MIDI destination(s)");
            changed = true;
        }
        _ports->knownDestinations = std::move(current);
    }
    if (changed) updateLists();
}

void MIDIControl::sendMIDI(const MIDIEvent* event)
{
    if (!event) return;
    uint8_t status = 0x90;
    if (event->event == MIDIEventControlChange)
        status = 0xB0;
    else if (event->event == MIDIEventNoteOff)
        status = 0x80;
    // Status + 16 would be another message on the wire (0x80 + 16 is a note on): "any
    // channel" and anything else outside 0-15 goes out on channel 0.
    const uint8_t channel = event->channel >= 0 && event->channel <= 15 ? static_cast<uint8_t>(event->channel) : 0;
    // A data byte with its top bit set would read as a status byte.
    std::vector<unsigned char> message{static_cast<unsigned char>(status | channel),
                                       static_cast<unsigned char>(event->note & 0x7F),
                                       static_cast<unsigned char>(event->value & 0x7F)};
    if (_useOutSource && _ports->outSource) _ports->outSource->sendMessage(&message);
    // Only enabled destinations have a connection (see addMIDIOutputEndpoint).
    for (const auto& destination : _ports->destinations)
        destination->output->sendMessage(&message);
    onMIDISend();
}

void MIDIControl::receive(InputConnection& connection, double deltaSeconds, const std::vector<unsigned char>& message)
{
    if (connection.isInDest && !_useInDest) return;
    const double callbackTime = now();
    if (!connection.hasPrevious || deltaSeconds >= kBatchSeconds) connection.batchTime = callbackTime;
    // RtMidi reports the time since the previous message of the port; summed, they place each
    // message where it arrived rather than where its read thread got to run.
    double arrival = connection.hasPrevious ? connection.lastArrival + deltaSeconds : callbackTime;
    if (arrival > callbackTime || arrival < callbackTime - kMaxArrivalLag) arrival = callbackTime;
    // JACK hands over a period's messages at once, often with equal times; keeping them in
    // order keeps a clock from being taken for a stale one and dropped.
    if (connection.hasPrevious && arrival <= connection.lastArrival) arrival = connection.lastArrival + kMinArrivalStep;
    connection.lastArrival = arrival;
    connection.hasPrevious = true;
    parseMIDIPacket(message.data(), message.size(), connection.batchTime, arrival);
}

}  // namespace prasket
