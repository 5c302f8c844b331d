// "Export a Recording..." gone through as a performer goes through it, for the tests of the
// launched program: the file dialogs answered, the Export window's button clicked, and the
// event loop the export then runs in. Header-only.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ExportWindows.h"

namespace prasket::test {

// Answers each window as it comes up, every 50 ms from inside the export's own event loops: the
// recording is typed into the open dialog and the movie into the save dialog, the Export window's
// "Export..." is clicked once, and every other shown top-level window (a question, the Exporting
// window) goes to `other`. While it runs the program shows Qt's own dialogs, which a test can
// answer (a platform's native dialog is out of reach).
class ExportPerformer {
public:
    ExportPerformer(std::string recording, std::string movie, std::function<void(QWidget*)> other = {})
        : _recording(std::move(recording)), _movie(std::move(movie)), _other(std::move(other))
    {
        QObject::connect(&_timer, &QTimer::timeout, [this] { answerWindows(); });
    }
    ~ExportPerformer() { stop(); }
    ExportPerformer(const ExportPerformer&) = delete;
    ExportPerformer& operator=(const ExportPerformer&) = delete;

    void start()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        _timer.start(50);
    }
    void stop()
    {
        _timer.stop();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    }

    bool exportClicked() const { return _exportClicked; }
    // The folder each file dialog opened in, in turn.
    const std::vector<std::string>& dialogFolders() const { return _dialogFolders; }

private:
    void answerWindows()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) continue;
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                // Typed into the name field, as a user would; the dialog takes a whole path there.
                const bool opening = dialog->acceptMode() == QFileDialog::AcceptOpen;
                _dialogFolders.push_back(dialog->directory().absolutePath().toStdString());
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(opening ? _recording : _movie));
                static_cast<QDialog*>(dialog)->accept();  // through QDialog: QFileDialog hides it
            } else if (dynamic_cast<ExportWindow*>(widget)) {
                if (_exportClicked) continue;
                for (QPushButton* button : widget->findChildren<QPushButton*>())
                    if (button->text() == "Export...") {
                        _exportClicked = true;
                        // Later, from the event loop: the export's own dialogs need this timer free.
                        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
                        break;
                    }
            } else if (_other) {
                _other(widget);
            }
        }
    }

    std::string _recording, _movie;
    std::function<void(QWidget*)> _other;
    QTimer _timer;
    bool _exportClicked = false;
    std::vector<std::string> _dialogFolders;
};

// Runs the application's event loop, `first` called from its start, until something ends it; the
// status it ended with, or 99 once `limit` has passed (the limit bounds the test only).
inline int execWithin(std::chrono::seconds limit, std::function<void()> first)
{
    QTimer held;
    held.setSingleShot(true);
    QObject::connect(&held, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    held.start(limit);
    QTimer::singleShot(0, std::move(first));
    return QApplication::exec();
}

}  // namespace prasket::test
