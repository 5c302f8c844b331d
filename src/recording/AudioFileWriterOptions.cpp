/*
 * Turns the compression choices for one file extension into a small XML settings file and back.
 * Reading goes from settingsPath through readCompressionSettings to fromValues, which lays the
 * saved elements over the extension's defaults and ends in acceptable; writing passes the same
 * acceptable check before the file is touched. An extension without codecs gives an empty path,
 * and both directions stop there.
 */
#include "recording/AudioFileWriterOptions.h"

#include <algorithm>

#include "recording/CompressionSettingsFile.h"

namespace prasket {

namespace {

constexpr const char* kRoot = "AudioCompressionSettings";

// These texts are what the settings files contain, so changing one makes files already saved with
// it unreadable. writeSettings relies on every codec having a row here.
struct CodecName {
    AudioFileCodec codec;
    const char* name;
};
constexpr CodecName kCodecNames[] = {
    {AudioFileCodec::LinearPCM, "lpcm"}, {AudioFileCodec::AppleLossless, "alac"}, {AudioFileCodec::AAC, "aac"}};

std::optional<AudioFileWriterSettings> fromValues(const std::string& extension, const CompressionSettingValues& values)
{
    // Starting from the defaults lets an element be absent: an "m4a" file with only Codec "aac"
    // gets the default 256000 bits per second. Codec itself is required.
    AudioFileWriterSettings settings = AudioFileWriterOptions::defaultSettings(extension);
    const auto codec = values.find("Codec");
    if (codec == values.end()) return std::nullopt;
    const auto* named = std::find_if(std::begin(kCodecNames), std::end(kCodecNames),
                                     [&](const CodecName& entry) { return codec->second == entry.name; });
    if (named == std::end(kCodecNames)) return std::nullopt;
    settings.codec = named->codec;
    if (values.contains("BitsPerChannel")) {
        // The range is only a coarse filter: for linear PCM, 20 passes here and is refused by
        // acceptable, which knows the exact depths.
        const std::optional<int> bits = settingInteger(values, "BitsPerChannel", 16, 24);
        if (!bits) return std::nullopt;
        settings.bitsPerChannel = *bits;
    }
    if (values.contains("BitRate")) {
        const std::optional<int> rate = settingInteger(values, "BitRate", 1, 10'000'000);
        if (!rate) return std::nullopt;
        settings.bitRate = *rate;
    }
    // Also catches a codec that is known but does not fit the extension, such as "aac" in the
    // settings for "wav".
    if (!AudioFileWriterOptions::acceptable(extension, settings)) return std::nullopt;
    return settings;
}

}  // namespace

AudioFileWriterOptions::AudioFileWriterOptions(std::string settingsFolder) : _settingsFolder(std::move(settingsFolder))
{
}

std::vector<AudioFileCodec> AudioFileWriterOptions::codecsForExtension(const std::string& extension)
{
    if (extension == "wav") return {AudioFileCodec::LinearPCM};
    if (extension == "m4a") return {AudioFileCodec::AppleLossless, AudioFileCodec::AAC};
    return {};
}

const std::vector<int>& AudioFileWriterOptions::bitDepths()
{
    static const std::vector<int> depths = {16, 24};
    return depths;
}

const std::vector<int>& AudioFileWriterOptions::aacBitRates()
{
    static const std::vector<int> rates = {128000, 192000, 256000, 320000};
    return rates;
}

AudioFileWriterSettings AudioFileWriterOptions::defaultSettings(const std::string& extension)
{
    AudioFileWriterSettings settings;
    // An unknown extension keeps the struct's linear PCM, though acceptable refuses that
    // combination.
    if (extension == "m4a") settings.codec = AudioFileCodec::AppleLossless;
    return settings;
}

bool AudioFileWriterOptions::acceptable(const std::string& extension, const AudioFileWriterSettings& settings)
{
    const std::vector<AudioFileCodec> codecs = codecsForExtension(extension);
    if (std::find(codecs.begin(), codecs.end(), settings.codec) == codecs.end()) return false;
    // Only the field the codec uses is checked, so AAC passes with whatever bitsPerChannel holds.
    if (settings.codec == AudioFileCodec::AAC)
        return std::ranges::find(aacBitRates(), settings.bitRate) != aacBitRates().end();
    return std::ranges::find(bitDepths(), settings.bitsPerChannel) != bitDepths().end();
}

std::string AudioFileWriterOptions::settingsPath(const std::string& extension) const
{
    if (codecsForExtension(extension).empty()) return {};
    return _settingsFolder + "/AudioCompressionSettings" + extension;
}

std::optional<AudioFileWriterSettings> AudioFileWriterOptions::readSettings(const std::string& extension) const
{
    const std::string path = settingsPath(extension);
    if (path.empty()) return std::nullopt;
    // Running fromValues as the accept test, while the file is being read, is what gets unusable
    // values kept aside. The second call below repeats the same conversion to obtain the settings.
    const std::optional<CompressionSettingValues> values = readCompressionSettings(
        path, kRoot, [&](const CompressionSettingValues& read) { return fromValues(extension, read).has_value(); });
    return values ? fromValues(extension, *values) : std::nullopt;
}

AudioFileWriterSettings AudioFileWriterOptions::settingsForExtension(const std::string& extension) const
{
    return readSettings(extension).value_or(defaultSettings(extension));
}

bool AudioFileWriterOptions::writeSettings(const std::string& extension, const AudioFileWriterSettings& settings) const
{
    const std::string path = settingsPath(extension);
    if (path.empty() || !acceptable(extension, settings)) return false;
    // The search cannot come up empty: acceptable has just limited the codec to those in
    // codecsForExtension, and each of them has a row.
    const auto* named = std::find_if(std::begin(kCodecNames), std::end(kCodecNames),
                                     [&](const CodecName& entry) { return entry.codec == settings.codec; });
    CompressionSettingValues values{{"Codec", named->name}};
    // The unused field is not saved and reads back as its default: AAC saved with 24 bits per
    // channel returns with 16.
    if (settings.codec == AudioFileCodec::AAC)
        values["BitRate"] = std::to_string(settings.bitRate);
    else
        values["BitsPerChannel"] = std::to_string(settings.bitsPerChannel);
    return writeCompressionSettings(path, kRoot, values);
}

}  // namespace prasket
