#include "platform/WindowFrames.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <sstream>

#include "platform/UserDefaults.h"

namespace prasket::platform {

namespace {

std::string frameKey(const std::string& name)
{
    return "WindowFrame " + name;
}

}  // namespace

std::optional<QRect> savedWindowFrame(const UserDefaults& defaults, const std::string& name)
{
    std::istringstream text(defaults.stringForKey(frameKey(name)));
    long long x = 0, y = 0, width = 0, height = 0;
    if (!(text >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    // A window larger than every screen together would only cost memory for pixels nobody sees
    // (a hand-edited size can take all of it).
    return boundedFrame(x, y, width, height, screensArea());
}

QRect boundedFrame(long long x, long long y, long long width, long long height, const QRect& area)
{
    const long long w = std::clamp<long long>(width, 1, std::max(area.width(), 1));
    const long long h = std::clamp<long long>(height, 1, std::max(area.height(), 1));
    constexpr long long kFar = 1LL << 40;  // far beyond any screen, and far from overflowing
    x = std::clamp(x, -kFar, kFar);
    y = std::clamp(y, -kFar, kFar);
    const long long areaRight = (long long)area.left() + area.width(),
                    areaBottom = (long long)area.top() + area.height();
    const bool onArea = x < areaRight && x + w > area.left() && y < areaBottom && y + h > area.top();
    // On the area: wholly inside it. Beside it: just beside it, so it still reads as off-screen.
    const long long left = onArea ? std::clamp<long long>(x, area.left(), areaRight - w)
                                  : std::clamp<long long>(x, area.left() - w, areaRight);
    const long long top = onArea ? std::clamp<long long>(y, area.top(), areaBottom - h)
                                 : std::clamp<long long>(y, area.top() - h, areaBottom);
    return QRect(int(left), int(top), int(w), int(h));
}

QRect screensArea()
{
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area |= screen->geometry();
    return area.isEmpty() ? QRect(0, 0, 1280, 800) : area;
}

void saveWindowFrame(UserDefaults& defaults, const std::string& name, const QRect& frame)
{
    if (frame.width() <= 0 || frame.height() <= 0) return;
    std::ostringstream text;
    text << frame.x() << ' ' << frame.y() << ' ' << frame.width() << ' ' << frame.height();
    // Saved again every few seconds: an unmoved window leaves the preferences file alone.
    if (defaults.stringForKey(frameKey(name)) != text.str()) defaults.setString(text.str(), frameKey(name));
}

bool frameIsOnAScreen(const QRect& frame)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame)) return true;
    return false;
}

}  // namespace prasket::platform
