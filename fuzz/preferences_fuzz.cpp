// Feeds arbitrary bytes to the preferences store as its INI file (a hand-edited or damaged
// Prasket.conf) and reads every key the bytes name, and a few registered ones, through each
// typed reader. None may crash or leak, whatever the values hold.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "platform/UserDefaults.h"

namespace {

std::filesystem::path scratch;

// The keys the INI text names, as the store spells them ("group/key" outside [General]).
std::vector<std::string> keysOf(const std::string& text)
{
    std::vector<std::string> keys = {"cacheMBSize", "outputQuality", "fullScreenOnStart", "XFaderCut", "missing"};
    std::istringstream lines(text);
    std::string group;
    for (std::string line; std::getline(lines, line) && keys.size() < 64;) {
        if (!line.empty() && line.front() == '[') {
            group = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        const std::string key = line.substr(0, equals);
        keys.push_back(group.empty() || group == "General" ? key : group + "/" + key);
    }
    return keys;
}

void read(const prasket::platform::UserDefaults& defaults, const std::string& key)
{
    defaults.objectForKey(key);
    defaults.stringForKey(key);
    defaults.boolForKey(key);
    defaults.integerForKey(key);
    defaults.doubleForKey(key);
    defaults.floatForKey(key);
    defaults.dataForKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scratch = makeScratchFolder("preferences-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The settings layer keeps a file it has read by its name, and reads it again only when its
    // size or time changed: every input gets a time of its own.
    static long count = 0;
    const std::string path = (scratch / "Prasket.conf").string();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const timespec times[2] = {{++count, 0}, {count, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    {
        prasket::platform::UserDefaults defaults(path);
        defaults.registerDefaults({{"cacheMBSize", std::string("300")},
                                   {"XFaderCut", std::string("0.5")},
                                   {"fullScreenOnStart", std::string("NO")}});
        for (const auto& key : keysOf(text))
            read(defaults, key);
    }
    return 0;
}
