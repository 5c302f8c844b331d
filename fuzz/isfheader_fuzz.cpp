// Feeds arbitrary bytes to the composition reader as the text of an ISF fragment shader, and the
// size expressions of every pass it accepts to the expression reader. No file may make either
// crash, hang or read outside the text; an accepted file always has a pass.
#include <cstdint>
#include <string>

#include "composition/IsfDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const prasket::IsfReadResult read = prasket::parseIsf(text);
    if (!read.document) {
        if (read.error.message.empty()) __builtin_trap();
        return 0;
    }
    // The header is blanked in place; only the first version's renames change the length.
    if (read.document->passes.empty() ||
        (!read.document->upgradedFromVersion1 && read.document->fragmentSource.size() != text.size()))
        __builtin_trap();
    for (const prasket::IsfPass& pass : read.document->passes) {
        prasket::evaluateIsfExpression(pass.width, {{"WIDTH", 640}, {"HEIGHT", 480}});
        prasket::evaluateIsfExpression(pass.height, {{"WIDTH", 640}, {"HEIGHT", 480}});
    }
    return 0;
}
