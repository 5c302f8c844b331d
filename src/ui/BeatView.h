// BeatView: the small four-lamp indicator on each effect panel that lights the current beat
// within a four-beat bar. The main thread's poll feeds it the deck's beat position and whether
// the deck has media; it redraws only when the whole beat or the enabled flag changes, so at
// most four times a bar. The current theme draws it.
//
// The view is not flipped (y up). Main thread only.
#pragma once

#include <QRectF>
#include <QWidget>

#include <cstdint>

namespace prasket {

class BeatView : public QWidget {
public:
    explicit BeatView(const QRect& frame, QWidget* parent = nullptr);

    // The beat position, truncated toward zero to the lamp index 0-3; other values light none.
    void setBeat(float beat);
    uint32_t beat() const { return _beat; }
    uint32_t maxBeats() const { return _maxBeats; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t _maxBeats = 4;
    uint32_t _beat = 0;
    bool _enabled = true;
};

}  // namespace prasket
