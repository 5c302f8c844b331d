// A GLSL program of the effects subsystem's own passes (anti-aliasing, deinterlace, the RGB
// delay, the edge effects and the image filters), built once from source texts with the GL
// utility functions and deleted with its owner. A program that does not build is logged by
// those functions and left out: the owner then draws without it.
//
// Made, used and destroyed on the thread that drives the renderer, with its GL context current.
#pragma once

#include <epoxy/gl.h>

#include <initializer_list>
#include <string>

#include "kit/GLSLUtils.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

// The pass-through vertex program of every pass: texture coordinate set 0 and the fixed-function
// position.
extern const char* const kPassThroughVertexSource;

// One quad, texture rectangle onto vertex rectangle corner for corner (texels of a rectangle
// texture); a negative texture width or height mirrors the picture.
void drawTexturedRect(const PluginRect& texture, const PluginRect& vertex);

class EffectProgram {
public:
    // Builds and validates the program, then sets each sampler name to its texture unit in turn
    // (units 0, 1, ... in the order given).
    EffectProgram(const std::string& name, const char* fragmentSource,
                  std::initializer_list<const char*> samplers = {"tex"});
    ~EffectProgram();
    EffectProgram(const EffectProgram&) = delete;
    EffectProgram& operator=(const EffectProgram&) = delete;

    bool valid() const { return attributes.programObject != 0; }
    GLint uniform(const char* name) const;
    // Makes the program current; nothing without a program.
    void use() const;
    static void release() { glUseProgram(0); }

private:
    GLSLAttributes attributes{};
};

}  // namespace prasket
