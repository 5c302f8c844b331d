// What the graphics driver offers, filled once at start-up from the output context and read
// everywhere afterwards: the GL version, the extensions the renderer needs (rectangle textures,
// framebuffer objects, the GLSL shader extensions), the wrap modes to use and the alpha of the
// black clear colour.
//
// InitOpenGLInfo runs once on the main thread before the display link starts; afterwards the
// record is only read, from any thread, without a lock, except the clear alpha, which the main
// thread changes only while the display lock keeps frames out. A missing extension raises a non-fatal
// alert and a console line; ending the program for a missing required feature is start-up's
// decision (it reads requiredFeaturesPresent).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace prasket {

struct OpenGLInfo {
    uint8_t initialised;
    uint8_t requiredFeaturesPresent;  // imaging, textureRectangle, framebufferObject and version11
    uint8_t version10;
    uint8_t version11;
    uint8_t version12;
    uint8_t version13;
    uint8_t version14;
    uint8_t version15;
    uint8_t imaging;  // always 1 once filled: blending constants are core GL
    uint8_t textureRectangle;
    uint8_t framebufferObject;
    uint8_t shaderObjects;
    uint8_t shadingLanguage100;
    uint8_t vertexShader;
    uint8_t fragmentShader;
    uint8_t shadersUnavailable;  // at least one of the four shader extensions is missing
    GLint edgeWrapMode;
    GLint borderWrapMode;
    GLint maxTextureSize;  // kept for reference; nothing reads it
    float clearAlpha;
};

// Fills the process-wide record from the context current on the calling thread.
void InitOpenGLInfo();
// The alpha the renderer clears its framebuffers to (0 or 1); the caller holds the display lock.
void SetOpenGLClearAlpha(float alpha);
// The process-wide record; all zero until InitOpenGLInfo.
const OpenGLInfo* GetOpenGLInfo();
bool OpenGLInfoShadersUnavailable();

// Fills a record from a version string and an extension string (either may be null) as
// InitOpenGLInfo does with the driver's strings, alerts and console lines included.
void FillOpenGLInfo(OpenGLInfo& info, const char* versionString, const char* extensionString, GLint maxTextureSize);

}  // namespace prasket
