// A preview view's GL window on the renderer's preview path, under a real X server: the
// renderer draws a frame on a render thread with the root context, then the deck's preview
// through the view's own context; the picture is read back from the window on the screen.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "GLCurrentWatch.h"
#include "platform/DisplayLock.h"
#include "platform/NativeSurfaceWatch.h"
#include "platform/RootGLContext.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"
#include "support/WidgetTestApp.h"
#include "ui/PreviewGLSurface.h"
#include "ui/PreviewView.h"

using namespace prasket;

namespace {

// An 8 x 8 picture, red in its bottom half and green in its top half, made in the context
// current when it is first bound.
class HalvesSource : public RenderSource {
public:
    ~HalvesSource() override
    {
        if (_texture) glDeleteTextures(1, &_texture);
    }
    Size size() override { return {8.0, 8.0}; }
    bool bindFrame(uint32_t offset) override
    {
        if (offset != 0) return false;
        if (_texture == 0) {
            std::vector<uint8_t> rgba(8 * 8 * 4);
            for (int i = 0; i < 64; ++i) {
                const bool top = i / 8 >= 4;  // rows go bottom first
                rgba[size_t(i) * 4 + 0] = top ? 0 : 255;
                rgba[size_t(i) * 4 + 1] = top ? 255 : 0;
                rgba[size_t(i) * 4 + 3] = 255;
            }
            glGenTextures(1, &_texture);
            glBindTexture(GL_TEXTURE_RECTANGLE, _texture);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
        glBindTexture(GL_TEXTURE_RECTANGLE, _texture);
        return true;
    }
    void unbindFrame(uint32_t) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }

private:
    GLuint _texture = 0;
};

// A plain picture whose colour the test changes between frames.
class ColourSource : public RenderSource {
public:
    ~ColourSource() override
    {
        if (_texture) glDeleteTextures(1, &_texture);
    }
    void setColour(QColor colour) { _colour.store(colour.rgb()); }
    Size size() override { return {8.0, 8.0}; }
    bool bindFrame(uint32_t offset) override
    {
        if (offset != 0) return false;
        if (_texture == 0) {
            glGenTextures(1, &_texture);
            glBindTexture(GL_TEXTURE_RECTANGLE, _texture);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_RECTANGLE, _texture);
        const QRgb colour = _colour.load();
        if (colour != _uploaded) {
            std::vector<uint8_t> rgba(8 * 8 * 4);
            for (size_t i = 0; i < 64; ++i) {
                rgba[i * 4 + 0] = uint8_t(qRed(colour));
                rgba[i * 4 + 1] = uint8_t(qGreen(colour));
                rgba[i * 4 + 2] = uint8_t(qBlue(colour));
                rgba[i * 4 + 3] = 255;
            }
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            _uploaded = colour;
        }
        return true;
    }
    void unbindFrame(uint32_t) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }

private:
    GLuint _texture = 0;
    std::atomic<QRgb> _colour{qRgb(255, 0, 0)};
    QRgb _uploaded = 0;
};

bool near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) <= 8 && std::abs(qGreen(pixel) - expected.green()) <= 8 &&
           std::abs(qBlue(pixel) - expected.blue()) <= 8;
}

class PreviewGLSurfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        root_ = std::make_shared<platform::RootGLContext>();
        ASSERT_TRUE(root_->isValid());
        output_ = std::make_unique<QWindow>();
        output_->setSurfaceType(QSurface::OpenGLSurface);
        output_->setFormat(platform::RootGLContext::defaultFormat());
        output_->resize(64, 64);
        output_->create();
        root_->setOutputSurface(output_.get());

        top_ = std::make_unique<QWidget>();
        // In the screen's bottom-right corner, away from the windows other test programs open on
        // the shared server, as the picture is read from the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        top_->setGeometry(screen.right() - 240, screen.bottom() - 200, 200, 160);
        view_ = new PreviewView(top_.get());
        view_->setGeometry(20, 20, 160, 120);
        view_->setBackgroundColor(QColor(255, 0, 255));
        top_->show();
        ASSERT_TRUE(test::waitForEvents([&] { return top_->windowHandle() && top_->windowHandle()->isExposed(); }));

        onRenderThread([&] {
            InitOpenGLInfo();
            renderer_ = std::make_unique<OpenGLRenderer>();
            renderer_->setOpenGLContext(root_);
            renderer_->setBounds({0.0, 0.0, 64.0, 64.0});
            renderer_->setOutputArrangement(kOutputArrangementMix);
            renderer_->setOutputSize({64.0, 64.0});
            renderer_->setMediaSource(std::make_shared<HalvesSource>(), 0);
        });
    }
    void TearDown() override
    {
        if (renderer_) onRenderThread([&] { renderer_.reset(); });
        top_.reset();
        if (root_) root_->setOutputSurface(nullptr);
    }

    // Runs `work` on a thread of its own with the root context current, as a frame does.
    void onRenderThread(const std::function<void()>& work)
    {
        std::async(std::launch::async, [&] {
            std::lock_guard frame(lock_);
            ASSERT_TRUE(root_->makeCurrent());
            work();
            root_->makeCurrent();
            root_->doneCurrent();
        }).get();
    }

    // One frame and deck A's preview, as the frame loop draws them.
    void renderFrameAndPreview()
    {
        attributes_.channelAttributes(0)->preparedFrames = 1;  // deck A has a new frame
        onRenderThread([&] {
            renderer_->renderAtTime(1.0, &attributes_, nullptr, nullptr, &inputs_, nullptr, &borderFill_, nullptr);
            renderer_->setPreviewSize(
                {double(view_->previewPixelSize().width()), double(view_->previewPixelSize().height())}, 0);
            renderer_->renderPreviewChannel(0, true, nullptr);
        });
    }

    // One frame whose previews are handed to the renderer's presenter, as the frame loop draws
    // them; false when the display lock was held (the frame is skipped, as the frame loop does).
    bool presentFrame()
    {
        if (!lock_.tryLock()) return false;
        attributes_.channelAttributes(0)->preparedFrames = 1;
        EXPECT_TRUE(root_->makeCurrent());
        if (viewShown_ && view_)
            renderer_->setPreviewSize(
                {double(view_->previewPixelSize().width()), double(view_->previewPixelSize().height())}, 0);
        renderer_->setPreviewsShown(true);
        renderer_->renderAtTime(1.0, &attributes_, nullptr, nullptr, &inputs_, nullptr, &borderFill_, nullptr);
        renderer_->presentPreviews();
        root_->doneCurrent();
        lock_.unlock();
        return true;
    }

    // Deck A's source and preview, its previews shown apart by the renderer's presenter.
    const PreviewPresenter* showApart(const std::shared_ptr<RenderSource>& source,
                                      const std::shared_ptr<RenderContext>& preview)
    {
        onRenderThread([&] {
            renderer_->setMediaSource(source, 0);
            renderer_->setPreviewContext(preview, 0);
            renderer_->presentPreviewsApart(&platform::NativeSurfaceWatch::surfaceLock());
        });
        return renderer_->previewPresenter();
    }

    // The view's area as the screen shows it.
    QImage screenOfView() const
    {
        top_->raise();
        const QPoint origin = view_->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), view_->width(), view_->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    platform::DisplayLock lock_;
    // Whether a frame may still read the view's size; guarded by lock_, so that a test deletes the
    // view only once no frame reads it.
    bool viewShown_ = true;
    std::shared_ptr<platform::RootGLContext> root_;
    std::unique_ptr<QWindow> output_;
    std::unique_ptr<QWidget> top_;
    PreviewView* view_ = nullptr;
    std::unique_ptr<OpenGLRenderer> renderer_;
    RenderAttributes attributes_{2};
    SupportedInputs inputs_{2};
    BorderFillAttributes borderFill_;
};

