// A GL sampler object that reads a texture's texels as they are (nearest, clamped to the edge),
// bound over a texture unit for the passes whose lookups fall on texel centres or that weigh the
// texels themselves. On llvmpipe such a lookup costs a fraction of a filtered one, and it keeps
// the texel exact where a filtered lookup of an 8-bit texture is rounded to 8 bits.
//
// Made, bound and deleted on the thread that drives the renderer, with its GL context current.
#pragma once

#include <epoxy/gl.h>

namespace prasket {

class TexelSampler {
public:
    TexelSampler();
    ~TexelSampler();
    TexelSampler(const TexelSampler&) = delete;
    TexelSampler& operator=(const TexelSampler&) = delete;

    // Overrides the filtering of whatever texture is bound to the unit until unbind.
    void bind(GLuint unit) const
    {
        if (_sampler) glBindSampler(unit, _sampler);
    }
    void unbind(GLuint unit) const
    {
        if (_sampler) glBindSampler(unit, 0);
    }

private:
    GLuint _sampler = 0;
};

}  // namespace prasket
