// NSCustomIndicator: a small status light. In its level form the theme draws one of four
// states from a level (the DJ-software connection light); in its activity form it draws
// itself, bright green at an event and fading to black over one second (the MIDI in and out
// lights, polled with the times of the last messages).
//
// NSCustomColorWell: a colour well drawn as a rounded swatch in the panels' style; a click
// opens the colour panel, whose choices set the well's colour and send its action.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "core/ActionObject.h"

namespace prasket {

class NSCustomIndicator : public QWidget {
public:
    explicit NSCustomIndicator(const QRect& frame, QWidget* parent = nullptr);

    double indicatorLevel() const { return _indicatorLevel; }
    // A changed level (or one that is not a number) redraws.
    void setIndicatorLevel(double level);
    // 3 below 0 or not a number, 2 below 0.5, 1 below 1, 0 from 1 up.
    int indicatorState() const;
    // Activity form: the light shows the time since the event at `eventTime` (seconds of
    // secondsNow), 0 at the event and 1 from a second on; a future time counts as 0.
    void updateAtTime(double eventTime);
    int32_t indicatorType() const { return _indicatorType; }
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

    // The clock of updateAtTime; tests give their own.
    using Clock = double (*)();
    static void setClock(Clock clock);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _indicatorLevel = -1.0;
    int32_t _indicatorType = 0;
};

class NSCustomColorWell : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<NSCustomColorWell>>;

    explicit NSCustomColorWell(const QRect& frame, QWidget* parent = nullptr);
    // Sets the colour without an action.
    void setColor(const QColor& color);
    const QColor& color() const { return _color; }
    void setAction(Action action) { _action = std::move(action); }
    // What a choice in the colour panel does: set the colour and send the action.
    void chooseColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color = Qt::white;
    Action _action;
};

}  // namespace prasket
