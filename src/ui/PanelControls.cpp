#include "ui/PanelControls.h"

#include "core/ActionObject.h"
#include "ui/ColorManager.h"
#include "ui/NSCustomButton.h"

namespace prasket {

QColor namedColor(const char* name)
{
    return ColorManager::getColor(ColorManager::getColorIDForName(name));
}

QString standardWidgetStyle()
{
    return QString(
               "QListWidget, QLineEdit, QPlainTextEdit, QToolButton { background: %1; color: %2; "
               "border: 1px solid %3; } QListWidget::item:selected { background: %4; }")
        .arg(namedColor("ControlBackground").name(), namedColor("ControlInner").name(),
             namedColor("ControlFrame").name(), namedColor("ControlHighlight").name());
}

NSCustomButton* textButton(QWidget* parent, const QRect& frame, uint32_t type, const QString& title,
                           std::function<void()> action, bool momentary)
{
    auto* button = new NSCustomButton(frame, parent);
    button->setCBType(type);
    button->setTitle(title);
    button->setInstantaneous(momentary);
    button->setAction(ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    return button;
}

}  // namespace prasket
