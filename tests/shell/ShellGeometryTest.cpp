// The window arithmetic: placement under another window, the main window's previews, the
// window-toggle box, the preview aspect constraint, the output window's first frame and the
// capture names.
#include <gtest/gtest.h>

#include <set>

#include "shell/ShellGeometry.h"

namespace prasket::shell {
namespace {

TEST(ShellGeometry, ResizeKeepsThePreviewAspect)
{
    struct Case {
        ResizeKind kind;
        QSize proposed;
        long constraints;
        QSize expected;
    };
    const Case cases[] = {
        // Three 288-wide previews under the menu bar: 4:3 gives 216, 16:9 gives 162.
        {ResizeKind::MainWindow, {1000, 400}, 1, {998, 216 + kMenuBarHeight}},
        {ResizeKind::MainWindow, {1000, 400}, 2, {998, 162 + kMenuBarHeight}},
        {ResizeKind::MainWindow, {1000, 400}, 0, {1000, 400}},
        {ResizeKind::PreviewWindow, {658, 100}, 2, {658, 360}},
        {ResizeKind::PreviewWindow, {658, 100}, 7, {658, 480}},  // any other value is 4:3
        {ResizeKind::PreviewWindow, {658, 100}, 0, {658, 100}},
        {ResizeKind::Other, {658, 100}, 2, {658, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(constrainedSize(c.kind, c.proposed, c.constraints), c.expected)
            << "constraints " << c.constraints << " proposed " << c.proposed.width();
}

TEST(ShellGeometry, MainWindowPreviewsAreAOutputBLeftToRight)
{
    const auto frames = mainPreviewFrames(998, 216 + kMenuBarHeight);
    EXPECT_EQ(frames[0], QRect(18, kMenuBarHeight, 288, 216));
    EXPECT_EQ(frames[1], QRect(307, kMenuBarHeight, 288, 216));
    EXPECT_EQ(frames[2], QRect(596, kMenuBarHeight, 288, 216));
    // The control box's 114 points stay free at the right.
    EXPECT_EQ(998 - (frames[2].right() + 1), kControlArea);
    EXPECT_EQ(previewWidth(100), 0) << "a window narrower than its strips has no preview room";
}

TEST(ShellGeometry, ButtonBoxFollowsThePrincipalWindowsHeight)
{
    for (const auto& [height, box] : {std::pair{140, 70}, {120, 48}, {100, 26}, {10, 26}}) {
        const ButtonBoxPlacement placement = buttonBoxPlacement(height);
        EXPECT_EQ(placement.height, box) << height;
        EXPECT_EQ(placement.top, 34) << "the top stays 34 points under the window's top";
    }
}

TEST(ShellGeometry, PlacementUnderAWindowAndTheFirstOutputFrame)
{
    const QRect main(100, 50, 998, 236);
    EXPECT_EQ(placeBelow(main, QRect(7, 7, 400, 232), std::nullopt), QRect(100, 288, 400, 232));
    EXPECT_EQ(placeBelow(main, QRect(7, 7, 400, 232), QSize(998, 52)), QRect(100, 288, 998, 52));
    // Centred, then right by a third of the main window's width and up by half its height.
    const QRect output = firstOutputFrame(QRect(0, 0, 1280, 800), QSize(998, 236));
    EXPECT_EQ(output.size(), QSize(320, 240));
    EXPECT_EQ(output.topLeft(), QPoint(480 + 333, 280 - 118));
    EXPECT_EQ(fixedSizeFrame(QRect(40, 60, 900, 10), QSize(492, 242)), QRect(40, 60, 492, 242));
    EXPECT_EQ(presetWindowSize(std::nullopt), QSize(40, 8));
    EXPECT_EQ(presetWindowSize(QSize(260, 300)), QSize(300, 308));
}

TEST(ShellGeometry, CapturesNeverOverwriteAnExistingFile)
{
    std::set<std::string> existing;
    auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
    EXPECT_EQ(nextCaptureFileName("/c", exists), "/c/transitionImage.jpg");
    existing.insert("/c/transitionImage.jpg");
    EXPECT_EQ(nextCaptureFileName("/c/", exists), "/c/transitionImage 2.jpg");
    existing.insert("/c/transitionImage 2.jpg");
    EXPECT_EQ(nextCaptureFileName("/c", exists), "/c/transitionImage 3.jpg");
}

// A window opened for the first time covers none of the windows already placed, stays on the
// screen, and is shrunk to a screen it is taller than.
TEST(ShellGeometry, AFirstFrameCoversNoOtherWindowAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect mainStack(461, 420, 998, 520);
    const QRect centre = centredFrame(screen, QSize(246, 480));
    const QRect mixer = freeFrame(screen, QSize(246, 480), {mainStack}, centre.topLeft());
    EXPECT_FALSE(mixer.intersects(mainStack));
    EXPECT_TRUE(screen.contains(mixer));
    EXPECT_EQ(mixer.size(), QSize(246, 480));

    // The next one keeps clear of both.
    const QRect sampler =
        freeFrame(screen, QSize(676, 84), {mainStack, mixer}, centredFrame(screen, QSize(676, 84)).topLeft());
    EXPECT_FALSE(sampler.intersects(mainStack));
    EXPECT_FALSE(sampler.intersects(mixer));
    EXPECT_TRUE(screen.contains(sampler));

    // Nowhere free: the place that covers least, still on the screen; too tall: the screen's height.
    const QRect crowded = freeFrame(QRect(0, 0, 800, 600), QSize(400, 300), {QRect(0, 0, 800, 600)}, QPoint(200, 150));
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(crowded));
    const QRect tall = freeFrame(screen, QSize(204, 1400), {}, QPoint(100, -100));
    EXPECT_EQ(tall, QRect(100, 0, 204, 1080));
}

}  // namespace
}  // namespace prasket::shell
