// Time per frame of each built-in effect unit at 1280 x 720 and its factory values, against the
// bare pass of the same size in the same run: the input texture drawn once over a framebuffer of
// that size, timed in alternation with the effect's frames. Each frame ends with glFinish, so the
// time is the GPU's (llvmpipe's) work. The counter "x_bare" is the effect's time over the bare
// pass's.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <vector>

#include "effects/BuiltInEffects.h"
#include "effects/FrameQueue.h"
#include "render/EffectUnitsController.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kSlot = 2;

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
        for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot)
            queues.push_back(std::make_shared<FrameQueue>(PluginSize{kWidth, kHeight}));
    }
    ~Fixture() { glDeleteTextures(1, &input); }

    test::EglContext context;
    GLuint input = 0;
    std::unique_ptr<OpenGLFBOKit> target;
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

// One frame drawn into the target and finished; answers its seconds.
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

// Each iteration draws a bare frame and then the effect's frame, so that both are timed under
// the same load of the machine; the iteration's time is the effect's.
template <class Draw>
void runAgainstBare(benchmark::State& state, const Draw& draw)
{
    timeFrame(draw, 0.0);  // the driver compiles programs on their first draw
    timeFrame(drawBare, 0.0);
    double bare = 0.0, effect = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        bare += timeFrame(drawBare, 0.0);
        const double seconds = timeFrame(draw, double(++frames) / 60.0);
        effect += seconds;
        state.SetIterationTime(seconds);
    }
    if (frames == 0 || bare <= 0.0) return;
    state.counters["bare_ms"] = bare / double(frames) * 1e3;
    state.counters["x_bare"] = effect / bare;
}

void BM_BarePass(benchmark::State& state)
{
    runAgainstBare(state, drawBare);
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
    runAgainstBare(state, [&](double time) {
        const float values[3] = {factoryValue(factory.value1, factory.centre1),
                                 factoryValue(factory.value2, factory.centre2), float(time)};
        TextureInfo input{GL_TEXTURE_RECTANGLE, f.input};
        unit->renderEffectInto(&rect, values, &input, kSlot);
    });
    unit->endUsingSlot(kSlot);
}

BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Effect)->DenseRange(1, 29)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace prasket

BENCHMARK_MAIN();
