// Feeds arbitrary bytes to the keyed-archive decoder, as a LinkLibrary or MediaLibrary file
// would: it must refuse or read every input without reading out of bounds, recursing without
// end or growing without bound. What it reads must survive our own writer and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto root = prasket::platform::decodeKeyedArchive(bytes);
    if (!root) return 0;
    std::string problem;
    if (!prasket::platform::decodeKeyedArchive(prasket::platform::encodeKeyedArchive(*root), &problem)) {
        std::fprintf(stderr, "our own archive does not read back: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