// The 64 x 64 pipeline fitted into the 160 x 120 preview: 120 x 120 from x 20, the renderer's
// dark grey beside it. Until the first picture the view's own fill shows.
TEST_F(PreviewGLSurfaceTest, WindowShowsTheRenderersPreviewPicture)
{
    const auto context = view_->openGLContext(root_->context(), &lock_);
    ASSERT_TRUE(context->isValid());
    EXPECT_EQ(view_->openGLContext(root_->context(), &lock_), context) << "one context per view";
    renderer_->setPreviewContext(context, 0);
    EXPECT_EQ(view_->previewPixelSize(), QSize(160, 120));
    ASSERT_TRUE(test::waitForEvents([&] { return near(screenOfView().pixel(80, 60), QColor(255, 0, 255)); }))
        << "the view's fill before the first picture";
    EXPECT_FALSE(view_->glWindow()->isVisible());

    renderFrameAndPreview();
    ASSERT_TRUE(test::waitForEvents([&] { return view_->glWindow()->isVisible() && view_->glWindow()->isExposed(); }));
    QImage shown;
    const bool drawn = test::waitForEvents([&] {
        renderFrameAndPreview();
        shown = screenOfView();
        return near(shown.pixel(80, 30), Qt::green);
    });
    ASSERT_TRUE(drawn) << "top of the picture: " << std::hex << shown.pixel(80, 30);
    EXPECT_TRUE(near(shown.pixel(80, 90), Qt::red)) << "bottom of the picture";
    EXPECT_TRUE(near(shown.pixel(22, 110), Qt::red)) << "left edge of the picture";
    EXPECT_TRUE(near(shown.pixel(8, 60), QColor(26, 26, 26))) << "letterbox";
    EXPECT_TRUE(near(shown.pixel(150, 30), QColor(26, 26, 26)));

    // Clicks and drops go to the view under the picture.
    EXPECT_TRUE(view_->glWindow()->flags().testFlag(Qt::WindowTransparentForInput));
}

// A view that goes away takes its window with it; the renderer, still holding the context,
// skips the preview from then on instead of drawing elsewhere.
TEST_F(PreviewGLSurfaceTest, ContextOfAGoneViewIsRefused)
{
    const auto context = view_->openGLContext(root_->context(), &lock_);
    renderer_->setPreviewContext(context, 0);
    renderFrameAndPreview();
    delete view_;
    view_ = nullptr;
    bool refused = false;
    onRenderThread([&] {
        refused = !context->makeCurrent();
        renderer_->renderPreviewChannel(0, true, nullptr);
    });
    EXPECT_TRUE(refused);
}

// Shown apart: the frame hands deck A's picture to the presenter, which shows it in the view's
// window on its own thread. Each frame's picture reaches the screen once the presenter has shown
// that frame, a colour changed between two frames included.
TEST_F(PreviewGLSurfaceTest, PresenterShowsEachFramesPictureInTheWindow)
{
    auto source = std::make_shared<ColourSource>();
    const auto context = view_->openGLContext(root_->context(), &lock_);
    const PreviewPresenter* presenter = showApart(source, context);
    ASSERT_NE(presenter, nullptr);
    // Frames go on until the window is shown; the presenter takes each or drops it for the next.
    // One frame, and the presenter done with it (it takes each, or drops one for the next).
    const auto presentAndWait = [&] {
        const uint64_t before = presenter->framesShown() + presenter->framesDropped();
        bool presented = false;
        std::async(std::launch::async, [&] { presented = presentFrame(); }).get();
        return presented &&
               test::waitForEvents([&] { return presenter->framesShown() + presenter->framesDropped() > before; });
    };
    // Frames go on until the window, shown after the first picture, is on the screen.
    QImage shown;
    const bool drawn = test::waitForEvents([&] {
        if (!presentAndWait()) return false;
        shown = screenOfView();
        return view_->glWindow()->isExposed() && near(shown.pixel(80, 60), Qt::red);
    });
    ASSERT_TRUE(drawn) << std::hex << shown.pixel(80, 60);
    EXPECT_TRUE(near(shown.pixel(8, 60), QColor(26, 26, 26))) << "letterbox";
    // A new picture is on the screen once the presenter is done with the one frame that drew it.
    for (const QColor colour : {QColor(Qt::blue), QColor(Qt::green)}) {
        source->setColour(colour);
        ASSERT_TRUE(presentAndWait());
        shown = screenOfView();
        EXPECT_TRUE(near(shown.pixel(80, 60), colour))
            << colour.name().toStdString() << ": " << std::hex << shown.pixel(80, 60);
        EXPECT_TRUE(near(shown.pixel(8, 60), QColor(26, 26, 26))) << "letterbox";
    }
    EXPECT_GT(presenter->framesShown(), 0u);
}

