// Reads the frame delay that a GIF file states in its graphic-control extensions. Only the
// blocks before the first image are read: the last graphic-control extension there names the
// delay the whole animation plays at.
#pragma once

#include <string>

namespace prasket {

class GIFParser {
public:
    explicit GIFParser(std::string path) : _path(std::move(path)) {}

    // Writes the delay in seconds through frameDelay (when given): 1/60 s unless the file
    // states one, which may be 0. Answers whether the file stated one. loopCount is unused.
    bool parseForFrameDelay(float* frameDelay, int* loopCount = nullptr) const;

private:
    std::string _path;
};

}  // namespace prasket
