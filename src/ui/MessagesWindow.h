// The application shell's small window pieces. MessagesWindowController runs the "Messages"
// window, a log of user-visible messages (also written to the log file) that keeps what
// arrives before its text view exists. MessagesView frames one 32-point box per message.
// HideMouseView is the full-screen output's content view: black, the cursor hidden while it
// is over the picture, and a double click leaves full screen.
//
// Main thread only.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prasket {

namespace platform {
class UserDefaults;
}

class MessagesWindowController {
public:
    static constexpr const char* kFrameName = "MessagesWinController";

    // Places the window at its saved frame, or centred on the screen when none was saved.
    MessagesWindowController(QWidget* window, platform::UserDefaults& defaults);
    ~MessagesWindowController();

    void setMessageView(QPlainTextEdit* view) { _messageView = view; }
    // Logs the message, then shows it, or keeps it until the window is first shown with a view.
    void addMessage(const std::optional<std::string>& message);
    // The same for a message that is already in the log.
    void addLoggedMessage(const std::string& message);
    void addMessageToView(const std::string& message);
    // Moves the kept messages into the view, oldest first, and shows the window.
    void showWindow();
    size_t queuedCount() const { return _messageArray.size(); }
    // Stores the window's frame under its name (the application calls it as the window moves).
    void saveFrame();

private:
    QWidget* _window;
    platform::UserDefaults& _defaults;
    QPlainTextEdit* _messageView = nullptr;
    std::vector<std::string> _messageArray;
};

class MessagesView : public QWidget {
public:
    using QWidget::QWidget;
    void setArray(const std::vector<std::string>* messages);
    // 32 points per message, at least the visible height; empty with no messages.
    void calculateFrame(const QSize& visibleArea);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<std::string>* _messageArray = nullptr;
};

class HideMouseView : public QWidget {
public:
    explicit HideMouseView(QWidget* parent = nullptr);
    ~HideMouseView() override;

    void setTitle(const QString& title) { _title = title; }
    void setDoubleClickAction(std::function<void()> action) { _doubleClick = std::move(action); }
    // Starts hiding the cursor over the view; hides it at once when the cursor is already there.
    void addTrackingRect();
    // Stops, showing the cursor again if this view hid it.
    void removeTrackingRect();
    bool hidesCursor() const { return _hidden; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hideCursor();
    void showCursor();

    QString _title;
    bool _tracking = false;
    bool _hidden = false;
    std::function<void()> _doubleClick;
};

}  // namespace prasket
