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

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "BarePassTiming.h"
#include "composition/CompositionPlugins.h"
#include "composition/IsfRenderer.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr int kWidth = bench::kPassWidth, kHeight = bench::kPassHeight;

// A typical filter: a colour adjustment of the input picture.
const char* const kFilter = R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "inputImage", "TYPE": "image"},
    {"NAME": "amount", "TYPE": "float", "DEFAULT": 0.5, "MIN": 0.0, "MAX": 1.0}]}*/
void main() {
    vec4 c = IMG_THIS_PIXEL(inputImage);
    gl_FragColor = vec4(mix(c.rgb, 1.0 - c.rgb, amount), c.a);
}
)";

struct Fixture : bench::BarePassFixture {
    Fixture()
    {
        filterPath = std::filesystem::temp_directory_path() / "prasket-bench-filter.fs";
        std::ofstream(filterPath) << kFilter;
    }
    ~Fixture() { std::filesystem::remove(filterPath); }

    std::filesystem::path filterPath;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

template <class Draw>
void runAgainstBare(benchmark::State& state, const Draw& draw)
{
    bench::runAgainstBare(state, *fixture().target, fixture().input, draw);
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
