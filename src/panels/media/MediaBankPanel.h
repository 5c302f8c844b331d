// MediaBankPanel: what the media window shows: the media bank's row of slots and, at its right
// end, the trash that takes bank items dragged onto it (a double click on it empties the bank).
//
// Main thread only.
#pragma once

#include <QWidget>

#include "panels/media/MediaBankView.h"

namespace prasket {

class FileDropView;

class MediaBankPanel : public QWidget {
public:
    // The size it starts with; the media window gives it its own and it follows.
    static constexpr int kWidth = 962;
    static constexpr int kHeight = 52;

    explicit MediaBankPanel(QWidget* parent = nullptr);

    MediaBankView* mediaBankView() const { return _mediaBankView; }
    FileDropView* trash() const { return _trash; }
    void setBank(MediaBank* bank);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MediaBankView* _mediaBankView;
    FileDropView* _trash;
};

}  // namespace prasket
