// ColorWell: a small swatch showing a colour; a click opens the colour chooser, and a chosen
// colour is reported to the owner. Setting the colour from code reports nothing.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace prasket {

class ColorWell : public QWidget {
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    // Told of every colour the user picks.
    void setAction(std::function<void()> action) { _action = std::move(action); }
    // What a pick in the chooser does: takes the colour and reports it.
    void takeColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor _color = Qt::white;
    std::function<void()> _action;
};

}  // namespace prasket
