// CustomLevelIndicator: a small level meter, a grey bar filled green from the left in
// proportion to the level (0..1). The recording windows show the input level with it.
//
// Main thread only.
#pragma once

#include <QWidget>

namespace prasket {

class CustomLevelIndicator : public QWidget {
public:
    explicit CustomLevelIndicator(const QRect& frame, QWidget* parent = nullptr);

    double audioLevel() const { return _level; }
    // Clamped to 0..1; redraws only when the level changed.
    void setAudioLevel(double level);
    bool isEnabled() const { return _enabled; }
    // A disabled meter is drawn empty.
    void setEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _level = 0.0;
    bool _enabled = true;
};

}  // namespace prasket
