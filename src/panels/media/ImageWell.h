// ImageWell: the picture input of a composition panel. It takes a picture file dropped on it,
// shows it scaled into its frame, and reports the new picture to its owner.
//
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace prasket {

class ImageWell : public QWidget {
public:
    explicit ImageWell(QWidget* parent = nullptr);

    const QImage& image() const { return _image; }
    void setAction(std::function<void()> action) { _action = std::move(action); }
    // Takes a picture (a null one is refused) and reports it.
    bool takeImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QImage _image;
    std::function<void()> _action;
};

}  // namespace prasket
