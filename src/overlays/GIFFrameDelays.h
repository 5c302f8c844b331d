// The frame delays written in a GIF file, read from its blocks: image decoders replace a delay of
// 0 by one of their own, while the overlay shows such a frame for one refresh.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace prasket {

// The delay of each image in the file, in seconds, in order (0 where the file says 0 or gives no
// delay); none when the file cannot be read or is not a well-formed GIF.
std::optional<std::vector<double>> gifFrameDelays(const std::string& path);

}  // namespace prasket
