// What the overlay tests share: an application object that can lay out text (the program's
// widget application on a display, an offscreen one without), the effect units made for a
// size, and read-back summaries of a framebuffer.
#pragma once

#include <QGuiApplication>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "overlays/OverlayEffectUnits.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

// A picture made once per build tree with ImageMagick's convert. Test programs run in parallel
// and may make the same picture at once: each writes its own temporary and renames it into
// place, so no reader ever sees a half-written file.
inline std::string picture(const std::string& name, std::vector<std::string> arguments)
{
    const std::filesystem::path path = std::filesystem::path(PRASKET_TEST_BINARY_DIR) / name;
    if (!std::filesystem::exists(path)) {
        const std::filesystem::path temporary = path.parent_path() / (".tmp-" + std::to_string(getpid()) + "-" + name);
        arguments.insert(arguments.begin(), "convert");
        arguments.push_back(temporary.string());
        EXPECT_EQ(runProgram(arguments), 0) << "convert " << name;
        std::filesystem::rename(temporary, path);
    }
    return path.string();
}

inline void ensureTextApplication()
{
    if (QCoreApplication::instance() || widgetApplicationAvailable()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "prasket-test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the test program
}

// The box around the pixels whose channel is above the threshold, bottom row first; empty
// (width 0) when none is.
struct LitBox {
    int left = 0, bottom = 0, right = -1, top = -1;
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
    double centreX() const { return (left + right + 1) / 2.0; }
    double centreY() const { return (bottom + top + 1) / 2.0; }
};

inline LitBox litBox(const RectFramebuffer& fbo, int channel = 0, int threshold = 64)
{
    const std::vector<uint8_t> pixels = fbo.read();
    LitBox box{fbo.width(), fbo.height(), -1, -1};
    for (int y = 0; y < fbo.height(); ++y)
        for (int x = 0; x < fbo.width(); ++x)
            if (pixels[(size_t(y) * size_t(fbo.width()) + size_t(x)) * 4 + size_t(channel)] > threshold) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
    if (box.right < 0) return {};
    return box;
}

inline int maxChannel(const RectFramebuffer& fbo, int channel)
{
    int best = 0;
    const std::vector<uint8_t> pixels = fbo.read();
    for (size_t index = size_t(channel); index < pixels.size(); index += 4)
        best = std::max(best, int(pixels[index]));
    return best;
}

// A current context with the overlay effect units made for a 320 x 240 framebuffer to draw into.
class OverlayGLTest : public GLTest {
protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void SetUp() override
    {
        GLTest::SetUp();
        ensureTextApplication();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
        target = std::make_unique<RectFramebuffer>(kWidth, kHeight);
        units = std::make_unique<OverlayEffectUnitsController>();
        PluginSize size{kWidth, kHeight};
        units->getOverlayEffectUnitsWithSize(&size, nullptr, nullptr);
    }
    // Subclasses drop their GL objects first.
    void TearDown() override
    {
        units.reset();
        target.reset();
        GLTest::TearDown();
    }

    // As the render engine's overlay stage leaves the target before the overlays draw.
    void clearAndBind(float red = 0, float green = 0, float blue = 0)
    {
        target->bind();
        glClearColor(red, green, blue, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }

    std::unique_ptr<RectFramebuffer> target;
    std::unique_ptr<OverlayEffectUnitsController> units;
};

}  // namespace prasket::test
