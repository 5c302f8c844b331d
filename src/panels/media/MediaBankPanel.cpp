/*
 * Lays out the bank's slots and the trash side by side and gives both the same bank.
 */
#include "panels/media/MediaBankPanel.h"

#include "ui/DropViews.h"

#include <algorithm>

namespace prasket {

MediaBankPanel::MediaBankPanel(QWidget* parent)
    : QWidget(parent), _mediaBankView(new MediaBankView(this)), _trash(new FileDropView(this))
{
    resize(kWidth, kHeight);
    _trash->setToolTip("Drop a media bank item here to remove it; double-click to clear the bank");
}

void MediaBankPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The slots take the width but the trash's; the window's height keeps them 4:3.
    constexpr int kMargin = 5, kTrashWidth = 22;
    // At 962 by 52 the slots get 936 by 42 and the trash starts at 940; the clamps keep a tiny
    // window from giving negative sizes.
    const int height = std::max(0, this->height() - 2 * kMargin);
    _mediaBankView->setGeometry(0, kMargin, std::max(0, width() - kTrashWidth - 4), height);
    _trash->setGeometry(width() - kTrashWidth, kMargin, kTrashWidth, height);
}

void MediaBankPanel::setBank(MediaBank* bank)
{
    _mediaBankView->setBank(bank);
    // Removing items through the trash does not repaint the slots, so it gets a callback that
    // does.
    _trash->setMediaBank(bank, [this] { _mediaBankView->update(); });
}

}  // namespace prasket
