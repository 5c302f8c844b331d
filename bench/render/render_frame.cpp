// Frames per second of the renderer's pipeline (two decks showing a new 1920 x 1080 decoded
// picture every frame, uploaded as planar 4:2:0 YUV as a video deck does and converted by the
// deck's input pass (with the pass shortcuts, mode 1) or by a full-size pass first (without, mode
// 0), no effects, the default crossfade at mix 0.5, the output stage into a view of the output
// size; mode 2 the renderer's own crossfade drawn into the view in one pass from the planes)
// against a baseline that uploads the same bytes and draws the same number of full-frame
// textured passes (a conversion per deck, two deck inputs, two crossfade layers, one output)
// and nothing else. Each frame ends with glFinish, so the time is the GPU's (llvmpipe's) work,
// not just the submission.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "BenchTexture.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/OverlayAttributes.h"
#include "render/PixelBuffer.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"
#include "render/UnitStages.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr int kSourceWidth = 1920;
constexpr int kSourceHeight = 1080;
constexpr int kPassesPerFrame = 7;
constexpr int kPictures = 2;  // decoded pictures per deck, shown in turn

// A planar 4:2:0 picture, as H.264 decodes to, with a pattern that differs from picture to picture.
std::shared_ptr<PixelBuffer> decodedPicture(int seed)
{
    auto picture = PixelBuffer::create(PixelFormat::YUV420P, kSourceWidth, kSourceHeight);
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? kSourceWidth / 2 : kSourceWidth, height = plane ? kSourceHeight / 2 : kSourceHeight;
        for (int row = 0; row < height; ++row) {
            uint8_t* bytes = picture->data(plane) + size_t(row) * picture->rowBytes(plane);
            for (int x = 0; x < width; ++x)
                bytes[x] = uint8_t(16 + (x + row * 3 + seed * 40 + plane * 70) % 220);
        }
    }
    return picture;
}

// A framebuffer with a rectangle colour texture.
struct Target {
    Target(int width, int height) : width(width), height(height)
    {
        texture = bench::makeRampTexture(width, height, 0, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~Target()
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    void bind() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    int width, height;
    GLuint texture = 0, framebuffer = 0;
};

// A deck as a video source feeds it: each bind uploads the next decoded picture into the
// source's texture kit, which converts it.
class DecodedSource : public RenderSource {
public:
    explicit DecodedSource(int seed)
    {
        for (int i = 0; i < kPictures; ++i)
            pictures_.push_back(decodedPicture(seed + i));
    }
    Size size() override { return {double(kSourceWidth), double(kSourceHeight)}; }
    bool bindFrame(uint32_t offset) override
    {
        if (offset != 0) return false;
        if (!kit_) kit_ = std::make_unique<OpenGLTextureRangeKit>(*pictures_[0]);
        kit_->update(*pictures_[next_++ % pictures_.size()]);
        kit_->bind();
        return true;
    }
    void unbindFrame(uint32_t) override { kit_->unbind(); }
    // With the pass shortcuts the input pass reads the planes and converts as it scales.
    bool bindFramePlanes(uint32_t offset, PicturePlanes& planes) override
    {
        if (offset != 0) return false;
        if (!kit_) kit_ = std::make_unique<OpenGLTextureRangeKit>(*pictures_[0]);
        kit_->update(*pictures_[next_++ % pictures_.size()]);
        return kit_->bindPlanes(planes);
    }
    void unbindFramePlanes(uint32_t) override { kit_->unbindPlanes(); }

private:
    std::vector<std::shared_ptr<PixelBuffer>> pictures_;
    std::unique_ptr<OpenGLTextureRangeKit> kit_;
    size_t next_ = 0;
};

class ViewContext : public RenderContext {
public:
    ViewContext(test::EglContext& context, int width, int height) : context_(context), view(width, height) {}
    bool makeCurrent() override
    {
        const bool current = context_.makeCurrent();
        view.bind();
        return current;
    }
    void doneCurrent() override {}
    test::EglContext& context_;
    Target view;
};

void drawQuad(float w, float h, float tw, float th)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, th);
    glVertex2f(0, h);
    glTexCoord2f(tw, th);
    glVertex2f(w, h);
    glTexCoord2f(tw, 0);
    glVertex2f(w, 0);
    glEnd();
}

