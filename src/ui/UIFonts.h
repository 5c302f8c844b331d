// The interface's text fonts. The drawing code names its fonts by the families it was designed
// with ("Helvetica", "Lucida Grande", "Menlo", each also with "-Bold"); here they map to the
// metric-compatible families that scripts/install-deps installs (Liberation Sans, DejaVu Sans,
// DejaVu Sans Mono), found through
// fontconfig, so that text looks and measures the same on every machine.
//
// Sizes are in points of the view's own coordinates, which are pixels at 1x, so fonts are
// sized in pixels rather than in device points (which would grow them by the screen's DPI).
//
// Main thread only (fonts are made while drawing).
#pragma once

#include <QFont>
#include <QString>

namespace prasket {

// The font of a design family name at `size` points; an unknown name falls back to the
// regular interface family.
QFont interfaceFont(const QString& name, double size);

}  // namespace prasket
