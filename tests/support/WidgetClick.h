// A left click (press and release) in the middle of a widget, delivered through Qt as a real
// one is. Header-only; for tests of widgets that are not QAbstractButtons.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace prasket::test {

inline void clickWidget(QWidget& widget)
{
    const QPointF centre = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(centre);
    // A real event also carries its place in the window (what mappable widgets hit-test).
    const QPointF inWindow = widget.mapTo(widget.window(), centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, inWindow, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
}

}  // namespace prasket::test
