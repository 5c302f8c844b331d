// Tarnlet's window: a small borderless HUD window with a black body, a dark grey title bar
// with the title centred in white, and a close widget that puts the window away without
// quitting Tarnlet. It cannot be resized; dragging its background moves it. The pin widget
// (not shown by Tarnlet) would switch the window between the floating and the normal level
// and remember the choice under `mainWindowFloats`.
//
// Main thread only.
#pragma once

#include <functional>

#include "ui/HUDWindow.h"

class QToolButton;

namespace prasket::platform {
class UserDefaults;
}

namespace prasket::tarnlet {

class HUDWindow : public prasket::HUDWindow {
public:
    HUDWindow(const QSize& contentSize, platform::UserDefaults& defaults, QWidget* parent = nullptr);

    QToolButton* closeWidget() const { return _closeButton; }
    QToolButton* pinWidget() const { return _pinButton; }
    void addPinWidget();
    void onPin();

    // The floating level keeps the window above normal windows.
    bool isFloating() const;
    void setFloating(bool floating);

    // What the close widget does; hiding the window unless the owner says otherwise.
    void setCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addCloseWidget();
    QToolButton* makeWidget(const QIcon& icon, const QRect& frame);

    platform::UserDefaults& defaults_;
    QToolButton* _closeButton = nullptr;  // children of the content view
    QToolButton* _pinButton = nullptr;
    std::function<void()> closeAction_;
};

}  // namespace prasket::tarnlet
