// Feeds arbitrary bytes to the Hap frame unpacker as a sample of a track: the first four bytes
// are the picture size the track states (up to 4096 x 4096), the rest the frame. No frame may
// make it crash, read outside the frame or allocate more than the stated picture needs.
#include <cstdint>
#include <vector>

#include "media/HapFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int width = 1 + ((data[0] | data[1] << 8) & 0x0FFF);
    const int height = 1 + ((data[2] | data[3] << 8) & 0x0FFF);
    const uint8_t* frame = data + 4;
    const size_t frameSize = size - 4;
    prasket::hapFrameFormat(frame, frameSize);
    const bool contradicts = prasket::hapFrameContradictsSize(frame, frameSize, width, height);
    std::vector<uint8_t> blocks;
    const auto format = prasket::unpackHapFrame(frame, frameSize, width, height, blocks);
    if (format != prasket::HapTextureFormat::None &&
        (contradicts || blocks.size() != prasket::hapTextureBytes(format, width, height)))
        __builtin_trap();
    return 0;
}
