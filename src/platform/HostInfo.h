// What the program reports about the machine it runs on: the lines of the host report in
// the log at start-up, and the host's total and free memory (the start-up report and the
// main-thread poll's low-memory warning).
//
// Sources: /etc/os-release (operating system), /sys/class/dmi/id/product_name (computer
// model), /proc/cpuinfo (CPU name and count), /proc/meminfo with sysinfo() as fallback
// (memory). Parsing works on file contents handed in, so it is testable with any text.
// Any thread; nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prasket::platform {

// Contents of the files the host report is read from; nullopt for a file that could not be read.
struct HostFiles {
    std::optional<std::string> osRelease;
    std::optional<std::string> productName;
    std::optional<std::string> cpuinfo;
    std::optional<std::string> meminfo;

    static HostFiles read();
};

struct HostInfo {
    std::string operatingSystem;  // empty when unknown
    std::string computerModel;    // empty when unknown
    std::string cpu;              // the first "model name"; empty when absent
    int processorCount = 0;       // "processor" entries of /proc/cpuinfo

    static HostInfo parse(const HostFiles& files);
};

// A field of /proc/meminfo ("MemTotal", "MemAvailable", ...) in bytes.
std::optional<std::uint64_t> meminfoBytes(const std::string& meminfo, const std::string& field);

// Store the host's physical / free memory in bytes; on failure report it on the standard
// error stream and leave `bytes` as it was.
void hostPhysicalMemory(std::uint64_t& bytes);
void hostFreeMemory(std::uint64_t& bytes);
// The same from given /proc/meminfo contents (nullopt: the file could not be read), falling
// back to sysinfo().
void hostPhysicalMemory(std::uint64_t& bytes, const std::optional<std::string>& meminfo);
void hostFreeMemory(std::uint64_t& bytes, const std::optional<std::string>& meminfo);

// The host report's log lines, in order: "Operating System: ...", "Computer Model: ...",
// "CPU: ..." (each only when known) and "Memory: (Total: %d, Free: %d, Cache: %d)" with the
// memory in megabytes and the cache size setting.
std::vector<std::string> hostReportLines(const HostInfo& host, std::uint64_t totalMemory, std::uint64_t freeMemory,
                                         int cacheMBSize);

}  // namespace prasket::platform
