/*
 * Looks up a colour by way of its ID, and builds a themed button whose callback needs no
 * arguments.
 */
#include "ui/PanelControls.h"

#include "core/ActionObject.h"
#include "ui/ColorManager.h"
#include "ui/NSCustomButton.h"

namespace prasket {

QColor namedColor(const char* name)
{
    return ColorManager::getColor(ColorManager::getColorIDForName(name));
}

NSCustomButton* textButton(QWidget* parent, const QRect& frame, uint32_t type, const QString& title,
                           std::function<void()> action, bool momentary)
{
    auto* button = new NSCustomButton(frame, parent);
    button->setCBType(type);
    button->setTitle(title);
    button->setInstantaneous(momentary);
    // The lambda holds its own copy of the callback, so the caller's may go away.
    button->setAction(ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    return button;
}

}  // namespace prasket
