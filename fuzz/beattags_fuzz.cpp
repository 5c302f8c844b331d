// The ID3 tag reader (beat-grid frames and the first picture) and the WAV/AIFF chunk walk that
// leads to it, on arbitrary bytes. The first byte chooses the reader.
#include <cstdint>
#include <cstdio>

#include "djlink/ID3Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t choice = data[0] % 4;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (!file) return 0;
    using prasket::djlink::ID3Parser;
    using prasket::djlink::RIFFParser;
    switch (choice) {
        case 0:
            (void)ID3Parser("fuzz.mp3").parseBeatDataFromFile(file);
            break;
        case 1:
            (void)ID3Parser("fuzz.mp3").contentsOfImageTagFromFile(file);
            break;
        case 2:
            (void)RIFFParser("fuzz.wav").parseBeatDataFromFile(file);
            break;
        default:
            (void)RIFFParser("fuzz.aiff").parseBeatDataFromFile(file);
            break;
    }
    std::fclose(file);
    return 0;
}
