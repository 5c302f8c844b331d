// The button glyphs: one small vector drawing per button type, in the button's flipped
// coordinates (y down).
#include <QFontMetricsF>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "ui/NSCustomButton.h"
#include "ui/NegativeImage.h"
#include "ui/RoundedBezierPath.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UITheme.h"
#include "ui/UIThemeManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

using namespace theme_detail;

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QRectF moved(const QRectF& rect, double dx, double dy)
{
    return rect.translated(dx, dy);
}

void frameRect(ViewPainter& view, const QRectF& r, const QColor& color)
{
    fillFrame(view.painter(), r, color);
}

void strokeLine(ViewPainter& view, QPointF from, QPointF to, const QColor& color, double width, Qt::PenCapStyle cap)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    view.painter().strokePath(path, QPen(color, width, Qt::SolidLine, cap));
}

void strokePath(ViewPainter& view, const QPainterPath& path, const QColor& color, double width)
{
    view.painter().strokePath(path, QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

// The twelve corners of the X of the close and delete widgets on the square of `side` at
// `origin`: `edge` and `arm` in from the edges, `inner` from the centre.
QPainterPath crossPath(QPointF origin, double side, double edge, double arm, double inner)
{
    const auto at = [&](double fx, double fy) { return origin + QPointF(fx * side, fy * side); };
    const double mid = 0.5;
    return polygonPath({at(arm, edge), at(edge, arm), at(mid - inner, mid), at(edge, 1 - arm), at(arm, 1 - edge),
                        at(mid, mid + inner), at(1 - arm, 1 - edge), at(1 - edge, 1 - arm), at(mid + inner, mid),
                        at(1 - edge, arm), at(1 - arm, edge), at(mid, mid - inner)});
}

// One line of text at the measured size with its top-left corner at `topLeft`.
void drawTextAt(ViewPainter& view, const QString& text, QPointF topLeft, const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    view.drawTextUpright(text, QRectF(topLeft, QSizeF(metrics.horizontalAdvance(text), metrics.height())), font, color);
}

// A grid of `columns` x `rows` cells in G with gaps of W/16 and H/16; `fill` chooses each
// cell's colour (invalid: not drawn). `firstColumn` shifts the columns by whole pitches.
template <class Fill>
void drawGrid(ViewPainter& view, const QRectF& g, double w, double h, int columns, int rows, int cellsAcross,
              int cellsDown, double firstColumn, Fill fill)
{
    const double gapX = w / 16, gapY = h / 16;
    const double cellW = (g.width() - (cellsAcross - 1) * gapX) / cellsAcross;
    const double cellH = (g.height() - (cellsDown - 1) * gapY) / cellsDown;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const QColor color = fill(column, row);
            if (!color.isValid()) continue;
            view.fill(
                QRectF(g.x() + (firstColumn + column) * (cellW + gapX), g.y() + row * (cellH + gapY), cellW, cellH),
                color);
        }
    }
}

QFont buttonFont()
{
    if (UITheme* theme = UIThemeManager::theme()) return theme->defaultButtonFont();
    return QFont();
}

}  // namespace

void NSCustomButtonCell::drawRectInRect(ViewPainter& view, const QRectF& rect, const QColor& color)
{
    view.painter().setBrush(color);
    view.fill(rect, color);
}

void NSCustomButtonCell::drawTriangle(ViewPainter& view, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                                      const QColor& color)
{
    view.fill(polygonPath({p1, p2, p3}), color);
}

void NSCustomButtonCell::drawTriangleInRect(ViewPainter& view, const QRectF& r, const QColor& color, uint32_t direction)
{
    view.painter().setBrush(color);
    const double x0 = r.left(), x1 = r.right(), y0 = r.top(), y1 = r.bottom();
    const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    switch (direction) {
        case 0:
            drawTriangle(view, {x0, y0}, {x1, y0}, {xm, y1}, color);
            break;
        case 1:
            drawTriangle(view, {x0, y1}, {x1, y1}, {xm, y0}, color);
            break;
        case 2:
            drawTriangle(view, {x1, y0}, {x1, y1}, {x0, ym}, color);
            break;
        case 3:
            drawTriangle(view, {x0, y0}, {x0, y1}, {x1, ym}, color);
            break;
        default:
            break;
    }
}

