#include "platform/WindowFrames.h"

#include <QGuiApplication>
#include <QScreen>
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
    int x = 0, y = 0, width = 0, height = 0;
    if (!(text >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    return QRect(x, y, width, height);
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
