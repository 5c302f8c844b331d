/*
 * Passes the state of a window or a drop area on to the theme's painting helpers. Each function
 * opens an unflipped ViewPainter of the object's size, and the helper it calls does the drawing.
 */
#include "ui/DropViews.h"
#include "ui/PanelWindow.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/ViewPainter.h"

namespace prasket {

void UIRetroDarkTheme::drawWindow(QPainter& painter, const HUDWindowHorizontal& window)
{
    ViewPainter view(painter, QSizeF(window.size()), false);
    drawWindowBackground(view, QSizeF(window.size()), window.hasSquareRight(), window.titleBarVisible(),
                         window.windowTitle());
}

void UIRetroDarkTheme::drawDropArea(QPainter& painter, const MediaSourceView& well)
{
    ViewPainter view(painter, QSizeF(well.size()), false);
    drawDropAreaFace(view, QRectF(QPointF(), QSizeF(well.size())), false, well.image(), well.toolTip());
}

}  // namespace prasket
