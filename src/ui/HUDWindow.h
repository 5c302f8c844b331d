// A borderless, translucent window with rounded corners and a 19-point title bar that it
// draws itself, holding a CustomNSContentView over its whole area: dragging the background
// moves it, and, when made resizable, the bottom-right grip resizes it. Callers place their
// views inside contentView() below the title bar and their widgets at closeFrame() and
// pinFrame(). The colours and the title's alignment are given at creation, so that each
// window family (the application's panels, the launcher) keeps its own look.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/KeyForwarding.h"

namespace prasket {

class CustomNSContentView;

struct HUDWindowLook {
    QColor body;
    QColor titleBar;
    QColor titleText;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
};

class HUDWindow : public QWidget {
public:
    static constexpr int kTitleBarHeight = 19;
    static constexpr int kCornerRadius = 6;
    static constexpr int kWidgetSize = 13;

    // `contentSize` excludes the title bar, which the window adds on top.
    HUDWindow(const QSize& contentSize, const HUDWindowLook& look, bool resizable, QWidget* parent = nullptr);
    ~HUDWindow() override;

    CustomNSContentView* contentView() const { return _customContentView; }
    // The area below the title bar, in the window's coordinates.
    QRect contentRect() const;
    QRect closeFrame() const;
    QRect pinFrame() const;

    // Sets the title and draws the title bar anew.
    void setTitle(const QString& title);
    // The window's background at its current size: body, title bar and title.
    QImage sizedHUDBackground() const;
    // Draws the background anew (after the interface theme changed) and repaints.
    void refreshBackground();
    // Keys none of the window's views took go to the DJ software while this is set.
    void setExternalControlInterface(std::function<std::string()> processDescription)
    {
        _keyForwarder.setExternalControlInterface(std::move(processDescription));
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HUDWindowLook look_;
    KeyForwarder _keyForwarder;
    CustomNSContentView* _customContentView = nullptr;  // owned as a child
    QImage background_;
};

}  // namespace prasket
