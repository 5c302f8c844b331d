/*
 * Makes test pictures as RGBA bytes, uploads them as textures, draws into off-screen framebuffers
 * and reads the result back for comparison. A typical test uploads a generated picture, binds a
 * RectFramebuffer, draws a quad and checks pixel() with colourNear(). The GL helpers act on the
 * current context, which GLTest creates before each test and drops after it. Fixed-function
 * matrices and glBegin are used, so that context has to offer GL's compatibility features.
 */
#include "support/GLTestUtils.h"

#include <cstdlib>

namespace prasket::test {

RectFramebuffer::RectFramebuffer(int width, int height) : width_(width), height_(height)
{
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture_);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The null pointer only allocates storage: the contents are undefined until a test clears or
    // draws.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture_, 0);
    // An incomplete framebuffer raises no error here; the result is only kept for complete().
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RectFramebuffer::~RectFramebuffer()
{
    // The context that made these names must still be current here, so the object has to go before
    // TearDown().
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
}

void RectFramebuffer::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width_, 0, height_, -1, 1);
    // Both matrices are overwritten rather than pushed, so a test's own transforms go in after
    // bind().
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void RectFramebuffer::unbind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> RectFramebuffer::read() const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    GLint previous = 0;
    // The earlier binding is put back below, so a test can read in the middle of drawing to
    // another framebuffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    return pixels;
}

RGBA RectFramebuffer::pixel(int x, int y) const
{
    const auto pixels = read();
    // Rows are stored without gaps: with width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 =
    // 36. Coordinates are not range-checked, and each call reads the whole picture, so loops do
    // better with read().
    const size_t at = (static_cast<size_t>(y) * width_ + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

GLuint makeTexture(GLenum target, int width, int height, const std::vector<uint8_t>& rgba)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL reads width * height * 4 bytes from the vector, which must hold at least that many.
    glTexImage2D(target, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(target, 0);
    return texture;
}

GLuint makeRectTexture(int width, int height, const std::vector<uint8_t>& rgba)
{
    return makeTexture(GL_TEXTURE_RECTANGLE, width, height, rgba);
}

std::vector<uint8_t> checkerboard(int width, int height, int cell, RGBA a, RGBA b)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With cell 2, texel (3, 1) gives 1 + 0, which is odd, so it takes b. The cell size
            // must not be 0.
            const RGBA& c = ((x / cell + y / cell) % 2 == 0) ? a : b;
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    return pixels;
}

std::vector<uint8_t> coordinateRamp(int width, int height)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Values wrap at 256, so x = 300 stores 44.
            pixels.push_back(static_cast<uint8_t>(x));
            pixels.push_back(static_cast<uint8_t>(y));
            pixels.push_back(static_cast<uint8_t>(x ^ y));
            pixels.push_back(255);
        }
    return pixels;
}

std::vector<uint8_t> solid(int width, int height, RGBA colour)
{
    return checkerboard(width, height, 1, colour, colour);
}

namespace {

GLuint compileStage(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // This failure is non-fatal: the shader is still returned and buildProgram() goes on to
        // link, so a link failure can follow.
        ADD_FAILURE() << "shader does not compile: " << log << "\n" << source;
    }
    return shader;
}

}  // namespace

GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint program = glCreateProgram();
    const GLuint vs = compileStage(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go when the program does, so the caller
    // has just the program to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        ADD_FAILURE() << "program does not link: " << log;
    }
    return program;
}

void drawTexturedQuad(float w, float h, float tw, float th)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(tw, 0);
    glVertex2f(w, 0);
    glTexCoord2f(tw, th);
    glVertex2f(w, h);
    glTexCoord2f(0, th);
    glVertex2f(0, h);
    glEnd();
}

::testing::AssertionResult colourNear(RGBA actual, RGBA expected, int tolerance)
{
    for (int i = 0; i < 4; ++i) {
        // The tolerance is inclusive: with 1, 100 against 101 passes and 100 against 102 fails.
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2]) << ","
                   << int(actual[3]) << ") expected (" << int(expected[0]) << "," << int(expected[1]) << ","
                   << int(expected[2]) << "," << int(expected[3]) << ") within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

void GLTest::SetUp()
{
    context_ = std::make_unique<EglContext>();
    // A fatal failure in SetUp keeps the test body from running; TearDown still runs.
    ASSERT_TRUE(context_->valid()) << context_->error();
}

void GLTest::TearDown()
{
    context_.reset();
}

}  // namespace prasket::test
