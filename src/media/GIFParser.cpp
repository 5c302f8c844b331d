#include "media/GIFParser.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace prasket {

namespace {

constexpr float kDefaultFrameDelay = 1.0f / 60.0f;
constexpr size_t kMostPathBytes = 16384;
constexpr int kExtensionIntroducer = 0x21;
constexpr int kGraphicControlLabel = 0xF9;

// Reads bytes one at a time; a byte past the end of the file reads as 0.
class ByteReader {
public:
    explicit ByteReader(FILE* file) : _file(file) {}
    int byte()
    {
        const int c = std::fgetc(_file);
        if (c == EOF) {
            _atEnd = true;
            return 0;
        }
        return c;
    }
    void skip(long count)
    {
        while (count-- > 0 && !_atEnd)
            byte();
    }
    bool atEnd() const { return _atEnd; }

private:
    FILE* _file;
    bool _atEnd = false;
};

}  // namespace

bool GIFParser::parseForFrameDelay(float* frameDelay, int* /*loopCount*/) const
{
    if (frameDelay) *frameDelay = kDefaultFrameDelay;
    if (_path.empty() || _path.size() >= kMostPathBytes) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(_path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    ByteReader in(file.get());

    char signature[6];
    for (char& c : signature)
        c = static_cast<char>(in.byte());
    if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F') return false;

    in.skip(4);  // logical screen width and height
    const int flags = in.byte();
    in.skip(2);  // background colour index, pixel aspect ratio
    if (flags & 0x80) in.skip(3L << ((flags & 7) + 1));

    bool found = false;
    // A damaged file ends in zeros, which read as a non-extension block and stop the scan.
    while (in.byte() == kExtensionIntroducer) {
        const int label = in.byte();
        bool firstSubBlock = true;
        for (int length = in.byte(); length != 0; length = in.byte()) {
            if (firstSubBlock && label == kGraphicControlLabel && length == 4) {
                in.byte();  // packed fields
                const int low = in.byte();
                const int high = in.byte();
                in.byte();  // transparent colour index
                if (frameDelay) *frameDelay = static_cast<float>(low | (high << 8)) / 100.0f;
                found = true;
            } else {
                in.skip(length);
            }
            firstSubBlock = false;
            if (in.atEnd()) break;
        }
        if (in.atEnd()) break;
    }
    return found;
}

}  // namespace prasket
