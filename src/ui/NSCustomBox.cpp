#include "ui/NSCustomBox.h"

namespace prasket {

NSCustomBox::NSCustomBox(QWidget* parent) : NSCustomBackgroundView(QRect(), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace prasket
