// QuadWarper: the GL program that bends a picture onto four corners by interpolating between
// them, made once at start in the root context (so every context of the program shares it).
// The editor draws its warped preview only when it is handed a warper; the program itself is
// kept for that drawing and is not needed by it.
//
// Made and destroyed on a thread that has a context of the root share group current. No lock.
#pragma once

#include <array>
#include <memory>

#include "kit/GLSLUtils.h"

namespace prasket {

class QuadWarper {
public:
    // Builds the program with the context current; a warper whose program does not build has
    // none (hasProgram() false) and is still a warper.
    QuadWarper();
    ~QuadWarper();
    QuadWarper(const QuadWarper&) = delete;
    QuadWarper& operator=(const QuadWarper&) = delete;

    bool hasProgram() const { return _shaderAttributes != nullptr; }
    GLuint programObject() const { return _shaderAttributes ? _shaderAttributes->programObject : 0; }
    // "bottomLeft", "topLeft", "topRight", "bottomRight", "renderSize"; -1 for a missing one.
    const std::array<GLint, 5>& uniformLocations() const { return _uniformLoc; }

private:
    std::unique_ptr<GLSLAttributes> _shaderAttributes;
    std::array<GLint, 5> _uniformLoc{-1, -1, -1, -1, -1};
};

}  // namespace prasket
