// A transparent box that outlines the views registered with it (frameWindow): a one-point
// frame in the interface colour "ControlFrame" one point outside each view, as the button
// background view draws them. It draws nothing else and takes no clicks, so the window's
// background and the views below show and work through it. Registered views may lie anywhere
// in the box's window.
//
// Main thread only.
#pragma once

#include "ui/NSCustomButton.h"

namespace prasket {

class NSCustomBox : public NSCustomBackgroundView {
public:
    explicit NSCustomBox(QWidget* parent = nullptr);
};

}  // namespace prasket
