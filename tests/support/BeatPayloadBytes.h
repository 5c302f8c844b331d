// Bytes of the DJ software's beat payloads and MP4 atoms for tests that build fixtures the
// container tools cannot write (raw atoms, hand-made tags, single-marker grids).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BeatPayload.h"

namespace prasket::test {

inline void putWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

inline void putFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    putWord(bytes, word);
}

// A big-endian size, the type and the content.
inline std::vector<uint8_t> atom(const char* type, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> bytes;
    putWord(bytes, static_cast<uint32_t>(content.size() + 8));
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

// The 44-byte header of the kind, then the body.
inline std::vector<uint8_t> beatPayload(beatpayload::Kind kind, const std::vector<uint8_t>& body)
{
    const auto& header = beatpayload::header(kind);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

}  // namespace prasket::test
