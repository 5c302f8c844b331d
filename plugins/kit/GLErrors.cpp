/*
 * Reads the pending GL errors of the current context and prints each one with the file and line
 * the caller passed in. A code without a text of its own is still reported, as "unknown error".
 */
#include "kit/GLErrors.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace prasket::bundle {

namespace {

const char* errorText(GLenum error)
{
    switch (error) {
        case GL_INVALID_ENUM:
            return "invalid enumerant";
        case GL_INVALID_VALUE:
            return "invalid value";
        case GL_INVALID_OPERATION:
            return "invalid operation";
        case GL_STACK_OVERFLOW:
            return "stack overflow";
        case GL_STACK_UNDERFLOW:
            return "stack underflow";
        case GL_OUT_OF_MEMORY:
            return "out of memory";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "invalid framebuffer operation";
        default:
            return "unknown error";
    }
}

}  // namespace

void drainGLErrors(const char* file, unsigned line)
{
    // A context that is lost keeps answering an error; a bounded number of reads ends the loop.
    for (int i = 0; i < 64; ++i) {
        // Each read answers one recorded error and clears it, so with two pending the loop prints
        // twice and returns on the third read.
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) return;
        std::fprintf(stderr, "glError: %s caught at %s:%u\n", errorText(error), file, line);
    }
}

}  // namespace prasket::bundle
