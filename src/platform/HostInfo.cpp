/*
 * Turns the text of a few system files into a description of the machine and its memory figures.
 * HostFiles::read gathers the raw contents, HostInfo::parse picks the names and the processor
 * count out of them, and hostReportLines formats the result together with memory sizes its caller
 * passes in. The memory functions stand apart from that path: each looks for its field in the
 * meminfo text first and asks sysinfo() only when the text is absent or lacks the field. No state
 * is kept between calls.
 */
#include "platform/HostInfo.h"

#include "platform/TextUtils.h"

#include <sys/sysinfo.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace prasket::platform {
namespace {

// Copies the stream until it ends instead of asking for a size first, since files under /proc
// report a size of 0. An existing but empty file gives an empty string, not nullopt.
std::optional<std::string> readFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}


// One value of an os-release file: shell-style, optionally quoted, with backslash escapes
// inside double quotes.
std::string unquoteOsReleaseValue(const std::string& raw)
{
    const std::string value = trimmed(raw);
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing quote. Text without a matching pair is returned as it is, apart from the trimming.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return value;
    const char quote = value.front();
    std::string result;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // Skips the backslash so that the character after it is copied literally: "a\"b" in double
        // quotes yields a"b. The bound stops a backslash standing right before the closing quote
        // from pulling that quote into the result; such a backslash is kept.
        if (quote == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
        result += value[i];
    }
    return result;
}

std::optional<std::string> osReleaseField(const std::string& osRelease, const std::string& key)
{
    std::istringstream lines(osRelease);
    for (std::string line; std::getline(lines, line);) {
        // The match is anchored at the start of the line and includes the equals sign, so NAME
        // does not match PRETTY_NAME=, nor VERSION match VERSION_ID=. The first matching line
        // wins.
        if (line.compare(0, key.size() + 1, key + "=") == 0) return unquoteOsReleaseValue(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

std::string operatingSystemName(const std::string& osRelease)
{
    if (const auto pretty = osReleaseField(osRelease, "PRETTY_NAME"); pretty && !pretty->empty()) return *pretty;
    const std::string name = osReleaseField(osRelease, "NAME").value_or("");
    const std::string version = osReleaseField(osRelease, "VERSION").value_or("");
    // Trimming removes the joining space when the name or the version is missing; with both
    // missing the result is empty, which hostReportLines takes as unknown.
    return trimmed(name + " " + version);
}

// Splits a /proc/cpuinfo line "key<tabs>: value" into trimmed key and value.
bool cpuinfoEntry(const std::string& line, std::string& key, std::string& value)
{
    const std::size_t colon = line.find(':');
    // The blank lines that separate the processors have no colon and are skipped by the caller.
    // Splitting at the first colon leaves later ones inside the value.
    if (colon == std::string::npos) return false;
    key = trimmed(line.substr(0, colon));
    value = trimmed(line.substr(colon + 1));
    return true;
}

}  // namespace

HostFiles HostFiles::read()
{
    HostFiles files;
    files.osRelease = readFile("/etc/os-release");
    // The second location is tried only when the first cannot be read; an empty first file still
    // counts as read.
    if (!files.osRelease) files.osRelease = readFile("/usr/lib/os-release");
    files.productName = readFile("/sys/class/dmi/id/product_name");
    files.cpuinfo = readFile("/proc/cpuinfo");
    files.meminfo = readFile("/proc/meminfo");
    return files;
}

HostInfo HostInfo::parse(const HostFiles& files)
{
    HostInfo host;
    if (files.osRelease) host.operatingSystem = operatingSystemName(*files.osRelease);
    if (files.productName) host.computerModel = trimmed(*files.productName);
    if (files.cpuinfo) {
        std::istringstream lines(*files.cpuinfo);
        std::string key, value;
        for (std::string line; std::getline(lines, line);) {
            if (!cpuinfoEntry(line, key, value)) continue;
            if (key == "processor") ++host.processorCount;
            // The model name is repeated for each logical processor, so the first one that is not
            // empty is kept, while the count above goes on to the last entry.
            if (key == "model name" && host.cpu.empty()) host.cpu = value;
        }
    }
    return host;
}

std::optional<std::uint64_t> meminfoBytes(const std::string& meminfo, const std::string& field)
{
    std::istringstream lines(meminfo);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        std::istringstream entry(line.substr(field.size() + 1));
        std::uint64_t amount = 0;
        std::string unit;
        // A matching line without a leading number ends the search with nullopt, so the caller
        // moves on to its fallback.
        if (!(entry >> amount)) return std::nullopt;
        entry >> unit;
        // For "MemTotal: 16384 kB" this gives 16384 * 1024 = 16777216 bytes. An amount without the
        // kB unit is returned unscaled.
        return unit == "kB" ? amount * 1024 : amount;
    }
    return std::nullopt;
}

void hostPhysicalMemory(std::uint64_t& bytes, const std::optional<std::string>& meminfo)
{
    if (meminfo) {
        if (const auto total = meminfoBytes(*meminfo, "MemTotal")) {
            bytes = *total;
            return;
        }
    }
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // totalram is counted in units of mem_unit bytes. It is widened before the multiplication
        // because unsigned long has 32 bits on some platforms and the product could overflow
        // there.
        bytes = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
        return;
    }
    std::fprintf(stderr, "memorySizeError\n");
}

void hostFreeMemory(std::uint64_t& bytes, const std::optional<std::string>& meminfo)
{
    // "Available" counts the page cache the kernel gives back on demand; the plain free count
    // is small on any Linux machine that has run a while and would warn of low memory forever.
    if (meminfo) {
        // The order matters: MemFree is used only when MemAvailable is missing, as on old kernels.
        // An available amount of 0 is still an answer and does not fall through.
        for (const char* field : {"MemAvailable", "MemFree"}) {
            if (const auto available = meminfoBytes(*meminfo, field)) {
                bytes = *available;
                return;
            }
        }
    }
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        bytes = static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
        return;
    }
    std::fprintf(stderr, "Error: unable to get host_vm_info\n%s\n", std::strerror(errno));
}

void hostPhysicalMemory(std::uint64_t& bytes)
{
    // Reads the file anew on each call, so the answer reflects the present state and not that of
    // an earlier call.
    hostPhysicalMemory(bytes, readFile("/proc/meminfo"));
}

void hostFreeMemory(std::uint64_t& bytes)
{
    hostFreeMemory(bytes, readFile("/proc/meminfo"));
}

std::vector<std::string> hostReportLines(const HostInfo& host, std::uint64_t totalMemory, std::uint64_t freeMemory,
                                         int cacheMBSize)
{
    std::vector<std::string> lines;
    if (!host.operatingSystem.empty()) lines.push_back("Operating System: " + host.operatingSystem);
    if (!host.computerModel.empty()) lines.push_back("Computer Model: " + host.computerModel);
    if (!host.cpu.empty()) lines.push_back("CPU: " + host.cpu);
    char memory[96];
    // Shifting by 20 bits divides by 1048576 and rounds down, so 16777216 bytes print as 16. The
    // casts match the %d conversions, and three ints of full width still fit the buffer.
    std::snprintf(memory, sizeof memory, "Memory: (Total: %d, Free: %d, Cache: %d)",
                  static_cast<int>(totalMemory >> 20), static_cast<int>(freeMemory >> 20), cacheMBSize);
    lines.emplace_back(memory);
    return lines;
}

}  // namespace prasket::platform
