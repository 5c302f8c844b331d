// GLSLKitProgram is the program side that the shader kits (GLSLKit for effects, GLSLTransitionKit
// for transitions) have in common, as their second base: the program record in its own memory
// block, the sources of the embedded shader of a name, the alerts and console lines after the kit
// has built the program, and switching the program on and off. How the program is built and how
// uniforms are looked up stay with each kit.
//
// Used on the thread that drives the renderer, with the GL context current (the destructor
// deletes the program). No locks.
#pragma once

#include <memory>
#include <string>

#include "kit/GLSLUtils.h"
#include "render/MemObject.h"

namespace prasket {

class GLSLKitProgram {
public:
    GLSLKitProgram(const GLSLKitProgram&) = delete;
    GLSLKitProgram& operator=(const GLSLKitProgram&) = delete;

    // Makes the program current (program 0 when there is none).
    void enable() const;
    void disable() const;
    GLuint programObject() const { return shaderAttributes ? shaderAttributes->programObject : 0; }

protected:
    GLSLKitProgram();
    ~GLSLKitProgram();

    // Points the record at the embedded vertex and fragment sources of that name (null for one
    // that is missing); false, after an alert, when the record's memory could not be had.
    bool loadSources(const std::string& name);
    // After the kit has built the record's program: a program that could not be built is
    // reported with an alert and a console line, one that was is validated (reported likewise
    // when that fails). True when the program is usable.
    bool checkProgram(const std::string& name) const;
    // The record; null until loadSources succeeded.
    GLSLAttributes* programAttributes() const { return shaderAttributes; }

private:
    std::unique_ptr<MemObject> memObject;
    GLSLAttributes* shaderAttributes = nullptr;
};

// The title of every alert of the shader kits.
inline const char* const kShaderKitTitle = "OpenGL Shader Kit";

}  // namespace prasket
