// Placing the widgets of the FX automation panels: their layouts are given in points from the
// lower-left corner of the parent (y up), while Qt places children from the top-left corner.
// Main thread only.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/CustomLabel.h"

namespace prasket::panel_geometry {

// The Qt frame of a child at (x, y) with size (w, h), y counted up from the parent's bottom.
inline QRect upFrame(const QWidget* parent, int x, int y, int w, int h)
{
    return QRect(x, parent->height() - y - h, w, h);
}

// A centred caption.
inline CustomLabel* addTextLabel(const QRect& frame, QWidget* parent, const QString& text)
{
    auto* label = new CustomLabel(frame, parent);
    label->setTextAlignment(2);
    label->setString(text);
    return label;
}

}  // namespace prasket::panel_geometry
