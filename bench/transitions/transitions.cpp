// Time per frame of each built-in transition at mix 0.5 (value 0.5) at 1280 x 720 (and of the
// three that draw nothing there at 0.25), drawn the way the renderer's transition stage draws it
// (into the transition framebuffer through the transition unit controller), against the baseline that the renderer
// draws without transition units: deck A at half weight, deck B added at half weight. Each frame ends with glFinish, so
// the time is llvmpipe's work. The counter "vs_baseline" is the frame time over the baseline's
// frame time of the same run.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchTexture.h"
#include "effects/BuiltInTransitions.h"
#include "effects/TexturedQuad.h"
#include "render/BuiltInUnits.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"
#include "render/TransitionUnitController.h"
#include "render/TransitionUtils.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Fixture {
    Fixture()
    {
        context.makeCurrent();
        InitOpenGLInfo();
        glEnable(GL_TEXTURE_RECTANGLE);
        deckA = bench::makeRampTexture(kWidth, kHeight, 255, 0);
        deckB = bench::makeRampTexture(kWidth, kHeight, 0, 255);
        target = OpenGLFBOKit::initFBOWithSize({double(kWidth), double(kHeight)}, false, false);
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        controller.setBuiltInUnits(std::move(units));
        const PluginSize size{float(kWidth), float(kHeight)};
        controller.getTransitionUnitsWithSize(&size, nullptr, nullptr);
    }
    ~Fixture()
    {
        controller.deleteTransitionUnits();
        target.reset();
        glDeleteTextures(1, &deckA);
        glDeleteTextures(1, &deckB);
    }
    test::EglContext context;
    GLuint deckA = 0, deckB = 0;
    std::unique_ptr<OpenGLFBOKit> target;
    TransitionUnitController controller;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

double baselineSeconds = 0.0;  // per frame, set by the baseline, which runs first

void drawPixelQuad()
{
    const Rect whole{0.0, 0.0, double(kWidth), double(kHeight)};
    drawTexturedQuad(whole, whole);
}

void BM_BaselineCrossfade(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f.target->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
        glBindTexture(GL_TEXTURE_RECTANGLE, f.deckA);
        drawPixelQuad();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnable(GL_BLEND);
        glBlendColor(1.0f, 1.0f, 1.0f, 0.5f);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
        glBindTexture(GL_TEXTURE_RECTANGLE, f.deckB);
        drawPixelQuad();
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_BLEND);
        glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        glDepthMask(GL_TRUE);
        f.target->endUpdate();
        glFinish();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    baselineSeconds = elapsed.count() / double(state.iterations());
    state.counters["vs_baseline"] = 1.0;
}

void BM_Transition(benchmark::State& state, int32_t tag, float mix)
{
    Fixture& f = fixture();
    RenderAttributes attributes(2);
    RenderTransitionAttributes* record = attributes.transitionAttributes();
    record->mix = mix;
    record->value1 = 0.5f;
    record->cutIndex = 1;
    record->stayIndex = 1;
    SupportedInputs inputs(2);
    InternalRenderData data(&attributes, &inputs);
    data._isEffectSlot = false;
    data._rect = {0.0f, 0.0f, float(kWidth), float(kHeight)};
    data._numParameters = 1;
    data._parameters[0] = 0.5;
    data._numTextures = 2;
    data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, f.deckA};
    data._texuteInfo[1] = {GL_TEXTURE_RECTANGLE, f.deckB};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        record->renderTime += 1.0 / 60.0;
        f.target->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        f.controller.renderTransition(tag, &data);
        glDepthMask(GL_TRUE);
        f.target->endUpdate();
        glFinish();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (baselineSeconds > 0.0)
        state.counters["vs_baseline"] = elapsed.count() / double(state.iterations()) / baselineSeconds;
}

}  // namespace
}  // namespace prasket

int main(int argc, char** argv)
{
    using namespace prasket;
    benchmark::RegisterBenchmark("BaselineCrossfade", BM_BaselineCrossfade)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    const auto add = [](int32_t tag, float mix, const std::string& suffix) {
        const std::string title = TransitionUtils::sharedTransitionUtils().getTitleForTag(uint32_t(tag)).value_or("");
        benchmark::RegisterBenchmark(("Transition/" + std::to_string(tag) + " " + title + suffix).c_str(),
                                     [tag, mix](benchmark::State& state) { BM_Transition(state, tag, mix); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    for (int32_t tag = 1; tag <= 30; ++tag)
        add(tag, 0.5f, "");
    // At the middle the flips are edge-on and Fade To Black is at black, so they draw nothing
    // there; a quarter of the way they draw their picture.
    for (const int32_t tag : {12, 13, 17})
        add(tag, 0.25f, " at 0.25");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
