// Runs a composition on the GL context current on the calling thread: builds its shader program
// from the file's text (a generated prologue declares the built-in and input uniforms and the
// IMG_ picture functions; a vertex shader is generated when the file brings none), then draws
// every pass of the file each frame, the passes with a target into framebuffers of their own
// (kept between frames when persistent, floating-point where asked and the GL has it) and the
// others into the output texture.
//
// Every picture is a rectangle texture: image inputs, pass targets and the output, which is
// what the renderer's framebuffers hold, so that deck pictures go in without a copy. A pass
// reads the previous contents of its own target while drawing it: each target has two textures
// that change places after the pass.
//
// Made, driven and destroyed on one thread with the same GL context (or one of its share
// group) current; GL state that a frame changes is restored before renderToTexture returns.
// No locks; nothing is allocated per frame once the targets have their size.
#pragma once

#include <epoxy/gl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition/IsfDocument.h"
#include "render/Geometry.h"

namespace prasket {

// A picture handed to an image input: a rectangle texture of that size, upside down when flipped.
struct IsfImage {
    GLuint texture = 0;
    Size size;
    bool flipped = false;
};

// RGBA pixels, rows from the top, for an imported image.
struct IsfPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};
// Reads an imported image from its full path; nothing when it cannot.
using IsfImageLoader = std::function<std::optional<IsfPixels>(const std::string& path)>;

class IsfRenderer {
public:
    // Builds the program and the pass targets for the render size on the current context. Null,
    // with the reason in error (lines of the file where the GL compiler names them), when the
    // shaders do not build or a pass size is out of range. folder is where imported images are
    // looked up; loader may be empty (imported images are then blank).
    static std::unique_ptr<IsfRenderer> create(IsfDocument document, Size renderSize, IsfError* error,
                                               const std::string& folder = {}, const IsfImageLoader& loader = {});
    ~IsfRenderer();
    IsfRenderer(const IsfRenderer&) = delete;
    IsfRenderer& operator=(const IsfRenderer&) = delete;

    const IsfDocument& document() const { return doc; }
    Size renderSize() const { return size; }
    void setRenderSize(Size renderSize) { size = renderSize; }

    // A number input's value (bool, event, long, float, point2D, color; as many numbers as the
    // type has, extra ones ignored, missing ones 0). False for an unknown name or an image input.
    bool setInputValue(const std::string& name, const std::vector<double>& value);
    // The same for a single number (the first of the value, the others 0); allocates nothing.
    bool setInputValue(const std::string& name, double value);
    // An image input's picture, used until it is set again; a texture of 0 draws black.
    bool setInputImage(const std::string& name, const IsfImage& image);
    // An audio or audioFFT input's samples, uploaded as a one-row texture.
    bool setInputSamples(const std::string& name, const std::vector<float>& samples);
    std::vector<double> inputValue(const std::string& name) const;
    // The first number of a number input's value; 0 for an unknown name. Allocates nothing.
    double inputNumber(const std::string& name) const;

    // Draws all passes at the time into the rectangle texture (of the render size). False, with
    // lastError set, when a pass size is out of range or the framebuffer cannot be used.
    bool renderToTexture(GLuint outputTexture, double time);
    const std::string& lastError() const { return error; }
    uint64_t frameIndex() const { return frameCounter; }

private:
    struct InputState;
    struct Target;
    IsfRenderer() = default;
    bool build(const std::string& folder, const IsfImageLoader& loader, IsfError* failure);
    std::optional<std::pair<int, int>> passSize(const IsfPass& pass) const;
    bool prepareTarget(Target& target, int width, int height);
    void setUniforms(int passIndex, int width, int height, double time);
    void bindPictures();

    IsfDocument doc;
    Size size;
    GLuint program = 0;
    GLuint framebuffer = 0;
    std::vector<InputState> inputs;
    std::vector<Target> targets;
    std::vector<std::pair<int, int>> passSizes;  // this frame's, kept to allocate nothing per frame
    GLint maxTextureSize = 0;
    bool floatTexturesAvailable = false;
    GLint timeLocation = -1, timeDeltaLocation = -1, frameIndexLocation = -1, renderSizeLocation = -1,
          dateLocation = -1, passIndexLocation = -1;
    double lastTime = 0.0;
    uint64_t frameCounter = 0;
    mutable std::string error;  // also written by the size checks
};

// The complete GLSL texts built for a document (for the tests and the error line numbers):
// the vertex and fragment shaders and the number of generated lines before the file's first
// fragment line.
struct IsfShaderTexts {
    std::string vertex;
    std::string fragment;
    int fragmentPrologueLines = 0;
    int vertexPrologueLines = 0;
};
IsfShaderTexts buildIsfShaderTexts(const IsfDocument& document);

}  // namespace prasket
