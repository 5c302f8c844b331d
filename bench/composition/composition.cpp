// Time per frame of a one-pass ISF filter at 1280 x 720 against the bare pass of the same size in
// the same run: the input texture drawn once over a framebuffer of that size, timed in
// alternation with the filter's frames. Each frame ends with glFinish, so the time is the GPU's
// (llvmpipe's) work. The counter "x_bare" is the filter's time over the bare pass's.
//
// BM_IsfFilter runs the composition runtime straight into the target's texture, as the goal
// measures it; BM_CompositionEffect is the filter as an effect slot plays it (the composition
// renders into its texture cache, and that frame is drawn over the target).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "composition/CompositionPlugins.h"
#include "composition/IsfRenderer.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A typical filter: a colour adjustment of the input picture.
const char* const kFilter = R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "inputImage", "TYPE": "image"},
    {"NAME": "amount", "TYPE": "float", "DEFAULT": 0.5, "MIN": 0.0, "MAX": 1.0}]}*/
void main() {
    vec4 c = IMG_THIS_PIXEL(inputImage);
    gl_FragColor = vec4(mix(c.rgb, 1.0 - c.rgb, amount), c.a);
}
)";

struct Fixture {
    Fixture()
    {
        context.makeCurrent();
        InitOpenGLInfo();
        glEnable(GL_TEXTURE_RECTANGLE);
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const size_t x = (i / 4) % kWidth, y = (i / 4) / kWidth;
            pixels[i] = uint8_t(x * 255 / kWidth);
            pixels[i + 1] = uint8_t(y * 255 / kHeight);
            pixels[i + 2] = uint8_t((x / 32 + y / 32) % 2 ? 220 : 30);
            pixels[i + 3] = 255;
        }
        glGenTextures(1, &input);
        glBindTexture(GL_TEXTURE_RECTANGLE, input);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        target = OpenGLFBOKit::initFBOWithSize({kWidth, kHeight}, false, false);
        filterPath = std::filesystem::temp_directory_path() / "prasket-bench-filter.fs";
        std::ofstream(filterPath) << kFilter;
    }
    ~Fixture()
    {
        glDeleteTextures(1, &input);
        std::filesystem::remove(filterPath);
    }

    test::EglContext context;
    GLuint input = 0;
    std::unique_ptr<OpenGLFBOKit> target;
    std::filesystem::path filterPath;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// The bare pass: the input drawn once over the target.
void drawBare(double)
{
    const TextureInfo input{GL_TEXTURE_RECTANGLE, fixture().input};
    BindTextureInfo(&input);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, kHeight);
    glVertex2f(0, kHeight);
    glTexCoord2f(kWidth, kHeight);
    glVertex2f(kWidth, kHeight);
    glTexCoord2f(kWidth, 0);
    glVertex2f(kWidth, 0);
    glEnd();
    UnbindTextureInfo(&input);
}

template <class Draw>
double timeFrame(const Draw& draw, double time)
{
    const auto start = std::chrono::steady_clock::now();
    fixture().target->beginUpdate(kProjectionOrthographic, 0);
    draw(time);
    fixture().target->endUpdate();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration draws a bare frame and then the filter's frame, so that both are timed under
// the same load of the machine; the iteration's time is the filter's.
template <class Draw>
void runAgainstBare(benchmark::State& state, const Draw& draw)
{
    timeFrame(draw, 0.0);  // the driver compiles programs on their first draw
    timeFrame(drawBare, 0.0);
    double bare = 0.0, filter = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        bare += timeFrame(drawBare, 0.0);
        const double seconds = timeFrame(draw, double(++frames) / 60.0);
        filter += seconds;
        state.SetIterationTime(seconds);
    }
    if (frames == 0 || bare <= 0.0) return;
    state.counters["bare_ms"] = bare / double(frames) * 1e3;
    state.counters["x_bare"] = filter / bare;
}

void BM_IsfFilter(benchmark::State& state)
{
    Fixture& f = fixture();
    IsfReadResult read = parseIsf(kFilter);
    IsfError error;
    auto renderer =
        read.document ? IsfRenderer::create(std::move(*read.document), Size{kWidth, kHeight}, &error) : nullptr;
    if (!renderer) {
        state.SkipWithError(error.text().c_str());
        return;
    }
    renderer->setInputImage("inputImage", IsfImage{f.input, Size{kWidth, kHeight}, false});
    runAgainstBare(state, [&](double time) { renderer->renderToTexture(f.target->textureName(), time); });
}

// Render data of the effect slot: the input picture as texture 0.
class SlotRenderData : public PluginRenderData {
public:
    uint32_t slot() const override { return 2; }
    PluginRect rect() const override { return {0, 0, kWidth, kHeight}; }
    int32_t textureID(uint32_t index) const override { return index == 0 ? int32_t(fixture().input) : 0; }
    int32_t textureTarget(uint32_t index) const override { return index == 0 ? GL_TEXTURE_RECTANGLE : 0; }
    double renderTime() const override { return time; }
    double time = 0.0;
};

void BM_CompositionEffect(benchmark::State& state)
{
    Fixture& f = fixture();
    auto data = std::make_shared<QCPluginData>(f.filterPath.string(), kCompositionTypeEffect);
    InternalPluginInitData initData(nullptr, nullptr, {0, 0, kWidth, kHeight}, 31);
    auto plugin = makeCompositionPlugin(&initData, data);
    plugin->beginUsingSlot(2);
    SlotRenderData renderData;
    runAgainstBare(state, [&](double time) {
        renderData.time = time;
        plugin->asEffectPlugin()->renderEffect(&renderData);
    });
    plugin->endUsingSlot(2);
}

BENCHMARK(BM_IsfFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_CompositionEffect)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
}  // namespace prasket

BENCHMARK_MAIN();
