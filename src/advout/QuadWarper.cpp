/*
 * Compiles a small GLSL program whose vertex stage moves a rendered rectangle onto four corners,
 * and keeps it with its uniform locations. Constructor and destructor both issue GL calls, so both
 * need a current context. If the build fails, the object stays usable but holds no program.
 */
#include "advout/QuadWarper.h"

namespace prasket {

namespace {

// The vertex's place in the rendered rectangle, as a fraction, interpolated between the corners.
const char* const kVertexSource =
    "#version 110\n"
    "uniform vec2 bottomLeft;\n"
    "uniform vec2 topLeft;\n"
    "uniform vec2 topRight;\n"
    "uniform vec2 bottomRight;\n"
    "uniform vec2 renderSize;\n"
    "void main()\n"
    "{\n"
    "    vec2 p = gl_Vertex.xy / renderSize;\n"
    "    vec2 bottom = mix(bottomLeft, bottomRight, p.x);\n"
    "    vec2 top = mix(topLeft, topRight, p.x);\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * vec4(mix(bottom, top, p.y), 0.0, 1.0);\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\n"
    "}\n";

// A rectangle sampler takes texture coordinates in texels, not in the range 0 to 1.
const char* const kFragmentSource =
    "#version 110\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect texture;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = gl_Color * texture2DRect(texture, gl_TexCoord[0].st);\n"
    "}\n";

const char* const kUniformNames[5] = {"bottomLeft", "topLeft", "topRight", "bottomRight", "renderSize"};

}  // namespace

QuadWarper::QuadWarper()
{
    auto attributes = std::make_unique<GLSLAttributes>(GLSLAttributes{kFragmentSource, kVertexSource, 0});
    if (!GetAndValidateProgramObject(*attributes, "QuadWarper")) {
        // A failed build can still leave a program object behind; it is deleted here because the
        // destructor sees only a stored one.
        if (attributes->programObject != 0) DeleteProgramObject(*attributes);
        return;
    }
    _shaderAttributes = std::move(attributes);
    // Uniform values go to the program in use, so it is enabled just to point the sampler at
    // texture unit 0.
    EnableShader(*_shaderAttributes);
    Uniform1i(GetUniformLocation(*_shaderAttributes, "texture"), 0);
    DisableShader();
    for (size_t index = 0; index < _uniformLoc.size(); ++index)
        _uniformLoc[index] = GetUniformLocation(*_shaderAttributes, kUniformNames[index]);
}

QuadWarper::~QuadWarper()
{
    if (_shaderAttributes && _shaderAttributes->programObject != 0) DeleteProgramObject(*_shaderAttributes);
}

}  // namespace prasket
