// A full-size picture for the GL benchmarks: a rectangle texture of one red and blue level with
// a green ramp, so that no pass can skip work on a flat colour. Needs a current GL context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace prasket::bench {

inline GLuint makeRampTexture(int width, int height, uint8_t red, uint8_t blue)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 1] = uint8_t(i >> 12);
        pixels[i + 2] = blue;
        pixels[i + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

}  // namespace prasket::bench
