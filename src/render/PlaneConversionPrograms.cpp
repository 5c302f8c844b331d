#include "render/PlaneConversionPrograms.h"

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"

#include <cstdlib>

namespace prasket {

namespace {

const char* const kGatherVertexShader =
    "#version 400 compatibility\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

}  // namespace

// Texture gathers need GLSL 4.00; older contexts take the programs of single lookups.
bool PlaneConversionPrograms::contextGathers()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    return version != nullptr && std::atof(version) >= 4.0;
}

PlaneConversionPrograms::~PlaneConversionPrograms()
{
    release();
}

bool PlaneConversionPrograms::use(const PicturePlanes& planes)
{
    static const char* const kSources[3] = {kScaledYUV420PFragmentShader, kScaledUYVYFragmentShader,
                                            kScaledYUYVFragmentShader};
    static const char* const kNames[3] = {"420p_scaled", "2vuy_scaled", "yuvs_scaled"};
    if (planes.layout == PicturePlanes::Layout::None) return false;
    const int index = int(planes.layout) - 1;
    Program& program = _programs[index];
    if (!program.tried) {
        program.tried = true;
        if (planes.layout == PicturePlanes::Layout::Planar420 && contextGathers()) {
            program.attributes.fragmentShaderSource = kScaledYUV420PGatherFragmentShader;
            program.attributes.vertexShaderSource = kGatherVertexShader;
            if (GetAndValidateProgramObject(program.attributes, "420p_gathered")) {
                EnableShader(program.attributes);
                Uniform1i(GetUniformLocation(program.attributes, "tex"), 0);
                DisableShader();
            }
        }
        if (program.attributes.programObject == 0)
            buildConversionProgram(program.attributes, kSources[index], kNames[index], "tex");
        if (program.attributes.programObject != 0) {
            EnableShader(program.attributes);
            if (planes.layout == PicturePlanes::Layout::Planar420) {
                Uniform1i(GetUniformLocation(program.attributes, "texU"), 1);
                Uniform1i(GetUniformLocation(program.attributes, "texV"), 2);
            }
            program.pictureSize = GetUniformLocation(program.attributes, "pictureSize");
            DisableShader();
        }
    }
    if (program.attributes.programObject == 0) return false;
    EnableShader(program.attributes);
    glUniform2f(program.pictureSize, float(planes.picture.width), float(planes.picture.height));
    return true;
}

void PlaneConversionPrograms::done()
{
    DisableShader();
}

void PlaneConversionPrograms::release()
{
    for (Program& program : _programs) {
        if (program.attributes.programObject != 0) DeleteProgramObject(program.attributes);
        program = Program{};
    }
}

}  // namespace prasket