// The preview's context as the renderer sees it, slow to draw, telling whether the window's native
// surface was taken away while the context was current on the presenter's thread.
class SlowPreviewContext : public RenderContext {
public:
    SlowPreviewContext(std::shared_ptr<PreviewGLContext> context, platform::NativeSurfaceWatch::Usable usable)
        : _context(std::move(context)), _usable(std::move(usable))
    {
    }
    bool makeCurrent() override
    {
        if (!_context->makeCurrent()) return false;
        // Widens the time a frame's preview takes, in which the toolkit may take the surface.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
    void doneCurrent() override { _context->doneCurrent(); }
    void swapBuffers() override
    {
        if (!_usable->load()) lost.fetch_add(1);
        _context->swapBuffers();
    }
    std::atomic<int> lost{0};

private:
    std::shared_ptr<PreviewGLContext> _context;
    platform::NativeSurfaceWatch::Usable _usable;
};

// Frames go on while the preview's native window is destroyed and made again by the toolkit and
// the view is then deleted: the presenter holds the surface lock from making the context current
// to swapping, so the surface never goes while it draws; afterwards the preview is skipped and the
// frames go on.
TEST_F(PreviewGLSurfaceTest, APreviewClosedWhileThePresenterShowsItIsSafe)
{
    auto source = std::make_shared<ColourSource>();
    const auto context = view_->openGLContext(root_->context(), &lock_);
    const auto slow =
        std::make_shared<SlowPreviewContext>(context, platform::NativeSurfaceWatch::watch(*view_->glWindow(), &lock_));
    const PreviewPresenter* presenter = showApart(source, slow);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> frames{0};
    std::thread frameThread([&] {
        while (!stop.load())
            if (presentFrame())
                frames.fetch_add(1);
            else
                std::this_thread::yield();
    });
    ASSERT_TRUE(test::waitForEvents([&] { return view_->glWindow()->isVisible() && presenter->framesShown() > 3; }));
    for (int round = 0; round < 10; ++round) {
        const uint64_t shown = presenter->framesShown();
        // Under the display lock, as the toolkit's destruction of the surface is followed.
        lock_.lock();
        view_->glWindow()->destroy();
        lock_.unlock();
        EXPECT_TRUE(test::waitForEvents([&] { return presenter->framesShown() > shown + 1; }));
        view_->glWindow()->create();
        view_->glWindow()->show();
        EXPECT_TRUE(test::waitForEvents([&] { return presenter->framesShown() > shown + 3; }));
    }
    EXPECT_EQ(slow->lost.load(), 0) << "frames drawn into a window whose surface went meanwhile";
    lock_.lock();
    viewShown_ = false;
    lock_.unlock();
    delete view_;
    view_ = nullptr;
    const uint64_t after = frames.load();
    EXPECT_TRUE(test::waitForEvents([&] { return frames.load() > after + 5; })) << "the frames go on";
    stop.store(true);
    frameThread.join();
    bool refused = false;
    onRenderThread([&] { refused = !slow->makeCurrent(); });
    EXPECT_TRUE(refused);
}

// Mesa's software rasteriser crashes now and then when two threads issue GL on contexts of one
// screen at once. Frames drawn on their thread with their previews shown by the presenter, and
// the main thread meanwhile drawing with the root context under the display lock (as loads do)
// and making and dropping preview contexts (as a layout change does): never two threads inside GL.
TEST_F(PreviewGLSurfaceTest, FramesThePresenterAndTheMainThreadNeverIssueGLAtOnce)
{
    auto source = std::make_shared<ColourSource>();
    const auto context = view_->openGLContext(root_->context(), &lock_);
    const PreviewPresenter* presenter = showApart(source, context);
    ASSERT_TRUE(test::glcurrent::watching()) << "the GLX stand-ins are not called: nothing would be counted";
    test::glcurrent::reset();
    std::atomic<bool> stop{false};
    std::thread frameThread([&] {
        while (!stop.load())
            if (!presentFrame()) std::this_thread::yield();
    });
    int mainThreadRounds = 0;
    const bool shown = test::waitForEvents([&] {
        {
            std::lock_guard frame(lock_);
            if (root_->makeCurrent()) {
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glFinish();
                root_->doneCurrent();
            }
        }
        PreviewGLContext dropped(root_->context(), &lock_);
        ++mainThreadRounds;
        return presenter->framesShown() > 30 && mainThreadRounds > 30;
    });
    stop.store(true);
    frameThread.join();
    ASSERT_TRUE(shown) << presenter->framesShown() << " preview frames shown";
    EXPECT_EQ(test::glcurrent::mostThreadsAtOnce(), 1);
}

}  // namespace
