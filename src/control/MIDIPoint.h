// One MIDI source or destination the program has seen: the identity strings of the port, whether
// the user enabled it (a source is listened to, a destination receives feedback, the program's
// own virtual ports are in use), and the port bound to it while the device is present. The
// points are remembered across runs in MIDIDeviceSettings.xml.
//
// On Linux a port is listed as "client:port" (the ALSA sequencer adds the numbers
// " client:port", which change with every plug-in); its identity is the port part as the name,
// the client part as the model (the device that owns the port) and no manufacturer, which the
// MIDI backends do not report. The numbers are left out so that a device is recognised when it
// comes back under other numbers.
//
// Threads: main thread only (MIDIControl's endpoint handling and the settings file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace prasket {

// The identity of a listed port.
struct MIDIEndpointIdentity {
    std::optional<std::string> name;
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
};
MIDIEndpointIdentity midiEndpointIdentity(const std::string& listedPortName);

class MIDIPoint {
public:
    enum Type : uint32_t { Source = 0, Destination = 1 };

    explicit MIDIPoint(uint32_t type) : _type(type) {}

    uint32_t type() const { return _type; }
    // Manufacturer, model and name, each only when not empty, joined by " - ".
    std::string humanReadableString() const;

    const std::optional<std::string>& name() const { return _name; }
    void setName(std::optional<std::string> name) { _name = std::move(name); }
    const std::optional<std::string>& manufacturer() const { return _manufacturer; }
    void setManufacturer(std::optional<std::string> manufacturer) { _manufacturer = std::move(manufacturer); }
    const std::optional<std::string>& model() const { return _model; }
    void setModel(std::optional<std::string> model) { _model = std::move(model); }

    bool selected() const { return _selected; }
    void setSelected(bool selected) { _selected = selected; }

    // The bound port: the listed name of another client's port, or the plain name of one of
    // the program's own virtual ports (which can never equal a listed name, since those always
    // carry their client). Empty while the device is absent.
    bool isAvailable() const { return !_endpoint.empty(); }
    const std::string& endpoint() const { return _endpoint; }
    void setEndpoint(std::string endpoint) { _endpoint = std::move(endpoint); }

    static bool isZeroString(const std::optional<std::string>& text);
    // Each string equals the point's: both empty (missing or of length 0), or both equal.
    bool matchesName(const std::optional<std::string>& name, const std::optional<std::string>& manufacturer,
                     const std::optional<std::string>& model) const;

    // Appends the point as a `source` or `destination` element.
    pugi::xml_node spitXML(pugi::xml_node parent) const;
    // Reads the strings and the enabled flag from a `source` or `destination` element; false
    // (and nothing read) for an element of another name.
    bool eatXML(const pugi::xml_node& element);

private:
    uint32_t _type;
    std::optional<std::string> _name;
    std::optional<std::string> _manufacturer;
    std::optional<std::string> _model;
    bool _selected = false;
    std::string _endpoint;
};

}  // namespace prasket
