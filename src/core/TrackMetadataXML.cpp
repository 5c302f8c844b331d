/*
 * Finds and reads the XML sidecar of a media file. The first function works on path text and the
 * given mount list; the caller passes the resulting path to the second, which walks the document
 * once and feeds two grids as it goes. Beat-grid markers go to the grid in document order, while
 * cue times are reduced to the earliest one, which reaches the tempo only after the walk.
 */
#include "core/TrackMetadataXML.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>

#include "core/BeatGrid.h"
#include "platform/CLocaleNumber.h"

namespace prasket {

namespace {

// pugixml answers an empty string, not null, for an element without text, so the parser gets a
// valid pointer even then.
double lenientNumber(const pugi::xml_node& node)
{
    return platform::strtodC(node.child_value());
}

}  // namespace

std::optional<std::string> metadataXMLPathForMediaPath(const std::string& mediaPath,
                                                       const std::vector<MountEntry>& mounts,
                                                       const std::string& homeFolder)
{
    if (mediaPath.empty() || mediaPath[0] != '/') return std::nullopt;
    const std::optional<std::string> mountPoint = mountPointForPath(mounts, mediaPath);
    if (!mountPoint) return std::nullopt;
    namespace fs = std::filesystem;
    fs::path metadata;
    // relative_path strips the leading slash; joining an absolute path with operator/ would
    // discard the folder in front of it.
    if (*mountPoint == "/") {
        metadata = fs::path(homeFolder) / "Music/_Platra_/Metadata" / fs::path(mediaPath).relative_path();
    } else {
        // With mount point /Volumes/USB, /Volumes/USB/Video/clip.mov leaves /Video/clip.mov here.
        const std::string below = mediaPath.substr(mountPoint->size());
        metadata = fs::path(*mountPoint) / "_Platra_/Metadata" / fs::path(below).relative_path();
    }
    // Normalising works on the text alone and resolves "." and ".." without touching the disk. The
    // suffix is appended to the string, so the media extension stays: clip.mov.xml.
    return metadata.lexically_normal().string() + ".xml";
}

bool readBeatGridMetadataXML(const std::string& path, BeatGrid& grid, BPMGrid& tempo)
{
    pugi::xml_document document;
    if (path.empty()) {
        std::fprintf(stderr, "Can't create an URL from file %s.\n", path.c_str());
    } else if (document.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) == "PLLMetadata") {
            // Negative means no cue yet; otherwise the earliest in seconds. Positions of 2500 and
            // 1500 ms end as 1.5.
            double firstCue = -1.0;
            unsigned index = 0;
            // A marker states the beats up to its successor, but addPosition takes the beats since
            // its predecessor, so the count waits here for one marker. Markers (0.5, 16 beats) and
            // (8.5, 120 BPM) become addPosition(0.5, 0, 0), addPosition(8.5, 16, 1) and
            // setBPM(120).
            uint32_t carried = 0;
            for (const pugi::xml_node& child : root.children()) {
                const std::string_view name = child.name();
                if (name == "BPM") {
                    tempo.setBPM(static_cast<float>(lenientNumber(child)));
                } else if (name == "Markers") {
                    for (const pugi::xml_node& marker : child.children("Marker"))
                        for (const pugi::xml_node& position : marker.children("Position")) {
                            const double seconds = lenientNumber(position) * 0.001;
                            if (firstCue < 0.0 || firstCue > seconds) firstCue = seconds;
                        }
                } else if (name == "BeatGrid") {
                    for (const pugi::xml_node& marker : child.children("BeatGridMarker")) {
                        std::optional<float> position;
                        // Optionals tell a missing field from a zero one: text that strtoul can't
                        // read gives 0 beats and still counts as present. A repeated field
                        // overwrites the earlier one.
                        std::optional<uint32_t> beats;
                        std::optional<float> markerTempo;
                        for (const pugi::xml_node& field : marker.children()) {
                            const std::string_view fieldName = field.name();
                            if (fieldName == "Position")
                                position = static_cast<float>(lenientNumber(field));
                            else if (fieldName == "BeatsTillNextMarker")
                                beats = static_cast<uint32_t>(std::strtoul(field.child_value(), nullptr, 10));
                            else if (fieldName == "BPM")
                                markerTempo = static_cast<float>(lenientNumber(field));
                        }
                        // The beat count wins when a marker has both a count and a tempo.
                        if (position && beats) {
                            grid.addPosition(*position, carried, index++);
                            carried = *beats;
                        } else if (position && markerTempo) {
                            grid.addPosition(*position, carried, index++);
                            grid.setBPM(*markerTempo);
                        } else {
                            // A marker the grid cannot place: keep what was read, unfinished.
                            if (firstCue > 0.0) tempo.setFirstBeat(static_cast<float>(firstCue));
                            return grid.isValid();
                        }
                    }
                }
            }
            if (firstCue > 0.0) tempo.setFirstBeat(static_cast<float>(firstCue));
        }
    }
    // Also reached when the file did not load or has another root element, so the grids are
    // finished even if nothing was added.
    grid.finish();
    tempo.finish();
    return grid.isValid();
}

}  // namespace prasket
