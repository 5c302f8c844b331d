// Choosing an item of the context menu that a right click opens, as a performer does: clicking
// it, or moving onto it and pressing Return. Header-only, for widget tests.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace prasket::test {

// Right-clicks `at` in `widget` and chooses the item titled `title` in the menu that opens.
// False when the menu has no such item (it is closed then).
inline bool chooseFromContextMenu(QWidget& widget, QPoint at, const QString& title, bool byKeys)
{
    const auto send = [](QWidget& target, QEvent::Type type, QPoint point, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(point), target.mapToGlobal(QPointF(point)), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    };
    bool chosen = false;
    // Runs inside the menu's own event loop, once the menu is up.
    std::function<void()> pick = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return QTimer::singleShot(10, pick);
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == title) wanted = action;
        if (!wanted) {
            menu->close();
            return;
        }
        chosen = true;
        if (byKeys) {
            menu->setActiveAction(wanted);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &press);
            return;
        }
        const QPoint point = menu->actionGeometry(wanted).center();
        send(*menu, QEvent::MouseMove, point, Qt::NoButton);
        send(*menu, QEvent::MouseButtonPress, point, Qt::LeftButton);
        send(*menu, QEvent::MouseButtonRelease, point, Qt::LeftButton);
    };
    QTimer::singleShot(0, pick);
    send(widget, QEvent::MouseButtonPress, at, Qt::RightButton);
    send(widget, QEvent::MouseButtonRelease, at, Qt::RightButton);
    QApplication::processEvents();
    return chosen;
}

}  // namespace prasket::test
