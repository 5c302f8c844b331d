/*
 * Converts blend modes to names and back; a null name becomes the empty title, an empty title mode
 * 0.
 */
#include "recording/RecordingTitles.h"

#include "effects/BlendModeNames.h"

namespace prasket {

std::string blendModeTitle(uint32_t mode)
{
    const char* name = stringForBlendMode(mode);
    return name ? std::string(name) : std::string();
}

uint32_t blendModeForTitle(const std::string& title)
{
    return title.empty() ? 0 : blendModeForString(title);
}

}  // namespace prasket
