/*
 * Holds the current beat index and the enabled flag, requests a repaint when either changes, and
 * leaves the drawing to the current theme.
 */
#include "ui/BeatView.h"

#include <QPainter>

#include <cmath>
#include <limits>

#include "ui/UIThemeManager.h"

namespace prasket {

BeatView::BeatView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void BeatView::setBeat(float beat)
{
    // Negative, huge or NaN positions light no lamp rather than converting out of range.
    const double whole = std::trunc(static_cast<double>(beat));
    // 3.9 gives 3 and -0.5 gives 0, while NaN fails the comparison and gets the maximum, an index
    // beyond the four lamps.
    const uint32_t index = whole >= 0 && whole <= std::numeric_limits<uint32_t>::max()
                               ? static_cast<uint32_t>(whole)
                               : std::numeric_limits<uint32_t>::max();
    if (index == _beat) return;
    _beat = index;
    update();
}

void BeatView::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

void BeatView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawBeatIndicator(painter, *this);
}

}  // namespace prasket
