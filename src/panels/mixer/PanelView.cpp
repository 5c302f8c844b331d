/*
 * Paints the panels' shared background and builds the captions and value reporters placed on them.
 * A reporter can outlive its label or go before it, so makeReporter ties the two through the
 * label's destroyed signal.
 */
#include "panels/mixer/PanelView.h"

#include <QPainter>

#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/TitledValueReporter.h"
#include "ui/UIThemeManager.h"

namespace prasket {

PanelView::PanelView(const QSize& size, const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    resize(size);
    setMinimumSize(size);
}

void PanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The theme's panel colour, so that the captions the theme draws on it stay readable.
    const UITheme* theme = UIThemeManager::theme();
    // Without a theme, colour 0 fills the panel instead.
    painter.fillRect(rect(), theme ? theme->panelBackground() : ColorManager::getColor(0));
}

CustomLabel* makeCaption(const QRect& frame, const QString& text, QWidget* parent)
{
    auto* label = new CustomLabel(frame, parent);
    label->setTextAlignment(2);
    label->setString(text);
    return label;
}

std::shared_ptr<TitledValueReporter> makeReporter(CustomLabel* label)
{
    auto reporter = std::make_shared<TitledValueReporter>();
    reporter->setLabel(label);
    // The handler holds the reporter weakly, so the connection does not keep it alive and does
    // nothing once it has gone.
    std::weak_ptr<TitledValueReporter> weak = reporter;
    QObject::connect(label, &QObject::destroyed, [weak] {
        if (auto alive = weak.lock()) alive->setLabel(nullptr);
    });
    return reporter;
}

}  // namespace prasket
