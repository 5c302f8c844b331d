// Reading back what a media source binds as its current frame: the texels of the rectangle
// texture on the test's GL context.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "media/MediaSource.h"

namespace prasket::test {

// The texel at (width * xFraction, height / 2) of the bound frame (RGBA; frameOffset 1: the next
// picture, which frame blending lays over); false when the source binds none.
inline bool boundFrameTexel(MediaSource& source, std::array<uint8_t, 4>* texel, double xFraction = 0.5,
                            uint32_t frameOffset = 0)
{
    if (!source.bindFrame(frameOffset)) return false;
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    source.unbindFrame(frameOffset);
    const size_t at = (static_cast<size_t>(height / 2) * width + static_cast<size_t>(width * xFraction)) * 4;
    *texel = {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    return true;
}

}  // namespace prasket::test
