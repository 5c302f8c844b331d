// MappableControl: the part of the control contract that every MIDI-mappable widget of the
// interface kit shares, held by the widget as a member. It creates the widget's
// ControlMapHelper with the widget's frame at that moment and the widget as parent (which
// registers it), offers each mouse event to the helper before the widget handles it, draws
// the mapping overlay after the widget's own drawing, and detaches the helper from the
// registry when the widget goes.
//
// Main thread only.
#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QPointF>

#include <memory>
#include <string>
#include <utility>

#include "ui/ControlMapHelper.h"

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

// A Qt control made mappable as a whole: mouse events go to the helper first and reach the
// control's own handling only when the helper does not take them; the overlay is drawn over
// the control's own drawing.
template <class Control>
class MappableWidget : public Control {
public:
    template <class... Arguments>
    explicit MappableWidget(Arguments&&... arguments) : Control(std::forward<Arguments>(arguments)...), mappable_(this)
    {
    }

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!mappable_.offerMouseDown(*event)) Control::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!mappable_.offerMouseDragged()) Control::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!mappable_.offerMouseUp()) Control::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        Control::paintEvent(event);
        QPainter painter(this);
        mappable_.drawControlState(painter);
    }

private:
    MappableControl mappable_;
};

}  // namespace prasket
