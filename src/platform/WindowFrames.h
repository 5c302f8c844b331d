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
// whole numbers with a positive size. The frame is bounded by the screens' area (boundedFrame).
std::optional<QRect> savedWindowFrame(const UserDefaults& defaults, const std::string& name);
// A frame no larger than `area` in either direction: a frame that overlaps the area is moved
// wholly into it, one beside it stays beside it (at most touching it). Coordinates may come
// from a hand-edited file: nothing here overflows.
QRect boundedFrame(long long x, long long y, long long width, long long height, const QRect& area);
// The rectangle around every connected screen (a 1280 x 800 area when there is none).
QRect screensArea();
void saveWindowFrame(UserDefaults& defaults, const std::string& name, const QRect& frame);

// Whether the frame overlaps the visible area of a connected screen.
bool frameIsOnAScreen(const QRect& frame);

}  // namespace prasket::platform
