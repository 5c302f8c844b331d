// The renderer's pass shortcuts give the same picture as every pass: two renderers, one with the
// shortcuts and one without, render the same frames from the same sources, and after each frame
// the view and both deck pipes must match to the byte. The renderer with the shortcuts is told
// that nothing reads the mix after the frame, so that its transition draws straight into the
// view whenever the mix would go there unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RendererFixture.h"

namespace prasket::test {
namespace {

constexpr int kWidth = 32, kHeight = 24;

// A source whose frames can fail to bind, as a video source's can when its picture left the ring.
class FlakySource : public TextureSource {
public:
    using TextureSource::TextureSource;
    bool bindFrame(uint32_t offset) override { return !failBind && TextureSource::bindFrame(offset); }
    bool failBind = false;
};

class PassShortcutsTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        makeRenderer(kWidth, kHeight);
        fullView = std::make_shared<ViewContext>(context(), kWidth, kHeight);
        full = std::make_unique<OpenGLRenderer>();
        full->setOpenGLContext(fullView);
        full->setBounds({0.0, 0.0, double(kWidth), double(kHeight)});
        full->setOutputSize({double(kWidth), double(kHeight)});
        full->setPassShortcutsEnabled(false);
        renderer->setMixPictureNeeded(false);
        // Deck pictures the size of the pipe, with a different pixel everywhere.
        picture[0] = std::make_shared<FlakySource>(kWidth, kHeight, coordinateRamp(kWidth, kHeight),
                                                   checkerboard(kWidth, kHeight, 3, kRed, kBlue));
        picture[1] = std::make_shared<FlakySource>(kWidth, kHeight, checkerboard(kWidth, kHeight, 4, kGreen, kRed));
        for (uint32_t deck = 0; deck < 2; ++deck)
            setSource(deck, picture[deck]);
    }
    void TearDown() override
    {
        full.reset();
        fullView.reset();
        RendererTest::TearDown();
    }
    void setSource(uint32_t deck, const std::shared_ptr<RenderSource>& source)
    {
        renderer->setMediaSource(source, deck);
        full->setMediaSource(source, deck);
    }
    template <class Setting>
    void setBoth(Setting setting)
    {
        setting(*renderer);
        setting(*full);
    }
    // One frame through both renderers; the pictures must match.
    void expectSameFrame(const std::string& name, float mix = 0.5f, uint8_t preparedFrames = 1, bool intoView = false)
    {
        renderFrame(mix, preparedFrames);
        EXPECT_EQ(renderer->outputFBO() == nullptr, intoView) << name << ": drawn straight into the view";
        full->renderAtTime(1.0, &attributes, nullptr, nullptr, &inputs, nullptr, &borderFill, nullptr);
        EXPECT_EQ(view->view->read(), fullView->view->read()) << name << ": the view";
        for (uint32_t deck = 0; deck < 2; ++deck) {
            ASSERT_TRUE(renderer->pipeInput(deck) && full->pipeInput(deck)) << name;
            EXPECT_EQ(readKit(*renderer->pipeInput(deck)->fbo), readKit(*full->pipeInput(deck)->fbo))
                << name << ": deck " << deck;
        }
    }

    std::shared_ptr<ViewContext> fullView;
    std::unique_ptr<OpenGLRenderer> full;
    std::shared_ptr<FlakySource> picture[2];
};

// Each step changes what the decks show; anything left from an earlier frame where a clear was
// left out would show in the next comparison.
TEST_F(PassShortcutsTest, FramesMatchEveryPassThroughChangingDecks)
{
    RenderChannelAttributes* deckA = attributes.channelAttributes(0);
    auto letterbox = std::make_shared<TextureSource>(kWidth, kHeight / 2, solid(kWidth, kHeight / 2, kGreen));
    auto translucent = TextureSource::solid(kWidth, kHeight, {200, 100, 0, 128});
    translucent->alpha = true;
    const struct {
        const char* name;
        std::function<void()> change;
        uint8_t preparedFrames;
        bool intoView = false;  // the transition may draw straight into the view
    } steps[] = {
        {"pictures filling the pipes", [] {}, 1, true},
        {"half brightness", [&] { deckA->brightness = 0.5f; }, 1, true},
        {"no brightness", [&] { deckA->brightness = 0.0f; }, 1, true},
        {"full brightness again", [&] { deckA->brightness = 1.0f; }, 1, true},
        {"a picture with alpha", [&] { setSource(0, translucent); }, 1, true},
        {"back to the opaque picture", [&] { setSource(0, picture[0]); }, 1, true},
        {"mirrored", [&] { setBoth([](OpenGLRenderer& r) { r.setOutputIsFlippedHorizontal(true, false); }); }, 1},
        {"with the outline",
         [&] {
             setBoth([](OpenGLRenderer& r) {
                 r.setOutputIsFlippedHorizontal(false, false);
                 r.setFrameOutput(true);
             });
         },
         1},
        {"the mix read after the frame",
         [&] {
             setBoth([](OpenGLRenderer& r) { r.setFrameOutput(false); });
             renderer->setMixPictureNeeded(true);
         },
         1},
        {"nothing reads it again", [&] { renderer->setMixPictureNeeded(false); }, 1, true},
        {"a letterboxed picture",
         [&] {
             setSource(1, letterbox);
             setBoth([](OpenGLRenderer& r) { r.setScalingMethod(kScalingFit); });
         },
         1, true},
        {"filled again", [&] { setSource(1, picture[1]); }, 1, true},
        {"a deck not ready", [&] { picture[0]->ready = false; }, 1, true},
        {"ready again", [&] { picture[0]->ready = true; }, 1, true},
        {"no new picture", [] {}, 0, true},
        {"a picture that fails to bind", [&] { picture[0]->failBind = true; }, 1, true},
        {"binding again", [&] { picture[0]->failBind = false; }, 1, true},
        {"frame blending",
         [&] {
             deckA->frameBlending = 1;
             picture[0]->blendingMix = 0.3;
         },
         2, true},
        {"a cropped picture",
         [&] {
             setBoth([](OpenGLRenderer& r) { r.setScalingMethod(kScalingFill); });
             setSource(1, letterbox);
         },
         1, true},
        {"both decks and the mix in the view",
         [&] { setBoth([](OpenGLRenderer& r) { r.setOutputArrangement(kOutputArrangementDecksAndMix); }); }, 1},
        {"deck B alone", [&] { setBoth([](OpenGLRenderer& r) { r.setOutputArrangement(kOutputArrangementDeckB); }); },
         1},
    };
    for (const auto& step : steps) {
        step.change();
        expectSameFrame(step.name, 0.5f, step.preparedFrames, step.intoView);
    }
}

// A window's view has a depth buffer, which only the full path's output stage clears; the depth
// test is on. What an earlier frame or a new surface left in it (here the nearest depth) must not
// hide the mix drawn straight into the view.
TEST_F(PassShortcutsTest, TheMixGoesIntoAViewWhoseDepthBufferWasLeftFull)
{
    GLuint depth[2] = {};
    glGenRenderbuffers(2, depth);
    ViewContext* views[2] = {view.get(), fullView.get()};
    for (int v = 0; v < 2; ++v) {
        views[v]->makeCurrent();
        glBindRenderbuffer(GL_RENDERBUFFER, depth[v]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth[v]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glDepthMask(GL_TRUE);
        glClearDepth(0.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    expectSameFrame("a new picture", 0.5f, 1, true);
    expectSameFrame("no new picture, all deck B", 1.0f, 0, true);
    glDeleteRenderbuffers(2, depth);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace prasket::test
