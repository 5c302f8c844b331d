// PanelView: the root view of the mixer's panels (effect, transition, transport), never smaller
// than the size it was made with. It fills
// itself with the interface's background colour, so a panel looks the same wherever a window
// places it, and lets the keys that none of its controls take travel on to its window, which
// forwards them to the DJ software.
//
// Also the small pieces the three panels are built from: a caption label and a value reporter
// that stands in for it, tied so that the reporter lets go of the label when the label goes.
//
// Main thread only.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

namespace prasket {

class CustomLabel;
class TitledValueReporter;

class PanelView : public QWidget {
public:
    PanelView(const QSize& size, const QString& name, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A centred caption in `frame`.
CustomLabel* makeCaption(const QRect& frame, const QString& text, QWidget* parent);
// A reporter over `label`; it forgets the label when the label is destroyed.
std::shared_ptr<TitledValueReporter> makeReporter(CustomLabel* label);

}  // namespace prasket
