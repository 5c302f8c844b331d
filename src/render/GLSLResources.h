// The sources of the GLSL programs of the built-in effect and transition units, compiled into the
// program as text. A shader kit asks for a program name followed by ".vs" or ".fs" when it builds
// its program. Names are case-sensitive; every source is plain ASCII.
//
// The single instance is made on the first request (the first unit built, on the thread that
// drives the renderer) and never changed or freed afterwards, so any thread may read it.
#pragma once

#include <string>
#include <unordered_map>

namespace prasket {

class GLSLResources {
public:
    static GLSLResources& sharedGLSLResources();

    // The source stored under name + extension (extension with its dot), or null.
    const std::string* getShader(const std::string& name, const std::string& extension) const;
    const std::string* getVertexShader(const std::string& name) const { return getShader(name, ".vs"); }
    const std::string* getFragmentShader(const std::string& name) const { return getShader(name, ".fs"); }

private:
    GLSLResources();
    void initShaderDictionay();

    std::unordered_map<std::string, std::string> _shaders;
};

}  // namespace prasket