struct Fixture {
    Fixture()
    {
        context.makeCurrent();
        InitOpenGLInfo();
    }
    test::EglContext context;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

void BM_Pipeline(benchmark::State& state)
{
    Fixture& f = fixture();
    const int width = int(state.range(0)), height = int(state.range(1));
    auto view = std::make_shared<ViewContext>(f.context, width, height);
    {
        OpenGLRenderer renderer;
        renderer.setOpenGLContext(view);
        // Mode 2: without transition units the renderer's own crossfade goes straight into the
        // view, in one pass from the decks' planes.
        renderer.setStages(state.range(2) == 2 ? nullptr : std::make_unique<UnitStages>(UnitSources{}));
        renderer.setBounds({0, 0, double(width), double(height)});
        renderer.setOutputSize({double(width), double(height)});
        renderer.setPassShortcutsEnabled(state.range(2) != 0);
        // No preview shown: nothing reads the mix after the frame.
        renderer.setMixPictureNeeded(false);
        renderer.setMediaSource(std::make_shared<DecodedSource>(0), 0);
        renderer.setMediaSource(std::make_shared<DecodedSource>(3), 1);
        RenderAttributes attributes(2);
        attributes.transitionAttributes()->mix = 0.5f;
        for (uint32_t deck = 0; deck < 2; ++deck)
            attributes.channelAttributes(deck)->preparedFrames = 1;
        SupportedInputs inputs(2);
        BorderFillAttributes borderFill;
        // Shaders compile and framebuffers are made in the first frame.
        renderer.renderAtTime(1.0, &attributes, nullptr, nullptr, &inputs, nullptr, &borderFill, nullptr);
        glFinish();
        for (auto _ : state) {
            renderer.renderAtTime(1.0, &attributes, nullptr, nullptr, &inputs, nullptr, &borderFill, nullptr);
            glFinish();
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same work without the pipeline: each deck's three planes uploaded as they lie in memory
// and drawn (the luma) into a picture-size framebuffer, each of those into its own framebuffer,
// the two into the mix, the mix into the view.
void BM_Baseline(benchmark::State& state)
{
    fixture();
    const int width = int(state.range(0)), height = int(state.range(1));
    Target pictureA(kSourceWidth, kSourceHeight), pictureB(kSourceWidth, kSourceHeight);
    Target deckA(width, height), deckB(width, height), mix(width, height), view(width, height);
    GLuint upload[2][3] = {};
    for (auto& planes : upload) {
        glGenTextures(3, planes);
        for (int plane = 0; plane < 3; ++plane) {
            glBindTexture(GL_TEXTURE_RECTANGLE, planes[plane]);
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_LUMINANCE8, plane ? kSourceWidth / 2 : kSourceWidth,
                         plane ? kSourceHeight / 2 : kSourceHeight, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<std::shared_ptr<PixelBuffer>> pictures[2];
    for (int i = 0; i < kPictures; ++i) {
        pictures[0].push_back(decodedPicture(i));
        pictures[1].push_back(decodedPicture(3 + i));
    }
    const float w = float(width), h = float(height);
    glEnable(GL_TEXTURE_RECTANGLE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_DEPTH_TEST);
    size_t next = 0;
    for (auto _ : state) {
        const Target* converted[2] = {&pictureA, &pictureB};
        for (int deck = 0; deck < 2; ++deck) {
            const PixelBuffer& picture = *pictures[deck][next % kPictures];
            for (int plane = 2; plane >= 0; --plane) {
                glBindTexture(GL_TEXTURE_RECTANGLE, upload[deck][plane]);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(picture.rowBytes(plane)));
                glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, plane ? kSourceWidth / 2 : kSourceWidth,
                                plane ? kSourceHeight / 2 : kSourceHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                picture.data(plane));
            }
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            converted[deck]->bind();
            drawQuad(kSourceWidth, kSourceHeight, kSourceWidth, kSourceHeight);
        }
        ++next;
        deckA.bind();
        glBindTexture(GL_TEXTURE_RECTANGLE, pictureA.texture);
        drawQuad(w, h, kSourceWidth, kSourceHeight);
        deckB.bind();
        glBindTexture(GL_TEXTURE_RECTANGLE, pictureB.texture);
        drawQuad(w, h, kSourceWidth, kSourceHeight);
        mix.bind();
        glBindTexture(GL_TEXTURE_RECTANGLE, deckA.texture);
        drawQuad(w, h, w, h);
        glBindTexture(GL_TEXTURE_RECTANGLE, deckB.texture);
        drawQuad(w, h, w, h);
        view.bind();
        glBindTexture(GL_TEXTURE_RECTANGLE, mix.texture);
        drawQuad(w, h, w, h);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (auto& planes : upload)
        glDeleteTextures(3, planes);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["passes"] = kPassesPerFrame;
}

// Third argument: the pass shortcuts (1) or every pass (0).
BENCHMARK(BM_Pipeline)
    ->Args({1280, 720, 2})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 2})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_Baseline)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace prasket

BENCHMARK_MAIN();
