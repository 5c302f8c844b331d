// The pipes of the renderer's frame pipeline: small records that each own the framebuffer(s) of
// one stage and live from frame to frame, so that no framebuffer is made in the steady state.
// An input pipe holds a deck's or a sampler channel's picture, an effect pipe one effect slot
// (with an optional second framebuffer for blend modes), a transition pipe the transition.
//
// The renderer owns every pipe (see OpenGLRenderer) and the stages draw into them, all on the
// thread that renders with the renderer's GL context current; no lock. Makers answer null when
// the record cannot be allocated; the stage that wanted the pipe then passes its input on.
// Disposers accept null and release the framebuffers with the context current.
#pragma once

#include <cstdint>
#include <memory>

#include "render/OpenGLFBOKit.h"

namespace prasket {

struct OpenGLInputPipe {
    std::unique_ptr<OpenGLFBOKit> fbo;  // the picture; with a depth buffer when asked for
    float width = 0.0f;
    float height = 0.0f;
    // Set after the framebuffer was cleared; 0 makes the next input stage clear it first.
    uint8_t clean = 0;
    // Set when the deck's last picture went into the mix straight from its planes and was not
    // drawn here; the picture is drawn at staleLevel before anything reads the pipe, with the
    // next picture blended over it at staleBlend's mix where frame blending laid one over (0: none).
    uint8_t stale = 0;
    float staleLevel = 1.0f;
    float staleBlend = 0.0f;
};

struct OpenGLEffectPipe {
    std::unique_ptr<OpenGLFBOKit> fbo;  // the unit's result; with a depth buffer when asked for
    Size size;
    uint8_t active = 0;                      // holds its stage's result of this frame
    std::unique_ptr<OpenGLFBOKit> blendFBO;  // result laid over the input by a blend mode, or null
    uint8_t useBlendFBO = 0;                 // this frame's result is in blendFBO
};

struct OpenGLTransitionPipe {
    std::unique_ptr<OpenGLFBOKit> fbo;
    Size size;
};

OpenGLInputPipe* NewInputPipe(float width, float height, bool depthBuffer);
void DisposeInputPipe(OpenGLInputPipe* pipe);

OpenGLEffectPipe* NewEffectPipe(float width, float height, bool depthBuffer, bool blendFBO);
void InitEffectPipe(OpenGLEffectPipe* pipe, float width, float height, bool depthBuffer, bool blendFBO);
void DisposeEffectPipe(OpenGLEffectPipe* pipe);

OpenGLTransitionPipe* NewTransitionPipe(float width, float height, bool depthBuffer);
void InitTransitionPipe(OpenGLTransitionPipe* pipe, float width, float height, bool depthBuffer);
void DisposeTransitionPipe(OpenGLTransitionPipe* pipe);

}  // namespace prasket
