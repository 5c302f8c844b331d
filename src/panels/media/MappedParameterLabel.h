// MappedParameterLabel: the small grey tag ("Slider 3", "Button 1") beside a generated parameter
// control, naming the parameter control it is bound to. It is itself MIDI-mappable: in mapping
// mode it shows the control's mapping state and a click on it starts MIDI learn for that control.
//
// Main thread only.
#pragma once

#include <QWidget>

#include "ui/MappableControl.h"

namespace prasket {

class MappedParameterLabel : public MappableWidget<QWidget> {
public:
    explicit MappedParameterLabel(const QRect& frame, QWidget* parent = nullptr);

    void setTitle(const QString& title) { _title = title; }
    const QString& title() const { return _title; }
    // As wide as the title plus one height (at least as wide as high); origin and height stay.
    void sizeToFit();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont titleFont();

    QString _title;
};

}  // namespace prasket
