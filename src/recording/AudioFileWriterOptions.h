// AudioFileWriterOptions: the compression a recording's sound is written with, chosen by the
// performer in the audio options dialog and kept per file extension in the settings folder
// ("AudioCompressionSettings" followed directly by the extension: AudioCompressionSettingswav,
// AudioCompressionSettingsm4a). A Wave file holds 16- or 24-bit linear PCM; an MPEG-4 audio file
// holds Apple Lossless (16 or 24 bits) or AAC at a chosen bit rate. The sample rate is always the
// input device's and the file always has the two picked channels.
//
// Only the two extensions the recorder writes have settings: any other text names no file, so
// an extension can never point the settings somewhere else.
//
// Threads: main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace prasket {

enum class AudioFileCodec { LinearPCM, AppleLossless, AAC };

struct AudioFileWriterSettings {
    AudioFileCodec codec = AudioFileCodec::LinearPCM;
    int bitsPerChannel = 16;  // linear PCM and Apple Lossless: 16 or 24
    int bitRate = 256000;     // AAC, bits per second

    bool operator==(const AudioFileWriterSettings&) const = default;
};

class AudioFileWriterOptions {
public:
    explicit AudioFileWriterOptions(std::string settingsFolder);

    // The codecs a file with the extension may hold: linear PCM for "wav"; Apple Lossless and
    // AAC for "m4a"; none for any other extension.
    static std::vector<AudioFileCodec> codecsForExtension(const std::string& extension);
    static const std::vector<int>& bitDepths();
    static const std::vector<int>& aacBitRates();
    // The settings without a saved file: 16-bit PCM for "wav", 16-bit Apple Lossless for "m4a".
    static AudioFileWriterSettings defaultSettings(const std::string& extension);
    // Whether a file with the extension can be written with the settings.
    static bool acceptable(const std::string& extension, const AudioFileWriterSettings& settings);

    // The settings file of an extension; empty for an extension that has none.
    std::string settingsPath(const std::string& extension) const;
    // The saved settings of an extension; none when there is no file, it is empty, or it could
    // not be used (it is then kept aside).
    std::optional<AudioFileWriterSettings> readSettings(const std::string& extension) const;
    // The saved settings or the extension's defaults: what the next file is written with.
    AudioFileWriterSettings settingsForExtension(const std::string& extension) const;
    // Saves the settings of an extension; false when the extension or the settings do not fit
    // together or the file could not be written.
    bool writeSettings(const std::string& extension, const AudioFileWriterSettings& settings) const;

private:
    const std::string _settingsFolder;
};

}  // namespace prasket
