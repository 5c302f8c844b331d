// MovieExportOptions: the encoding settings of each movie format of the Export window (frame
// rate, quality, encode speed, passes, key frames, sound bit rate), chosen in the format's
// Options dialog and kept in the settings folder as MovieCompression.<subtype>.<manufacturer>.Setting,
// the two codes written as their four characters, most significant byte first
// (MovieCompression.MooV.appl.Setting for the QuickTime movie). The built-in presets carry their
// own settings and never read these files.
//
// Threads: main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recording/MovieExporter.h"

namespace prasket {

// A four-character code as its text, most significant byte first.
std::string fourCharText(uint32_t code);

// A quality a performer picks by name: the value of MovieExportSettings::quality (H.264's rate
// factor, eight times Motion JPEG's quantiser) or, for ProRes, of proResProfile.
struct ExportQualityLevel {
    const char* title;
    int value;
};

class MovieExportOptions {
public:
    explicit MovieExportOptions(std::string settingsFolder);

    // The qualities offered for a codec, lowest first.
    static const std::vector<ExportQualityLevel>& qualityLevels(ExportVideoCodec codec);
    // The settings without a saved file: 30 frames a second at the codec's "High" quality.
    static MovieExportSettings defaultSettings(const ExportComponent& component);
    std::string movieCompressionSettingsPath(const ExportComponent& component) const;

    // The saved settings of a format; none when there is no file, it is empty, or it could not be
    // used (it is then kept aside).
    std::optional<MovieExportSettings> readSettings(const ExportComponent& component) const;
    // False when the file could not be written (the old one then stays).
    bool writeSettings(const ExportComponent& component, const MovieExportSettings& settings) const;

    // What an export writes: a preset's settings (tags 1-10) or the format's saved settings (or
    // its defaults), always with the format's container and codec.
    MovieExportSettings restoreExportSettings(int presetTag, const ExportComponent& component) const;

private:
    const std::string _settingsFolder;
};

}  // namespace prasket
