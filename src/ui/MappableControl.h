// MappableControl: the part of the control contract that every MIDI-mappable widget of the
// interface kit shares, held by the widget as a member. It creates the widget's
// ControlMapHelper with the widget's frame at that moment and the widget as parent (which
// registers it), offers each mouse event to the helper before the widget handles it, draws
// the mapping overlay after the widget's own drawing, and detaches the helper from the
// registry when the widget goes.
//
// Main thread only.
#pragma once

#include <QPointF>

#include <memory>
#include <string>

#include "ui/ControlMapHelper.h"

class QMouseEvent;
class QPainter;
class QWidget;

namespace prasket {

class MappableControl {
public:
    explicit MappableControl(QWidget* control);
    ~MappableControl();
    MappableControl(const MappableControl&) = delete;
    MappableControl& operator=(const MappableControl&) = delete;

    ControlMapHelper* controlMapHelper() const { return _controlMapHelper.get(); }
    void setControlKey(const std::string& key) { _controlMapHelper->setControlKey(key); }

    // True when the helper takes the event (a learn click and the drag and release that end
    // it); the widget then does nothing else with it.
    bool offerMouseDown(const QMouseEvent& event);
    bool offerMouseDragged() const { return _controlMapHelper->mouseDragged(); }
    bool offerMouseUp() { return _controlMapHelper->mouseUp(); }

    void drawControlState(QPainter& painter) const;

private:
    QWidget* control_;
    std::unique_ptr<ControlMapHelper> _controlMapHelper;
};

}  // namespace prasket
