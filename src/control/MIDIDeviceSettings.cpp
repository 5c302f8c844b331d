// MIDIDeviceSettings.xml: which sources the program listens to and which destinations receive
// feedback, across runs. Root `devices`; one `destination` element per destination point, then
// one `source` element per source point, each with `name`, `manufacturer` and `model` when known
// and always `enabled` ("1" or "0").
#include <cstring>
#include <filesystem>
#include <iostream>

#include "control/MIDIControl.h"
#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "control/XMLSettingsDocument.h"

namespace prasket {

namespace {

}  // namespace

bool MIDIControl::loadDeviceSettings(const std::string& path)
{
    if (path.empty()) {
        std::cerr << "Can't create an URL from file " << path << "." << std::endl;
        return false;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;  // first run: nothing saved yet
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    const pugi::xml_node root = document.document_element();
    if (!parsed || std::strcmp(root.name(), "devices") != 0) {
        // Moved, not copied: the save at quit writes a new file, and the next launch reads that.
        keepUnreadableFileAside(
            path, parsed ? std::string("it holds no MIDI device settings")
                         : std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset));
        addStatusLine("Can't read the MIDI device settings");
        return false;
    }
    for (pugi::xml_node element : root.children()) {
        if (element.type() != pugi::node_element) continue;
        std::vector<std::unique_ptr<MIDIPoint>>* list = nullptr;
        uint32_t type = MIDIPoint::Source;
        if (std::strcmp(element.name(), "destination") == 0) {
            list = &_midiDestinations;
            type = MIDIPoint::Destination;
        } else if (std::strcmp(element.name(), "source") == 0) {
            list = &_midiSources;
        } else {
            continue;
        }
        auto point = std::make_unique<MIDIPoint>(type);
        point->eatXML(element);
        list->push_back(std::move(point));
    }
    return true;
}

bool MIDIControl::saveDeviceSettings(const std::string& path) const
{
    pugi::xml_document document = newSettingsDocument();
    pugi::xml_node root = document.append_child("devices");
    for (const auto& point : _midiDestinations)
        point->spitXML(root);
    for (const auto& point : _midiSources)
        point->spitXML(root);
    return writeSettingsDocument(path, document);
}

}  // namespace prasket
