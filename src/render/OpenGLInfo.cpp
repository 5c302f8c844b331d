/*
 * Turns the driver's version and extension strings into one process-wide record of flags, wrap
 * modes and limits. InitOpenGLInfo queries the current context and hands the answers to
 * FillOpenGLInfo, which clears the record, reads the version and tests the extensions before it
 * derives the wrap modes and the required-features flag from them. The remaining public functions
 * read or adjust that same record.
 */
#include "render/OpenGLInfo.h"

#include <cstring>
#include <string>

#include "render/AlertPanelKit.h"
#include "kit/ConsoleLog.h"
#include "kit/GLSLUtils.h"

namespace prasket {

namespace {

OpenGLInfo processInfo;

// Only the one character on each side of the first point counts, compared by character code.
void readVersion(OpenGLInfo& info, const char* versionString)
{
    if (versionString == nullptr) return;
    const char* point = std::strchr(versionString, '.');
    if (point == nullptr || point == versionString || point[1] == '\0') return;
    const char major = point[-1];
    const char minor = point[1];
    uint8_t* flags[] = {&info.version10, &info.version11, &info.version12,
                        &info.version13, &info.version14, &info.version15};
    // The flags are cumulative: "1.3" sets version10 to version13 and leaves the other two at 0,
    // while a major digit of 2 or more sets all six.
    for (int step = 0; step < 6; ++step) {
        if (major >= '2' || (major == '1' && minor >= '0' + step)) *flags[step] = 1;
    }
}

void reportMissing(const char* extension)
{
    AlertPanelKit::withTitle("OpenGL Info", "WARNING: \"" + std::string(extension) + "\" extension is not available!",
                             false)
        ->displayAlertPanel();
    ConsoleLog(">> [OpenGL Info] WARNING: \"%s\" extension is not available!", extension);
}

uint8_t requireExtension(const char* extension, const char* extensionString)
{
    const bool found = CheckForExtension(extension, extensionString);
    if (!found) reportMissing(extension);
    return found ? 1 : 0;
}

void readShaderExtensions(OpenGLInfo& info, const char* extensionString)
{
    struct Flag {
        const char* extension;
        uint8_t OpenGLInfo::*field;
    };
    static const Flag flags[] = {
        {"GL_ARB_shader_objects", &OpenGLInfo::shaderObjects},
        {"GL_ARB_shading_language_100", &OpenGLInfo::shadingLanguage100},
        {"GL_ARB_vertex_shader", &OpenGLInfo::vertexShader},
        {"GL_ARB_fragment_shader", &OpenGLInfo::fragmentShader},
    };
    // This pass settles all four flags before anything is reported; the second pass then raises a
    // separate alert for each missing extension.
    for (const Flag& flag : flags) {
        info.*flag.field = CheckForExtension(flag.extension, extensionString) ? 1 : 0;
        if (!(info.*flag.field)) info.shadersUnavailable = 1;
    }
    if (!info.shadersUnavailable) return;
    for (const Flag& flag : flags)
        if (!(info.*flag.field)) reportMissing(flag.extension);
}

}  // namespace

void FillOpenGLInfo(OpenGLInfo& info, const char* versionString, const char* extensionString, GLint maxTextureSize)
{
    // The version flags and shadersUnavailable are only ever raised below, so without this reset a
    // second fill would keep old ones.
    info = OpenGLInfo{};
    readVersion(info, versionString);

    info.imaging = 1;
    if (!CheckForExtension("GL_ARB_imaging", extensionString)) ConsoleLog("Warning: GL_ARB_imaging unsupported");
    info.textureRectangle = requireExtension("GL_ARB_texture_rectangle", extensionString);
    info.framebufferObject = requireExtension("GL_EXT_framebuffer_object", extensionString);
    readShaderExtensions(info, extensionString);

    info.edgeWrapMode = GL_CLAMP;
    info.borderWrapMode = GL_CLAMP;
    // Later lines override earlier ones: 1.1 keeps GL_CLAMP for both modes, 1.2 gives
    // GL_CLAMP_TO_EDGE for both, and 1.3 changes only the border mode.
    if (info.version12) info.edgeWrapMode = info.borderWrapMode = GL_CLAMP_TO_EDGE;
    if (info.version13) info.borderWrapMode = GL_CLAMP_TO_BORDER;

    // Missing shader extensions do not clear this flag; they show only in shadersUnavailable.
    info.requiredFeaturesPresent = info.imaging && info.framebufferObject && info.textureRectangle && info.version11;
    info.maxTextureSize = maxTextureSize;
    info.clearAlpha = 0.0f;
    info.initialised = 1;
}

void InitOpenGLInfo()
{
    // A failed query leaves this untouched, so the record then holds 0.
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    FillOpenGLInfo(processInfo, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                   reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), maxTextureSize);
}

void SetOpenGLClearAlpha(float alpha)
{
    // FillOpenGLInfo puts this back to 0, so a value set before InitOpenGLInfo is lost.
    processInfo.clearAlpha = alpha;
}

const OpenGLInfo* GetOpenGLInfo()
{
    return &processInfo;
}

bool OpenGLInfoShadersUnavailable()
{
    return processInfo.shadersUnavailable != 0;
}

}  // namespace prasket
