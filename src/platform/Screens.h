// The output screens as the output-screen pop-up lists them: one title per screen of the
// system's screen list, in its order. A screen is titled by its product name (from its EDID,
// as Qt reports manufacturer and model); a screen that does not tell it is "Unknown Display
// (%08x)" with its display number, so that two such screens still read differently.
//
// The display number is ours: a 32-bit FNV-1a hash of the screen's connector name (for
// example "HDMI-1"), which stays the same for a connector across runs and re-arrangements;
// a screen without a connector name is hashed by its position instead, which no two screens
// share.
//
// Main thread only (QScreen objects belong to it). The pure functions take a description,
// so they are testable without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QScreen;

namespace prasket::platform {

struct ScreenDescription {
    std::string name;  // connector name; may be empty
    std::string manufacturer;
    std::string model;
    int x = 0;
    int y = 0;
};

ScreenDescription describeScreen(const QScreen& screen);

std::uint32_t displayNumber(const ScreenDescription& screen);
std::uint32_t displayNumber(const QScreen& screen);

// The product name, or "Unknown Display (%08x)".
std::string screenTitle(const ScreenDescription& screen);
// Empty for a null screen.
std::string getScreenString(const QScreen* screen);

// Titles of every screen of the system's list, in its order (the pop-up's item index is the
// index into QGuiApplication::screens()).
std::vector<std::string> outputScreenTitles();
// The screen at `index` of the system's list, or null.
QScreen* outputScreenAt(int index);

}  // namespace prasket::platform
