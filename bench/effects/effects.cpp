// Time per frame of each built-in effect unit at 1280 x 720 and its factory values, against the
// bare pass of the same size in the same run: the input texture drawn once over a framebuffer of
// that size, timed in alternation with the effect's frames. Each frame ends with glFinish, so the
// time is the GPU's (llvmpipe's) work. The counter "x_bare" is the effect's time over the bare
// pass's; "passes" the full-size passes one frame draws (fragments shaded over the pass's pixels)
// and "x_bare_per_pass" the ratio per pass, which is what multi-pass effects are judged by.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "BarePassTiming.h"
#include "effects/BuiltInEffects.h"
#include "effects/FrameQueue.h"
#include "render/EffectUnitsController.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr int kWidth = bench::kPassWidth, kHeight = bench::kPassHeight;
constexpr uint32_t kSlot = 2;

struct Fixture : bench::BarePassFixture {
    Fixture()
    {
        for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot)
            queues.push_back(std::make_shared<FrameQueue>(PluginSize{kWidth, kHeight}));
    }

    std::vector<std::shared_ptr<FrameQueue>> queues;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// The factory values of each effect: the value byte and whether the value has a centre (then
// byte / 256, else byte / 255), for values 1 and 2.
struct Factory {
    int value1;
    bool centre1;
    int value2;
    bool centre2;
};
const Factory kFactory[30] = {
    {0, false, 0, false},   {0, false, 0, false},   {127, false, 0, false},  {127, false, 119, false},
    {255, false, 0, false}, {63, false, 0, false},  {127, false, 0, false},  {127, false, 0, false},
    {127, false, 0, false}, {87, false, 0, false},  {0, false, 0, false},    {255, false, 129, true},
    {63, false, 0, false},  {64, false, 0, false},  {20, false, 127, false}, {0, false, 0, false},
    {127, false, 0, false}, {0, false, 0, false},   {127, false, 0, false},  {129, true, 129, true},
    {127, false, 0, false}, {129, true, 0, false},  {0, false, 0, false},    {191, false, 129, true},
    {32, false, 0, false},  {127, false, 0, false}, {0, false, 0, false},    {0, false, 0, false},
    {129, true, 129, true}, {0, true, 0, true},
};

float factoryValue(int byte, bool centre)
{
    return float(byte) / (centre ? 256.0f : 255.0f);
}

template <class Draw>
void runAgainstBare(benchmark::State& state, const Draw& draw)
{
    bench::runAgainstBare(state, *fixture().target, fixture().input, draw);
}

void BM_BarePass(benchmark::State& state)
{
    runAgainstBare(state, [](double) { bench::drawBarePass(fixture().input); });
}

void BM_Effect(benchmark::State& state)
{
    Fixture& f = fixture();
    const uint32_t tag = uint32_t(state.range(0));
    const BuiltInEffect& effect = builtInEffects()[tag - 1];
    state.SetLabel(effect.pluginClass->name());
    const BuiltInUnitArguments arguments{{kWidth, kHeight}, nullptr, nullptr, &f.queues};
    std::unique_ptr<Effect> unit = effect.maker(arguments);
    unit->beginUsingSlot(kSlot);
    const Factory factory = kFactory[tag];
    const PluginRect rect{0, 0, kWidth, kHeight};
    const auto draw = [&](double time) {
        const float values[3] = {factoryValue(factory.value1, factory.centre1),
                                 factoryValue(factory.value2, factory.centre2), float(time)};
        TextureInfo input{GL_TEXTURE_RECTANGLE, f.input};
        unit->renderEffectInto(&rect, values, &input, kSlot);
    };
    runAgainstBare(state, draw);
    // The passes one frame draws, in frames of the pass size: the fragments it shades (every
    // framebuffer, no depth test) over the pixels of one pass.
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    bench::timeFrame(*f.target, draw, 1.0);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    glDeleteQueries(1, &query);
    const double passes = double(fragments) / (double(kWidth) * double(kHeight));
    state.counters["passes"] = passes;
    if (state.counters.count("x_bare") != 0 && passes >= 1.0)
        state.counters["x_bare_per_pass"] = double(state.counters["x_bare"]) / passes;
    unit->endUsingSlot(kSlot);
}

BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Effect)->DenseRange(1, 29)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace prasket

BENCHMARK_MAIN();
