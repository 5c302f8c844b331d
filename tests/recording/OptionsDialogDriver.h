// Answers the next modal options dialog the way a user does: once the dialog of type `Dialog`
// is up, `fill` sets its controls, then OK (or Cancel) is pressed. Header-only.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace prasket::test {

template <class Dialog>
void answerNextDialog(std::function<void(Dialog&)> fill, bool confirm = true)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fill, confirm] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        if (fill) fill(*dialog);
        dialog->buttons()->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    timer->start();
}

}  // namespace prasket::test
