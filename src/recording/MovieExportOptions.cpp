/*
 * Gathers the encoding settings of an export format from one of three places: a built-in preset,
 * the format's settings file, or defaults. Reading lays the values of the file over the defaults
 * and refuses the file as a whole if one value is unusable; writing stores the same keys as text.
 * Codec and container are not stored, since they follow from the component and are set again
 * whenever settings are handed out. The object holds nothing but the folder, so each read goes
 * back to the file.
 */
#include "recording/MovieExportOptions.h"

#include <cstdio>

#include "recording/CompressionSettingsFile.h"

namespace prasket {

namespace {

constexpr const char* kRoot = "MovieCompressionSettings";

// Three decimals keep 29.97 as "29.970", which reads back close enough for exportTimeBase to
// recognise the rate.
std::string realText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The values of a file over the defaults; none when one of them is out of range.
std::optional<MovieExportSettings> fromValues(const ExportComponent& component, const CompressionSettingValues& values)
{
    // Starting from the defaults means that a key absent from the file keeps its default and does
    // not make the file unusable.
    MovieExportSettings settings = MovieExportOptions::defaultSettings(component);
    bool usable = true;
    auto integer = [&](const char* key, int minimum, int maximum, int& field) {
        if (!values.contains(key)) return;
        const std::optional<int> value = settingInteger(values, key, minimum, maximum);
        // One bad value spoils the whole result, even if later keys are good: Quality 300 with a
        // valid Passes still gives none.
        usable = usable && value;
        if (value) field = *value;
    };
    if (values.contains("FramesPerSecond")) {
        const std::optional<double> rate = settingReal(values, "FramesPerSecond", 1.0, 120.0);
        usable = usable && rate;
        if (rate) settings.framesPerSecond = *rate;
    }
    // The file stores this flag as 0 or 1, so it passes through an int to share the range check.
    int fastEncode = settings.fastEncode ? 1 : 0;
    integer("Quality", 0, 255, settings.quality);
    integer("FastEncode", 0, 1, fastEncode);
    integer("Passes", 1, 2, settings.passes);
    integer("KeyFrameInterval", 0, 600, settings.keyFrameInterval);
    integer("AudioBitRate", 32000, 512000, settings.audioBitRate);
    integer("ProResProfile", 0, 3, settings.proResProfile);
    settings.fastEncode = fastEncode == 1;
    if (!usable) return std::nullopt;
    return settings;
}

}  // namespace

std::string fourCharText(uint32_t code)
{
    // The shifts 24, 16, 8 and 0 take the highest byte first, so 0x4D6F6F56 gives "MooV".
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((code >> shift) & 0xFF);
    return text;
}

MovieExportOptions::MovieExportOptions(std::string settingsFolder) : _settingsFolder(std::move(settingsFolder)) {}

const std::vector<ExportQualityLevel>& MovieExportOptions::qualityLevels(ExportVideoCodec codec)
{
    // Built once and returned by reference, so callers may keep pointers to the levels.
    static const std::vector<ExportQualityLevel> h264 = {{"Low", 30}, {"Medium", 26}, {"High", 21}, {"Best", 17}};
    static const std::vector<ExportQualityLevel> motionJPEG = {{"Low", 96}, {"Medium", 48}, {"High", 24}, {"Best", 16}};
    static const std::vector<ExportQualityLevel> proRes = {{"Proxy", 0}, {"LT", 1}, {"Standard", 2}, {"HQ", 3}};
    switch (codec) {
        case ExportVideoCodec::ProRes:
            return proRes;
        case ExportVideoCodec::MJPEG:
            return motionJPEG;
        case ExportVideoCodec::H264:
            break;
    }
    return h264;
}

MovieExportSettings MovieExportOptions::defaultSettings(const ExportComponent& component)
{
    MovieExportSettings settings;
    settings.codec = component.codec;
    settings.muxer = component.muxer;
    // ProRes takes the H.264 list here because its own values are profiles, not qualities. "High"
    // thus gives 24 for Motion JPEG and 21 for the other two.
    for (const ExportQualityLevel& level :
         qualityLevels(component.codec == ExportVideoCodec::MJPEG ? ExportVideoCodec::MJPEG : ExportVideoCodec::H264))
        if (std::string(level.title) == "High") settings.quality = level.value;
    return settings;
}

std::string MovieExportOptions::movieCompressionSettingsPath(const ExportComponent& component) const
{
    // Only the formats of the list have files, so the codes are always four printable letters.
    return _settingsFolder + "/MovieCompression." + fourCharText(component.subType) + "." +
           fourCharText(component.manufacturer) + ".Setting";
}

std::optional<MovieExportSettings> MovieExportOptions::readSettings(const ExportComponent& component) const
{
    // The check runs fromValues while the file is being read, so a file with a value out of range
    // is turned down there; the second call below builds the settings actually returned.
    const std::optional<CompressionSettingValues> values = readCompressionSettings(
        movieCompressionSettingsPath(component), kRoot,
        [&](const CompressionSettingValues& read) { return fromValues(component, read).has_value(); });
    return values ? fromValues(component, *values) : std::nullopt;
}

bool MovieExportOptions::writeSettings(const ExportComponent& component, const MovieExportSettings& settings) const
{
    // The keys must match those in fromValues. Ranges are not checked here: one value outside them
    // makes the whole file refused at the next read.
    return writeCompressionSettings(movieCompressionSettingsPath(component), kRoot,
                                    {{"FramesPerSecond", realText(settings.framesPerSecond)},
                                     {"Quality", std::to_string(settings.quality)},
                                     {"FastEncode", settings.fastEncode ? "1" : "0"},
                                     {"Passes", std::to_string(settings.passes)},
                                     {"KeyFrameInterval", std::to_string(settings.keyFrameInterval)},
                                     {"AudioBitRate", std::to_string(settings.audioBitRate)},
                                     {"ProResProfile", std::to_string(settings.proResProfile)}});
}

MovieExportSettings MovieExportOptions::restoreExportSettings(int presetTag, const ExportComponent& component) const
{
    MovieExportSettings settings;
    // A tag without a preset, such as 0, selects the format's own settings.
    if (const ExportPreset* preset = exportPreset(presetTag))
        settings = preset->settings;
    else
        settings = readSettings(component).value_or(defaultSettings(component));
    // Presets leave codec and container unset, so both come from the component in either case.
    settings.codec = component.codec;
    settings.muxer = component.muxer;
    return settings;
}

}  // namespace prasket
