// Pipes whose records cannot be allocated: the frame passes pictures on without the stage that
// wanted the pipe, shows nothing without a transition pipe, raises no alert and writes no console
// line however many frames fail, and picks up again once memory is there.
//
// The pipe makers allocate their records with the non-throwing operator new, which this file
// replaces for the test program: armed, it refuses blocks of the pipe records' sizes.
#include <gtest/gtest.h>

#include <new>
#include <set>

#include "AlertCapture.h"
#include "RendererFixture.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLPipes.h"
#include "render/UnitStages.h"

namespace {
std::set<std::size_t>* refusedSizes = nullptr;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (refusedSizes && refusedSizes->count(size)) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace prasket::test {
namespace {

constexpr int kSize = 16;

class InvertUnit : public GLSLUnit {
public:
    explicit InvertUnit(const PluginSize& size) : GLSLUnit("colorinvert", &size, {{"tex", 0}}) {}
};

class PipeAllocationFailureTest : public RendererTest {
protected:
    void TearDown() override
    {
        refusedSizes = nullptr;
        RendererTest::TearDown();
    }
};

TEST_F(PipeAllocationFailureTest, StagesWithoutPipesPassOnSilentlyAndRecover)
{
    auto units = std::make_shared<BuiltInUnits>();
    units->registerEffectUnit(1, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
        return std::make_unique<InvertUnit>(a.size);
    });
    UnitSources sources;
    sources.builtInUnits = units;
    OpenGLRenderer& r = makeRenderer(kSize, kSize);
    r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
    r.setStages(std::make_unique<UnitStages>(sources));
    attributes.channelAttributes(0)->channelEffect.effectTag = 1;
    attributes.channelAttributes(0)->channelEffect.mix = 1.0f;
    const RGBA cyan{0, 255, 255, 255};

    std::set<std::size_t> effectPipes{sizeof(OpenGLEffectPipe)};
    std::set<std::size_t> allPipes{sizeof(OpenGLEffectPipe), sizeof(OpenGLInputPipe), sizeof(OpenGLTransitionPipe)};
    const struct {
        const char* what;
        std::set<std::size_t>* refused;
        bool picture;
        RGBA expected;
    } cases[] = {
        {"no effect pipe: the deck's picture without its effect", &effectPipes, true, kRed},
        {"no pipe at all: nothing drawn", &allPipes, false, {}},
        {"memory back: the effect again", nullptr, true, cyan},
    };
    AlertCapture alerts;
    // With the mix read after the frame, and without (then the crossfade draws straight into the view).
    for (const bool mixRead : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(mixRead ? "mix read after the frame" : "crossfade into the view");
            r.setMixPictureNeeded(mixRead);
            r.resetForNewContext();  // every pipe is made again
            for (int frame = 0; frame < 3; ++frame) {
                ::testing::internal::CaptureStderr();
                refusedSizes = c.refused;
                renderFrame(0.0f);
                refusedSizes = nullptr;
                EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
            }
            EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), c.picture ? c.expected : kBlack)) << c.what;
            if (!c.picture) {
                EXPECT_EQ(r.outputFBO(), nullptr) << c.what;
                EXPECT_EQ(r.pipeTransition(), nullptr) << c.what;
            }
        }
    EXPECT_TRUE(alerts.alerts.empty());
}

}  // namespace
}  // namespace prasket::test
