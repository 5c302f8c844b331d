// The host report, parsed from file contents as the kernel and the distribution write them.
#include <gtest/gtest.h>

#include "platform/HostInfo.h"

namespace prasket::platform {
namespace {

// Two "processor" entries make a count of 2, while the model name repeats and must be reported
// once. The flags value contains a colon of its own, so a line cannot be split at every colon.
const char* const kX86Cpuinfo =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "flags\t\t: fpu vme: de\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n";

// Many ARM kernels name no model.
const char* const kArmCpuinfo =
    "processor\t: 0\n"
    "BogoMIPS\t: 108.00\n"
    "CPU implementer\t: 0x41\n";

// HugePages_Total has no kB unit and a value of zero, unlike the fields above it.
const char* const kMeminfo =
    "MemTotal:       16318724 kB\n"
    "MemFree:          512000 kB\n"
    "MemAvailable:    8159362 kB\n"
    "HugePages_Total:       0\n";

TEST(HostInfo, OperatingSystemFromOsRelease)
{
    struct Case {
        const char* osRelease;
        std::string expected;
    };
    // PRETTY_NAME wins over NAME when both are present, and its quotes, double or single, are
    // stripped with escapes undone: \"hi\" inside double quotes becomes "hi". Without it NAME and
    // VERSION are joined by a space, and a file with neither gives an empty string.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single Quoted 1.0'\n", "Single Quoted 1.0"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" OS\"\n", "Say \"hi\" OS"},
        {"PRETTY_NAME=Unquoted\n", "Unquoted"},
        {"NAME=Arch\nVERSION=\"rolling\"\n", "Arch rolling"},  // no PRETTY_NAME
        {"ID=nothing\n", ""},
    };
    for (const Case& c : cases) {
        HostFiles files;
        files.osRelease = c.osRelease;
        EXPECT_EQ(HostInfo::parse(files).operatingSystem, c.expected) << c.osRelease;
    }
}

TEST(HostInfo, CpuModelAndProcessorCount)
{
    HostFiles files;
    files.cpuinfo = kX86Cpuinfo;
    // Leading spaces and the trailing newline must be trimmed from the product name.
    files.productName = "  ThinkPad T480\n";
    HostInfo host = HostInfo::parse(files);
    EXPECT_EQ(host.cpu, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(host.processorCount, 2);
    EXPECT_EQ(host.computerModel, "ThinkPad T480");

    // Only cpuinfo changes and the result is assigned afresh, so the empty model below also shows
    // that nothing carries over from the first parse. The processor is still counted without a
    // model name.
    files.cpuinfo = kArmCpuinfo;
    host = HostInfo::parse(files);
    EXPECT_EQ(host.cpu, "");
    EXPECT_EQ(host.processorCount, 1);
}

TEST(HostInfo, MemoryFromMeminfo)
{
    // The kB of meminfo are units of 1024 bytes, so 16318724 kB is multiplied by 1024.
    EXPECT_EQ(meminfoBytes(kMeminfo, "MemTotal"), 16318724ull * 1024);
    // A field that is present with value zero yields 0, whereas an absent one yields nullopt;
    // callers can tell the two apart.
    EXPECT_EQ(meminfoBytes(kMeminfo, "HugePages_Total"), 0ull);
    EXPECT_EQ(meminfoBytes(kMeminfo, "SwapTotal"), std::nullopt);
    EXPECT_EQ(meminfoBytes(kMeminfo, "Mem"), std::nullopt);  // a prefix is not a field

    // Both results come back through reference parameters. Starting them at zero means a call that
    // wrote nothing would fail the comparisons.
    std::uint64_t total = 0, available = 0;
    hostPhysicalMemory(total, std::string(kMeminfo));
    hostFreeMemory(available, std::string(kMeminfo));
    EXPECT_EQ(total, 16318724ull * 1024);
    EXPECT_EQ(available, 8159362ull * 1024);  // the available memory, not the bare free pages

    // Without the file the kernel's own counters stand in.
    std::uint64_t fallback = 0;
    // The amount depends on the machine running the test, so only a value above zero can be
    // expected.
    hostPhysicalMemory(fallback, std::nullopt);
    EXPECT_GT(fallback, 0u);
}

TEST(HostInfo, ReportLinesLeaveOutWhatIsUnknown)
{
    HostInfo host;
    host.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    host.computerModel = "ThinkPad T480";
    host.cpu = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
    // Both sizes are picked to show that bytes are cut down to whole mebibytes, not rounded: 16
    // GiB plus 12345 bytes prints as 16384, and one byte short of 3 MiB prints as 2. The cache
    // argument, 512, is printed unchanged, so it is already in the printed unit.
    const std::uint64_t total = (16ull << 30) + 12345, freeMemory = (3ull << 20) - 1;
    EXPECT_EQ(hostReportLines(host, total, freeMemory, 512),
              (std::vector<std::string>{"Operating System: Debian GNU/Linux 12 (bookworm)",
                                        "Computer Model: ThinkPad T480", "CPU: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
                                        "Memory: (Total: 16384, Free: 2, Cache: 512)"}));
    // An empty host drops the three text lines, but the memory line stays even when all its
    // numbers are zero.
    EXPECT_EQ(hostReportLines(HostInfo{}, 0, 0, 0),
              (std::vector<std::string>{"Memory: (Total: 0, Free: 0, Cache: 0)"}));
}

}  // namespace
}  // namespace prasket::platform
