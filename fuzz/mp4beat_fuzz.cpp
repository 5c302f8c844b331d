// The MP4 atom walks for the DJ software's beat payloads (freeform items, then the raw atoms)
// on arbitrary bytes.
#include <cstdint>
#include <cstdio>

#include "core/BeatGrid.h"
#include "core/BeatPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    prasket::BeatGrid grid;
    prasket::BPMGrid tempo;
    prasket::beatpayload::readMP4BeatData(file, grid, tempo);
    (void)grid.beatForTime(1.0f);
    std::fclose(file);
    return 0;
}