void NSCustomButtonCell::drawButtonInner(ViewPainter& view, const QRectF& rect, bool /*lower*/, const QColor& color,
                                         const NSCustomButtonCell& cell, bool uppercaseText)
{
    const uint32_t type = cell.CBType();
    if (type > 44) return;
    const QRectF R = inset(rect, 1, 1);
    const double x = R.x(), y = R.y(), W = R.width(), H = R.height();
    // Half and quarter colours replace the alpha (a disabled glyph's 0.05 too).
    const QColor half = withAlpha(color, 0.5);
    const QColor quarter = withAlpha(color, 0.25);
    view.painter().setBrush(color);
    switch (type) {
        case 0:
            drawTriangleInRect(view, moved(inset(R, 5, 4), 1, 0), color, 3);
            break;
        case 1:
            drawRectInRect(view, inset(R, W / 4, W / 4), color);
            break;
        case 2:
            drawTriangleInRect(view, moved(inset(R, 5, 4), -1, 0), color, 2);
            break;
        case 3:
            drawTriangleInRect(view, moved(inset(R, 4, 5), 0, -2), color, 1);
            drawRectInRect(view, moved(inset(R, 4, 7), 0, 3), color);
            break;
        case 4:
            drawTriangleInRect(view, inset(R, 5, 4), color, 2);
            drawRectInRect(view, moved(inset(R, 7, 4), -3, 0), color);
            break;
        case 5:
            drawTriangleInRect(view, moved(inset(R, 5, 4), -1, 0), color, 3);
            drawTriangleInRect(view, moved(inset(R, 5, 4), 3, 0), color, 3);
            break;
        case 6:
            drawTriangleInRect(view, moved(inset(R, 5, 4), 1, 0), color, 2);
            drawTriangleInRect(view, moved(inset(R, 6, 4), -3, 0), color, 2);
            break;
        case 7:
            view.fill(bezierPathWithRoundedRect(inset(R, 2.5, 3.5), 2), color);
            drawRectInRect(view, moved(inset(R, 6, 5), 0, -3), color);
            break;
        case 8: {
            const QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap);
            QPainterPath first;
            first.moveTo(x + 3, y + 4);
            appendArcFromPointToPoint(first, {x + W - 3, y + 5}, {x + W - 3, y + 8}, 8);
            view.painter().strokePath(first, pen);
            QPainterPath second;
            second.moveTo(x + W - 3, y + 4);
            appendArcFromPointToPoint(second, {x + 3, y + 5}, {x + 3, y + 8}, 8);
            view.painter().strokePath(second, QPen(half, 2, Qt::SolidLine, Qt::RoundCap));
            break;
        }
        case 9:
            drawTriangleInRect(view, moved(inset(R, 4, 4), 0, -1), color, 0);
            drawRectInRect(view, moved(inset(R, 4, 6), 0, 3), color);
            break;
        case 10: {
            const QRectF r = inset(R, 4, 2.5);
            const double capBottoms[2] = {2.5, 4.0};
            const double xs[2] = {r.left(), r.right()};
            for (int i = 0; i < 2; ++i) {
                strokeLine(view, {xs[i], r.top()}, {xs[i], r.bottom()}, color, 1, Qt::RoundCap);
                view.fill(QRectF(xs[i] - 2, r.top() + capBottoms[i] - 2, 4, 2), color);
            }
            break;
        }
        case 11: {
            drawRectInRect(view, QRectF(x + W / 8, y + H / 2 - H / 32 + H / 4, W - W / 4, H / 16), color);
            drawRectInRect(view, moved(inset(R, 7 * W / 16, 3 * H / 8), 0, H / 4), color);
            const QRectF arrows = moved(inset(R, 13 * W / 32, 5 * H / 16), 0, -5 * H / 32);
            drawTriangleInRect(view, moved(arrows, 7 * W / 32, 0), color, 3);
            drawTriangleInRect(view, moved(arrows, -7 * W / 32, 0), color, 2);
            break;
        }
        case 12:
            drawTriangleInRect(view, moved(inset(R, 6, 4.5), -3, 0), color, 2);
            drawTriangleInRect(view, moved(inset(R, 6, 4.5), 3, 0), color, 3);
            break;
        case 13: {
            strokePath(view, ovalPath(inset(R, 3 * W / 16, 3 * H / 16)), color, 1);
            const QRectF arrows = inset(R, 3 * W / 8, 9 * H / 32);
            drawTriangleInRect(view, moved(arrows, 0, H / 4), color, 2);
            drawTriangleInRect(view, moved(arrows, 0, -H / 4), color, 3);
            break;
        }
        case 14:
            strokePath(view, ovalPath(moved(inset(R, 5, 5), 0, 2)), color, 1.5);
            strokePath(view, ovalPath(moved(inset(R, 5, 5), 0, -2)), color, 1.5);
            break;
        case 15: {
            const QRectF s = inset(R, 2, 2);
            frameRect(view, s, color);
            drawRectInRect(view, moved(inset(s, 2, 3), 0, -2), color);
            frameRect(view, moved(inset(s, 3, 4.5), 0, 4.5), color);
            break;
        }
        case 16: {
            const QRectF a = moved(inset(R, 3, 3.5), 0, 1.5);
            const QRectF c = moved(inset(R, 2, 6.5), 0, -3.5);
            frameRect(view, a, color);
            frameRect(view, inset(a, 3, 0), color);
            frameRect(view, c, color);
            frameRect(view, moved(inset(c, 4, 1), 0, -2), color);
            break;
        }
        case 17: {
            const QRectF e = inset(R, 1, 3);
            view.fill(inset(e, 2, 2), half);
            strokePath(view, rectPath(inset(e, 0.5, 0.5)), color, 1);
            break;
        }
        case 18: {
            const QRectF s = inset(R, 2, 2);
            const double l = s.left(), t = s.top(), r = s.right(), b = s.bottom();
            drawTriangle(view, {l, t}, {l + 4, t}, {l, t + 4}, color);
            drawTriangle(view, {r, t}, {r - 4, t}, {r, t + 4}, color);
            drawTriangle(view, {l, b}, {l + 4, b}, {l, b - 4}, color);
            drawTriangle(view, {r, b}, {r - 4, b}, {r, b - 4}, color);
            strokeLine(view, {l + 1, t + 1}, {r - 1, b - 1}, color, 1, Qt::FlatCap);
            strokeLine(view, {r - 1, t + 1}, {l + 1, b - 1}, color, 1, Qt::FlatCap);
            drawRectInRect(view, inset(R, 4, 4), color);
            break;
        }
        case 19: {
            const QRectF r = inset(R, 4, 3);
            const double xs[3] = {r.left(), r.center().x(), r.right()};
            const double knobs[3] = {2.5, 7.0, 4.0};
            for (int i = 0; i < 3; ++i) {
                strokeLine(view, {xs[i], r.top()}, {xs[i], r.bottom()}, color, 1, Qt::RoundCap);
                view.fill(circlePath({xs[i], r.top() + knobs[i]}, 2), color);
            }
            break;
        }
        case 20: {
            const QRectF g = inset(R, W / 8, H / 8);
            drawGrid(view, g, W, H, 3, 3, 3, 3, 0, [&](int, int) { return half; });
            drawGrid(view, g, W, H, 3, 3, 3, 3, 0, [&](int column, int row) {
                const bool lit = (column == 0 && row == 1) || (column == 1 && row == 0) || (column == 2 && row == 2);
                return lit ? color : QColor();
            });
            break;
        }
        case 21:
            drawGrid(view, inset(R, W / 8, H / 8), W, H, 2, 3, 3, 3, 0.5, [&](int, int) { return color; });
            break;
        case 22: {
            const QRectF r = inset(R, 4, 2);
            strokeLine(view, {r.left(), r.top() + 3}, {r.right(), r.top() + 3}, color, 1, Qt::FlatCap);
            strokeLine(view, {r.left(), r.top() + 9}, {r.right(), r.top() + 9}, color, 1, Qt::FlatCap);
            strokeLine(view, {r.left(), r.top()}, {r.left(), r.bottom()}, color, 3, Qt::FlatCap);
            strokeLine(view, {r.right(), r.top()}, {r.right(), r.bottom()}, color, 3, Qt::FlatCap);
            break;
        }
        case 23: {
            const QRectF r = inset(R, 4, 3.5);
            for (int row = 0; row < 5; ++row) {
                const double rowY = r.top() + 2 * row;
                strokeLine(view, {r.left(), rowY}, {r.left() + 1, rowY}, color, 1, Qt::FlatCap);
                strokeLine(view, {r.left() + 2, rowY}, {r.right(), rowY}, color, 1, Qt::FlatCap);
            }
            break;
        }
        case 24:
            frameRect(view, moved(inset(R, 3, 3), -1, -1), color);
            frameRect(view, moved(inset(R, 3, 3), 1, 1), color);
            break;
        case 25: {
            strokePath(view, rectPath(inset(R, 2.5, 3.5)), color, 1);
            const QRectF t = moved(inset(R, 5.5, 5.5), 0.5, 0);
            drawTriangle(view, t.bottomLeft(), {t.right(), t.center().y()}, t.topLeft(), color);
            break;
        }
        case 26:
        case 27:
        case 28:
        case 29: {
            // 27, 28 and 29 light the left, right or middle square.
            const int lit = type == 27 ? 0 : type == 28 ? 2 : type == 29 ? 1 : -1;
            for (int i = 0; i < 3; ++i) {
                const QColor square = type == 26 || i == lit ? color : quarter;
                drawRectInRect(view, moved(inset(R, 6, 6), (i - 1) * 5.0, 0), square);
            }
            break;
        }
        case 30:
            view.fill(crossPath(R.topLeft(), W, 0.1, 0.25, 0.15), color);
            break;
        case 31: {
            const QRectF r = inset(R, 1, 1);
            view.fill(crossPath(r.topLeft(), r.width(), 1.0 / 14, 5.0 / 28, 3.0 / 28), color);
            break;
        }
        case 32:
            drawTriangle(view, {x + 1, y + H - 1}, {x + 6, y + H - 4}, {x + 4, y + H - 6}, color);
            drawTriangle(view, {x + 8, y + H - 8}, {x + 2.5, y + H - 7.25}, {x + 7.25, y + H - 2.5}, color);
            drawTriangle(view, {x + 6, y + H - 6}, {x + 10.5, y + H - 7}, {x + 7, y + H - 10.5}, color);
            break;
        case 33: {
            strokePath(view, ovalPath(inset(R, 1, 1)), color, 1.5);
            const QFont font = buttonFont();
            const QFontMetricsF metrics(font);
            const QString mark = QStringLiteral("!");
            drawTextAt(view, mark,
                       {x + W / 2 - metrics.horizontalAdvance(mark) / 2 + 0.5,
                        y + std::trunc(H / 2 - metrics.height() / 2) + 1},
                       font, color);
            break;
        }
        case 34:
        case 35: {
            const QString text = uppercaseText ? cell.title().toUpper() : cell.title();
            if (text.isEmpty()) break;
            const QFont font = buttonFont();
            const QFontMetricsF metrics(font);
            const double top = y + std::trunc(H / 2 - metrics.height() / 2) + 1;
            const double left = type == 34 ? x + H : x + std::trunc(W / 2 - metrics.horizontalAdvance(text) / 2);
            drawTextAt(view, text, {left, top}, font, color);
            break;
        }
        case 36: {
            if (cell.image().isNull()) break;
            const bool on = cell.state() == 1;
            const QImage image =
                cell.CBSubType() == 1 && cell.isEnabled() && on ? negativeImage(cell.image()) : cell.image();
            QPainter& painter = view.painter();
            painter.save();
            painter.setOpacity(!cell.isEnabled() ? 0.1 : on ? 1.0 : 0.75);
            view.drawImageUpright(image, R);
            painter.restore();
            break;
        }
        case 44:
            drawGrid(view, inset(R, W / 8, H / 8), W, H, 4, 4, 4, 4, 0, [&](int, int) { return color; });
            break;
        default:
            break;  // 37-43: the background says it all
    }
}

}  // namespace prasket
