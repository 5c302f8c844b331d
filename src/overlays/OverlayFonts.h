// The overlay text's font names: what the overlays window, presets, recordings and the state file
// store is a family ("DejaVu Serif") or a family followed by one of its styles ("DejaVu Serif Bold
// Italic"), so a chosen face travels as one string.
//
// Any thread; the lookups need a QGuiApplication for the font database.
#pragma once

#include <QFont>

#include <optional>
#include <string>

namespace prasket {

// The installed font a stored name stands for; none when no installed font has that name.
std::optional<QFont> installedOverlayFont(const std::string& name);

// Whether a stored name may replace the current font: the empty name (the default font) and
// names of installed fonts may; without a font database nothing can be told, and the name may.
bool overlayFontNameIsUsable(const std::string& name);

// The name a font is stored under: its family followed by its style, when the family lists it.
std::string overlayFontName(const QFont& font);

}  // namespace prasket
