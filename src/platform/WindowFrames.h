// Window frames kept by name in the preferences, so that a window comes back where the user left
// it. A frame is stored as the text "x y width height" under "WindowFrame <name>".
//
// Main thread (screens are read).
#pragma once

#include <QRect>
#include <optional>
#include <string>

namespace prasket::platform {

class UserDefaults;

// The frame saved under `name`; nothing when none was saved or the text does not read as four
// whole numbers with a positive size.
std::optional<QRect> savedWindowFrame(const UserDefaults& defaults, const std::string& name);
void saveWindowFrame(UserDefaults& defaults, const std::string& name, const QRect& frame);

// Whether the frame overlaps the visible area of a connected screen.
bool frameIsOnAScreen(const QRect& frame);

}  // namespace prasket::platform
