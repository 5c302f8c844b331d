/*
 * Allocates, fills and frees the records that hold each stage's framebuffer kits. For effects and
 * transitions the filling is a separate Init step, which can also be run on a record the caller
 * already has. Deleting a record releases its kits through their unique_ptr members.
 */
#include "render/OpenGLPipes.h"

#include <new>

namespace prasket {

namespace {

std::unique_ptr<OpenGLFBOKit> newPipeFBO(float width, float height, bool depthBuffer)
{
    return OpenGLFBOKit::initFBOWithSize({width, height}, depthBuffer, false);
}

}  // namespace

OpenGLInputPipe* NewInputPipe(float width, float height, bool depthBuffer)
{
    auto* pipe = new (std::nothrow) OpenGLInputPipe;
    if (pipe == nullptr) return nullptr;
    // The kit can be null although the pipe is not, when the kit's own record cannot be allocated.
    pipe->fbo = newPipeFBO(width, height, depthBuffer);
    pipe->width = width;
    pipe->height = height;
    return pipe;
}

void DisposeInputPipe(OpenGLInputPipe* pipe)
{
    delete pipe;
}

void InitEffectPipe(OpenGLEffectPipe* pipe, float width, float height, bool depthBuffer, bool blendFBO)
{
    // Assigning releases a kit the pipe already held, but only after its replacement has been
    // made.
    pipe->fbo = newPipeFBO(width, height, depthBuffer);
    pipe->size = {width, height};
    pipe->active = 0;
    // This kit gets no depth buffer, whatever depthBuffer says; when blendFBO is false, one held
    // from before is released.
    pipe->blendFBO = blendFBO ? newPipeFBO(width, height, false) : nullptr;
    pipe->useBlendFBO = 0;
}

OpenGLEffectPipe* NewEffectPipe(float width, float height, bool depthBuffer, bool blendFBO)
{
    auto* pipe = new (std::nothrow) OpenGLEffectPipe;
    if (pipe == nullptr) return nullptr;
    InitEffectPipe(pipe, width, height, depthBuffer, blendFBO);
    return pipe;
}

void DisposeEffectPipe(OpenGLEffectPipe* pipe)
{
    delete pipe;
}

void InitTransitionPipe(OpenGLTransitionPipe* pipe, float width, float height, bool depthBuffer)
{
    pipe->fbo = newPipeFBO(width, height, depthBuffer);
    pipe->size = {width, height};
}

OpenGLTransitionPipe* NewTransitionPipe(float width, float height, bool depthBuffer)
{
    auto* pipe = new (std::nothrow) OpenGLTransitionPipe;
    if (pipe == nullptr) return nullptr;
    InitTransitionPipe(pipe, width, height, depthBuffer);
    return pipe;
}

void DisposeTransitionPipe(OpenGLTransitionPipe* pipe)
{
    delete pipe;
}

}  // namespace prasket
