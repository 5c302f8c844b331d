// A transparent box that outlines the views registered with it: a one-point frame in the
// interface colour "ControlFrame" one point outside each view. It draws nothing else, so the
// window's background shows through. Registered views may lie anywhere in the box's window.
//
// Main thread only.
#pragma once

#include <QWidget>

#include "ui/ViewOutlines.h"

namespace prasket {

class NSCustomBox : public QWidget {
public:
    explicit NSCustomBox(QWidget* parent = nullptr);

    // Outlines `view` from now on; null is ignored.
    void frameWindow(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewOutlines _frameWindowArray;
};

}  // namespace prasket
