/*
 * Picks, builds and keeps the shader programs that turn picture planes into RGB while drawing.
 * use() selects a table entry by exact or scaled drawing and by plane layout, builds it on the
 * first request, and leaves it enabled with the picture size set. The caller draws after a true
 * result and then calls done(). release() empties the table, so a later use() builds again.
 */
#include "render/PlaneConversionPrograms.h"

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"

#include <cmath>
#include <cstdlib>

namespace prasket {

namespace {

// gl_MultiTexCoord0 and ftransform() are fixed-function names, which GLSL 4.00 keeps only in the
// compatibility profile.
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
    // The string is null without a current context, which counts as no gathers. atof reads just
    // the leading number, so "4.60 core" gives 4.6.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    return version != nullptr && std::atof(version) >= 4.0;
}

PlaneConversionPrograms::~PlaneConversionPrograms()
{
    // This deletes GL programs, so the context must still be current when the object is destroyed.
    release();
}

bool PlaneConversionPrograms::pixelOnPixel(Size picture, Rect placement, Size span)
{
    // A 1920 x 1080 picture placed at (10, 20) at its own size passes; at (10.5, 20) it fails, as
    // its pixels would straddle the target's.
    return placement.width == picture.width && placement.height == picture.height && span.width == picture.width &&
           span.height == picture.height && placement.x == std::floor(placement.x) &&
           placement.y == std::floor(placement.y);
}

bool PlaneConversionPrograms::use(const PicturePlanes& planes, bool pixelOnPixel)
{
    static const char* const kSources[2][3] = {
        {kScaledYUV420PFragmentShader, kScaledUYVYFragmentShader, kScaledYUYVFragmentShader},
        {kExactYUV420PFragmentShader, kExactUYVYFragmentShader, kExactYUYVFragmentShader}};
    static const char* const kNames[2][3] = {{"420p_scaled", "2vuy_scaled", "yuvs_scaled"},
                                             {"420p_exact", "2vuy_exact", "yuvs_exact"}};
    if (planes.layout == PicturePlanes::Layout::None) return false;
    // The layouts after None must be numbered in the column order of the tables: planar 4:2:0,
    // UYVY, YUYV.
    const int index = int(planes.layout) - 1;
    Program& program = _programs[pixelOnPixel][index];
    if (!program.tried) {
        // Set before building, so a program that fails is not compiled again on every call;
        // release() clears the mark.
        program.tried = true;
        // GLSL 4.00 gathers the scaling lookup's texels, or fetches a pixel's texels unfiltered.
        static const char* const kSources400[3] = {kExactYUV420PFragmentShader400, kExactUYVYFragmentShader400,
                                                   kExactYUYVFragmentShader400};
        // Scaled packed layouts have no 4.00 source and go straight to the fallback.
        const char* source400 = pixelOnPixel                                        ? kSources400[index]
                                : planes.layout == PicturePlanes::Layout::Planar420 ? kScaledYUV420PGatherFragmentShader
                                                                                    : nullptr;
        if (source400 != nullptr && contextGathers()) {
            program.attributes.fragmentShaderSource = source400;
            program.attributes.vertexShaderSource = kGatherVertexShader;
            if (GetAndValidateProgramObject(program.attributes, pixelOnPixel ? "planes_exact_400" : "420p_gathered")) {
                EnableShader(program.attributes);
                Uniform1i(GetUniformLocation(program.attributes, "tex"), 0);
                DisableShader();
            }
        }
        // Reached with no program when no 4.00 source applied or its build left none.
        if (program.attributes.programObject == 0)
            buildConversionProgram(program.attributes, kSources[pixelOnPixel][index], kNames[pixelOnPixel][index],
                                   "tex");
        if (program.attributes.programObject != 0) {
            EnableShader(program.attributes);
            // Planar pictures are sampled from three texture units: luma on 0, U on 1, V on 2.
            // Sampler uniforms stay with the program, so setting them once is enough.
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
    // Set on every call, since successive pictures sharing a program may differ in size.
    glUniform2f(program.pictureSize, float(planes.picture.width), float(planes.picture.height));
    return true;
}

void PlaneConversionPrograms::done()
{
    DisableShader();
}

void PlaneConversionPrograms::release()
{
    for (auto& programs : _programs)
        for (Program& program : programs) {
            if (program.attributes.programObject != 0) DeleteProgramObject(program.attributes);
            // Resetting the whole entry also forgets the uniform location, which belongs to the
            // deleted program.
            program = Program{};
        }
}

}  // namespace prasket
