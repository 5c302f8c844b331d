#include "panels/media/MediaBankPanel.h"

#include "ui/DropViews.h"

namespace prasket {

MediaBankPanel::MediaBankPanel(QWidget* parent)
    : QWidget(parent), _mediaBankView(new MediaBankView(this)), _trash(new FileDropView(this))
{
    resize(kWidth, kHeight);
    // 860 points give 16 slots of 50 with gaps of 4; 38 high keeps them 4:3.
    _mediaBankView->setGeometry(4, 4, 860, 38);
    _trash->setGeometry(872, 4, 28, 38);
    _trash->setToolTip("Drop a media bank item here to remove it; double-click to clear the bank");
}

void MediaBankPanel::setBank(MediaBank* bank)
{
    _mediaBankView->setBank(bank);
    _trash->setMediaBank(bank, [this] { _mediaBankView->update(); });
}

}  // namespace prasket
