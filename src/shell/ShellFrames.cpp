/*
 * Ties each window to its saved frame through a name kept as a dynamic property on the widget:
 * restoring writes it and saving reads it back, so restoring has to come first.
 */
#include "shell/ShellFrames.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "shell/ShellGeometry.h"
#include "ui/CustomNSContentView.h"

namespace prasket::shell {

namespace {

constexpr const char* kFrameNameProperty = "prasketFrameName";

}  // namespace

QRect placementArea()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return QRect(0, 0, 1280, 800);
}

bool restoreWindowFrame(QWidget& window, const platform::UserDefaults& defaults, const std::string& name,
                        const std::optional<QSize>& fixedSize)
{
    // Set before the lookup, so a window with nothing saved yet still has a name to be saved
    // under.
    window.setProperty(kFrameNameProperty, QString::fromStdString(name));
    const std::optional<QRect> saved = platform::savedWindowFrame(defaults, name);
    if (!saved) return false;
    // The fixed size goes in before the screen test, which then judges the frame the window will
    // get.
    const QRect frame = fixedSize ? fixedSizeFrame(*saved, *fixedSize) : *saved;
    if (platform::frameIsOnAScreen(frame)) {
        setWindowFrame(window, frame);
    } else {
        // Left on a screen that is gone: centred, at the saved size (panels would otherwise
        // keep only a sliver of themselves on the screen).
        window.resize(frame.size());
        // Centres by the window's current size, so the resize has to come first.
        centreWindow(window);
    }
    return true;
}

void centreWindow(QWidget& window)
{
    setWindowFrame(window, centredFrame(placementArea(), window.size()));
}

void setWindowFrame(QWidget& window, const QRect& frame)
{
    if (auto* framed = dynamic_cast<FrameSettingWindow*>(&window)) {
        framed->setFrame(frame);
    } else {
        window.setGeometry(frame);
    }
}

void saveWindowFrame(const QWidget& window, platform::UserDefaults& defaults)
{
    const std::string name = frameName(window);
    if (name.empty()) return;
    platform::saveWindowFrame(defaults, name, window.geometry());
}

std::string frameName(const QWidget& window)
{
    // An unset property reads as an empty string, which saveWindowFrame takes as no name.
    return window.property(kFrameNameProperty).toString().toStdString();
}

}  // namespace prasket::shell
