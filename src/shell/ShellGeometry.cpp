/*
 * Works out window and preview rectangles from plain numbers and keeps nothing between calls. The
 * preview layout and the main window's resize rule rest on the same sum, three equal previews plus
 * title strip, control area and two gaps, so a change to one has to be made in the other. First
 * placements are either centred and shifted, or chosen by scoring candidate places held inside the
 * area.
 */
#include "shell/ShellGeometry.h"

#include <algorithm>
#include <cmath>

namespace prasket::shell {

QRect placeBelow(const QRect& reference, const QRect& window, const std::optional<QSize>& matchedSize)
{
    const QSize size = matchedSize.value_or(window.size());
    return QRect(reference.x(), reference.y() + reference.height() + kPlacementGap, size.width(), size.height());
}

int previewWidth(int contentWidth)
{
    // The 2 is the pair of one-point gaps: 800 wide leaves 666, so 222 for each preview.
    const int room = contentWidth - kTitleStrip - kControlArea - 2;
    return room > 0 ? room / 3 : 0;
}

std::array<QRect, 3> mainPreviewFrames(int width, int height)
{
    const int w = previewWidth(width);
    const int h = std::max(0, height - kMenuBarHeight), y = kMenuBarHeight;
    // At 800 wide the previews start at 18, 241 and 464, and the last ends at 686, where the
    // control area begins.
    return {QRect(kTitleStrip, y, w, h), QRect(kTitleStrip + w + 1, y, w, h), QRect(kTitleStrip + 2 * w + 2, y, w, h)};
}

ButtonBoxPlacement buttonBoxPlacement(int height)
{
    const int room = height - 68;
    // Heights of 140, 120 and 100 leave 72, 52 and 32, giving boxes of 70, 48 and 26; 26 also
    // holds when no room is left.
    const int boxHeight = room >= 70 ? 70 : room >= 48 ? 48 : 26;
    return {boxHeight, 34};
}

std::optional<double> previewAspect(long previewConstraints)
{
    if (previewConstraints == 0) return std::nullopt;
    // Any value other than 0 and 2 gives 0.75.
    return previewConstraints == 2 ? 0.5625 : 0.75;
}

QSize constrainedSize(ResizeKind kind, const QSize& proposed, long previewConstraints)
{
    const std::optional<double> aspect = previewAspect(previewConstraints);
    if (!aspect) return proposed;
    switch (kind) {
        case ResizeKind::MainWindow: {
            // Rounding down to whole previews keeps the three equal: 802 wide gives 222 each and a
            // window 800 wide, at 0.75 186 high. The proposed height is ignored.
            const int w = static_cast<int>(std::floor((proposed.width() - kTitleStrip - kControlArea - 2) / 3.0));
            return QSize(3 * w + kTitleStrip + kControlArea + 2,
                         static_cast<int>(std::floor(w * *aspect)) + kMenuBarHeight);
        }
        case ResizeKind::PreviewWindow:
            // The strip is not part of the picture: 338 wide at 0.75 gives 240 high.
            return QSize(proposed.width(), static_cast<int>((proposed.width() - kTitleStrip) * *aspect));
        case ResizeKind::Other:
            break;
    }
    return proposed;
}

QRect fixedSizeFrame(const QRect& saved, const QSize& fixedSize)
{
    return QRect(saved.topLeft(), fixedSize);
}

QRect centredFrame(const QRect& area, const QSize& size)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    return frame;
}

QRect firstOutputFrame(const QRect& area, const QSize& mainWindow)
{
    QRect frame = centredFrame(area, QSize(320, 240));
    const int dx = static_cast<int>(std::lround(mainWindow.width() / 3.0));
    const int dy = static_cast<int>(std::lround(mainWindow.height() * 0.5));
    frame.translate(dx, -dy);  // up on the screen
    return frame;
}

QRect freeFrame(const QRect& area, const QSize& size, const std::vector<QRect>& taken, const QPoint& preferred)
{
    // Shrinking first keeps each clamp's lower bound from passing its upper one, which std::clamp
    // requires.
    const QSize fitted = size.boundedTo(area.size());
    const auto within = [&](QPoint origin) {
        origin.setX(std::clamp(origin.x(), area.left(), area.right() + 1 - fitted.width()));
        origin.setY(std::clamp(origin.y(), area.top(), area.bottom() + 1 - fitted.height()));
        return QRect(origin, fitted);
    };
    // The preferred place is a candidate itself, so the list is never empty and the minimum below
    // can be dereferenced.
    std::vector<QRect> places{within(preferred)};
    // Room for the desktop's title bar of the window placed below another.
    const int gap = 30;
    for (const QRect& other : taken) {
        places.push_back(within(QPoint(other.right() + 1 + gap, other.top())));
        places.push_back(within(QPoint(other.left() - gap - fitted.width(), other.top())));
        places.push_back(within(QPoint(other.left(), other.bottom() + 1 + gap)));
        places.push_back(within(QPoint(other.left(), other.top() - gap - fitted.height())));
        places.push_back(within(QPoint(other.right() + 1 - fitted.width(), other.top() - gap - fitted.height())));
        places.push_back(within(QPoint(other.right() + 1 - fitted.width(), other.bottom() + 1 + gap)));
    }
    // Clamping pulls the frame inwards from each corner until it fits.
    for (const QPoint& corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
        places.push_back(within(corner));
    const auto covered = [&](const QRect& place) {
        long long total = 0;
        for (const QRect& other : taken) {
            const QRect common = place.intersected(other);
            // Frames that don't meet intersect in an empty rectangle and add 0; clamping can push
            // a place back over its neighbour, so each one is measured.
            total += static_cast<long long>(common.width()) * common.height();
        }
        return total;
    };
    const auto distance = [&](const QRect& place) {
        const QPoint offset = place.topLeft() - preferred;
        return static_cast<long long>(offset.x()) * offset.x() + static_cast<long long>(offset.y()) * offset.y();
    };
    // Distance only decides between places that cover equally much; on a full tie the earlier
    // candidate wins.
    return *std::min_element(places.begin(), places.end(), [&](const QRect& a, const QRect& b) {
        const long long coverA = covered(a), coverB = covered(b);
        return coverA != coverB ? coverA < coverB : distance(a) < distance(b);
    });
}

QSize presetWindowSize(const std::optional<QSize>& effectPresetView)
{
    const QSize view = effectPresetView.value_or(QSize(0, 0));
    return QSize(view.width() + 40, view.height() + 8);
}

std::string nextCaptureFileName(const std::string& folder, const std::function<bool(const std::string&)>& exists)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::string name = "transitionImage";
    // Ends only once exists answers false; the plain name is tried before any number.
    for (int n = 2; exists(base + name + ".jpg"); ++n)
        name = "transitionImage " + std::to_string(n);
    return base + name + ".jpg";
}

}  // namespace prasket::shell
