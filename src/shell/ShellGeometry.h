// The arithmetic of the start-up windows and the window manager, kept apart from the widgets so
// that it can be checked without a display: placing a window under another, the previews of
// the main window, the window-toggle box, the preview aspect constraint, fixed-size frames,
// the output window's first frame, the preset window's size and the capture file names.
//
// Frames are Qt frames (y grows downwards). Pure functions; any thread.
#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prasket::shell {

// Every preview sits this far from its window's left edge (the window's title strip).
constexpr int kTitleStrip = 18;
// The main window's control box and the strip to its right.
constexpr int kControlBoxWidth = 96;
constexpr int kControlArea = kControlBoxWidth + kTitleStrip;  // 114
// The main window's menu bar runs over the previews, which start under it.
constexpr int kMenuBarX = kTitleStrip;
constexpr int kMenuBarHeight = 20;
// Gap between a window and the one placed under it.
constexpr int kPlacementGap = 2;

// The window placed with its left edge on the reference's and its top 2 points under the
// reference's bottom; with `matchedSize` (the size the resize rule answered for the reference's
// width) that size, else the window's own.
QRect placeBelow(const QRect& reference, const QRect& window, const std::optional<QSize>& matchedSize);

// The main window's three previews for a content of `width` x `height`, in the order deck A,
// output, deck B, left to right with one-point gaps, under the menu bar.
int previewWidth(int contentWidth);
std::array<QRect, 3> mainPreviewFrames(int width, int height);

// The window-toggle box for a principal window `height` high: its height and its top edge
// (y down), the top staying 34 points below the window's top.
struct ButtonBoxPlacement {
    int height;
    int top;
};
ButtonBoxPlacement buttonBoxPlacement(int height);

// The preview aspect (height / width) of the `previewConstraints` preference; nothing for none.
std::optional<double> previewAspect(long previewConstraints);
enum class ResizeKind { MainWindow, PreviewWindow, Other };
// The size a window of that kind takes when the user proposes `proposed` (the main window's
// previews keep the aspect, the menu bar comes on top).
QSize constrainedSize(ResizeKind kind, const QSize& proposed, long previewConstraints);

// A restored frame of a fixed-size window: the saved origin with the fixed size.
QRect fixedSizeFrame(const QRect& saved, const QSize& fixedSize);

// A window of `size` centred in `area`.
QRect centredFrame(const QRect& area, const QSize& size);

// The output window's frame at first launch: 320 x 240 centred, then moved right by a third of
// the main window's width and up by half its height (each rounded).
QRect firstOutputFrame(const QRect& area, const QSize& mainWindow);

// A first frame of `size` in `area` that covers none of the `taken` frames: the place nearest
// to `preferred` among those beside a taken frame (right, left, below, above, each with a gap)
// and the area's corners; where every place covers something, the one that covers least. The
// frame always lies within the area (shrunk to it when larger).
QRect freeFrame(const QRect& area, const QSize& size, const std::vector<QRect>& taken, const QPoint& preferred);

// The preset window's content for the effect preset view's size (none: 40 x 8).
QSize presetWindowSize(const std::optional<QSize>& effectPresetView);

// The first free capture name in `folder`: "transitionImage.jpg", then "transitionImage 2.jpg"
// and so on, never one that `exists` answers true for.
std::string nextCaptureFileName(const std::string& folder, const std::function<bool(const std::string&)>& exists);

}  // namespace prasket::shell
