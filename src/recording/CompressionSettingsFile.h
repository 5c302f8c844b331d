// The small XML files that keep the compression a movie or a captured sound is written with
// (one per export format, one per audio file extension, in the settings folder). A file that is
// missing or empty means "no saved settings"; one that cannot be understood (not XML, another
// document, a value the writer cannot use) is kept aside as "<name>.unreadable" and logged, so
// that the next save cannot destroy it, and the defaults apply. Writes are atomic.
//
// Threads: main thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace prasket {

// The values of a settings file, by element name, as text.
using CompressionSettingValues = std::map<std::string, std::string>;

// Reads the file whose root element is `root`. `accept` answers whether the values make usable
// settings; when it refuses, the file is kept aside. None for a missing, empty or refused file.
std::optional<CompressionSettingValues> readCompressionSettings(
    const std::string& path, const char* root, const std::function<bool(const CompressionSettingValues&)>& accept);
// Replaces the file with one element per value under `root`; false when it could not be written
// (the old file then stays).
bool writeCompressionSettings(const std::string& path, const char* root, const CompressionSettingValues& values);

// Whole numbers of a value in [minimum, maximum]; none for anything else.
std::optional<int> settingInteger(const CompressionSettingValues& values, const std::string& key, int minimum,
                                  int maximum);
std::optional<double> settingReal(const CompressionSettingValues& values, const std::string& key, double minimum,
                                  double maximum);

}  // namespace prasket
