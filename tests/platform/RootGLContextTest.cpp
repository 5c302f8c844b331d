// The root context under a real X server: one holder at a time, the render thread drawing
// into the output window, the main thread on its offscreen surface.
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QWindow>

#include <future>
#include <thread>

#include "support/WidgetTestApp.h"
#include "platform/GLRendererInfo.h"
#include "platform/RootGLContext.h"

namespace prasket::platform {
namespace {

// Runs `work` on a thread of its own (the render thread) and answers its result.
template <typename Work>
auto onRenderThread(Work work)
{
    return std::async(std::launch::async, work).get();
}

class RootGLContextTest : public testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        context_ = std::make_unique<RootGLContext>();
        ASSERT_TRUE(context_->isValid());
        output_ = std::make_unique<QWindow>();  // needs the application: not a plain member
        output_->setSurfaceType(QSurface::OpenGLSurface);
        output_->setFormat(RootGLContext::defaultFormat());
        output_->resize(64, 48);
        output_->create();
        context_->setOutputSurface(output_.get());
    }
    void TearDown() override
    {
        if (context_) context_->doneCurrent();
    }

    std::unique_ptr<QWindow> output_;
    std::unique_ptr<RootGLContext> context_;
};

TEST_F(RootGLContextTest, IsACompatibilityContextSharingTheGlobalGroup)
{
    const QSurfaceFormat format = context_->context()->format();
    EXPECT_NE(format.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_GE(format.depthBufferSize(), 16);
    EXPECT_GE(format.alphaBufferSize(), 8);
    EXPECT_EQ(context_->context()->shareGroup(), QOpenGLContext::globalShareContext()->shareGroup());

    ASSERT_TRUE(context_->makeCurrent());
    EXPECT_EQ(QOpenGLContext::currentContext(), context_->context());
    const GLRendererInfo renderer = currentGLRendererInfo();
    EXPECT_FALSE(renderer.renderer.empty());
    EXPECT_FALSE(renderer.version.empty());
    EXPECT_GE(videoCardCacheSize(queryRendererMemory()).cacheMBSize, VideoMemorySize::kMinimumCacheMB);
}

TEST_F(RootGLContextTest, RefusesASecondHolderUntilTheFirstReleases)
{
    // The main thread holds it (as while it holds the display lock): the render thread is refused.
    ASSERT_TRUE(context_->makeCurrent());
    EXPECT_EQ(context_->holder(), std::this_thread::get_id());
    EXPECT_FALSE(onRenderThread([&] { return context_->makeCurrent(); }));
    EXPECT_EQ(context_->holder(), std::this_thread::get_id());
    context_->doneCurrent();
    EXPECT_EQ(context_->holder(), std::thread::id());

    // The render thread takes it with the output window, draws, shows; the main thread is refused.
    std::promise<void> taken, mainTried;
    auto renderThread = std::async(std::launch::async, [&] {
        if (!context_->makeCurrent()) return false;
        const bool onOutput = QOpenGLContext::currentContext() == context_->context() &&
                              context_->context()->surface() == static_cast<QSurface*>(output_.get());
        context_->swapBuffers();
        taken.set_value();
        mainTried.get_future().wait();
        context_->doneCurrent();
        return onOutput;
    });
    taken.get_future().wait();
    EXPECT_FALSE(context_->makeCurrent());
    context_->doneCurrent();  // not the holder: changes nothing
    EXPECT_NE(context_->holder(), std::this_thread::get_id());
    mainTried.set_value();
    EXPECT_TRUE(renderThread.get());

    EXPECT_TRUE(context_->makeCurrent());
}

TEST_F(RootGLContextTest, RenderThreadNeedsAnOutputSurface)
{
    context_->setOutputSurface(nullptr);
    EXPECT_FALSE(onRenderThread([&] { return context_->makeCurrent(); }));
    EXPECT_EQ(context_->holder(), std::thread::id());
}

TEST(VideoMemorySize, LargestRendererMemoryNeverBelow40)
{
    struct Case {
        std::vector<RendererMemory> renderers;
        int cacheMBSize;
        std::string fieldText;
    };
    const Case cases[] = {
        {{}, 40, "N/A"},                           // no renderer could be read
        {{{32, 16}}, 40, "N/A"},                   // less than 40 MB
        {{{256, 0}, {1024, 0}}, 1024, "1024 MB"},  // the largest of two renderers
        {{{1024, 0}, {256, 0}}, 1024, "1024 MB"},
        {{{128, 512}}, 512, "128 MB"},  // texture memory raises the cache, not the field
        {{{16, 512}}, 512, "N/A"},
    };
    for (const Case& c : cases) {
        const VideoMemorySize size = videoCardCacheSize(c.renderers);
        EXPECT_EQ(size.cacheMBSize, c.cacheMBSize) << c.fieldText;
        EXPECT_EQ(size.fieldText, c.fieldText) << c.cacheMBSize;
    }
}

}  // namespace
}  // namespace prasket::platform
