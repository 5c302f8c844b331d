// The overlay text's font names: what the overlays window, presets, recordings and the state file
// store is a family ("DejaVu Serif") or a family followed by one of its styles ("DejaVu Serif Bold
// Italic"), so a chosen face travels as one string. A family that more than one foundry makes is
// listed with its foundry ("C059 [urw]"), and its faces are stored as "C059 [urw] Bold".
//
// Any thread; the lookups need a QGuiApplication for the font database.
#pragma once

#include <QFont>

#include <optional>
#include <string>

namespace prasket {

// The installed font a stored name stands for; none when no installed font has that name.
std::optional<QFont> installedOverlayFont(const std::string& name);

// The font the overlay text is drawn with for a stored name: the installed font of that name, or
// the default font for the empty name and for a name that no installed font has.
QFont overlayFont(const std::string& name);

// The face a font is drawn with, named by the family and the style the font database lists (the
// font panel shows those): the default font comes back as the family it stands for.
QFont listedOverlayFace(const QFont& font);

// Whether a stored name may replace the current font: the empty name (the default font) and
// names of installed fonts may; without a font database nothing can be told, and the name may.
bool overlayFontNameIsUsable(const std::string& name);

// The name a font is stored under: its family followed by its style, when the family lists it.
std::string overlayFontName(const QFont& font);

// The slant the face a font is drawn with declares, in degrees (negative leans right), read from
// its file whatever its format: the OpenType "post" table, or the font info of a Type 1 or bare
// CFF face. 0 when the face declares none or its file cannot be found or read. The file is looked
// up through fontconfig, where Qt finds its fonts, and each file is read once.
double overlayFontItalicAngle(const QFont& font);

}  // namespace prasket
