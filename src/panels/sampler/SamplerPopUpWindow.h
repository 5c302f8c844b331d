// SamplerPopUpWindow: the attached pop-up of a pad's settings button: a borderless window whose
// rounded face carries an arrow pointing at the button, placed below the button (above it when
// the screen has no room below). A click anywhere outside closes it, as the platform's pop-ups
// close; the close reports the time stamp of that click so that the same click, arriving at the
// button, does not open the pop-up again.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace prasket {

class SamplerPopUpWindow : public QWidget {
public:
    static constexpr int kMargin = 4;
    static constexpr int kArrowWidth = 16;
    static constexpr int kArrowHeight = 8;
    static constexpr int kDistance = 8;

    // Takes `content` as its child; `closed` runs once the window hides, with the time stamp of
    // the click that closed it (0 when it was closed otherwise).
    SamplerPopUpWindow(QWidget* content, QWidget* anchor, std::function<void(uint64_t closeTime)> closed);

    // Places the window at the anchor and shows it.
    void showAttached();
    bool arrowOnTop() const { return _arrowOnTop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* _content;
    QPointer<QWidget> _anchor;
    std::function<void(uint64_t)> _closed;
    uint64_t _closeTime = 0;
    bool _arrowOnTop = true;
    int _arrowX = 0;
};

}  // namespace prasket
