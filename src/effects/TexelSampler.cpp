#include "effects/TexelSampler.h"

namespace prasket {

TexelSampler::TexelSampler()
{
    // Without sampler objects the lookups stay filtered: at texel centres that reads the same.
    if (epoxy_gl_version() < 33 && !epoxy_has_gl_extension("GL_ARB_sampler_objects")) return;
    glGenSamplers(1, &_sampler);
    glSamplerParameteri(_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TexelSampler::~TexelSampler()
{
    if (_sampler) glDeleteSamplers(1, &_sampler);
}

}  // namespace prasket
