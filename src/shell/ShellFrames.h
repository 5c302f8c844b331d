// Window frames kept under a frame name: restored (forced, or held to a fixed size), centred when
// none was saved, and saved again under the same name. The name travels with the window, so
// that everything that saves frames at quit finds it there.
//
// Main thread only (screens are read).
#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <string>

class QWidget;

namespace prasket {

namespace platform {
class UserDefaults;
}

namespace shell {

// The area windows are placed in: the primary screen's available area (a 1280 x 800 area
// when there is no screen).
QRect placementArea();

// Gives the window its name and, when a frame was saved under it, that frame (the saved origin
// with `fixedSize` when given). False when nothing was saved: the caller places the window.
bool restoreWindowFrame(QWidget& window, const platform::UserDefaults& defaults, const std::string& name,
                        const std::optional<QSize>& fixedSize = std::nullopt);
void centreWindow(QWidget& window);
// Sets the frame; panel windows apply their screen limit and carry their snapped children.
void setWindowFrame(QWidget& window, const QRect& frame);
// Saves the window's frame under its name; nothing for a window without one.
void saveWindowFrame(const QWidget& window, platform::UserDefaults& defaults);
std::string frameName(const QWidget& window);

}  // namespace shell
}  // namespace prasket
