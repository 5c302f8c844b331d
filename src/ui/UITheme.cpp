#include "ui/UITheme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "ui/ColorManager.h"
#include "ui/ThemeDrawingUtils.h"

namespace prasket {

using theme_detail::blendColor;

QColor UITheme::panelBackground() const
{
    return ColorManager::getColor(0);
}

QPalette UITheme::standardPalette() const
{
    StandardColours colours;
    colours.window = ColorManager::getColor(0);
    colours.windowText = ColorManager::getColor(15);
    colours.base = ColorManager::getColor(6);
    colours.text = ColorManager::getColor(15);
    colours.button = ColorManager::getColor(1);
    colours.highlight = ColorManager::getColor(8);
    colours.highlightedText = ColorManager::getColor(16);
    return standardPaletteFrom(colours);
}

QPalette standardPaletteFrom(const StandardColours& colours)
{
    QPalette palette;
    const bool darkWindow = colours.window.lightnessF() < 0.5;
    const QColor disabledText = blendColor(colours.windowText, colours.window, 0.5);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, colours.window);
        palette.setColor(group, QPalette::WindowText, disabled ? disabledText : colours.windowText);
        palette.setColor(group, QPalette::Base, disabled ? colours.window : colours.base);
        palette.setColor(group, QPalette::AlternateBase, blendColor(colours.base, colours.window, 0.5));
        palette.setColor(group, QPalette::Text, disabled ? disabledText : colours.text);
        palette.setColor(group, QPalette::PlaceholderText, disabledText);
        palette.setColor(group, QPalette::Button, colours.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? disabledText : colours.windowText);
        palette.setColor(group, QPalette::BrightText, darkWindow ? QColor(Qt::white) : QColor(Qt::black));
        palette.setColor(group, QPalette::ToolTipBase, colours.base);
        palette.setColor(group, QPalette::ToolTipText, colours.text);
        palette.setColor(group, QPalette::Highlight,
                         disabled ? blendColor(colours.highlight, colours.window, 0.5) : colours.highlight);
        palette.setColor(group, QPalette::HighlightedText, colours.highlightedText);
        palette.setColor(group, QPalette::Link, colours.highlight);
        palette.setColor(group, QPalette::LinkVisited, colours.highlight);
        // The bevels Fusion draws from these: a little lighter and darker than the buttons.
        palette.setColor(group, QPalette::Light, colours.button.lighter(130));
        palette.setColor(group, QPalette::Midlight, colours.button.lighter(115));
        palette.setColor(group, QPalette::Mid, colours.button.darker(130));
        palette.setColor(group, QPalette::Dark, colours.button.darker(160));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return palette;
}

namespace {

// Fusion outlines a check box in the window colour made darker, which vanishes on a dark window
// whose fields are as dark: an unticked box could not be told from no control. The box gets a
// frame half way between the window's text and the window, readable on every theme.
class StandardLookStyle : public QProxyStyle {
public:
    explicit StandardLookStyle(QStyle* fusion) : QProxyStyle(fusion) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox || !painter) return;
        const QPalette& palette = option->palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(blendColor(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.5));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

}  // namespace

void applyStandardLook(const UITheme* theme)
{
    if (!theme || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // The desktop's own style may ignore the palette (and knows nothing of a dark room); Fusion
    // draws every standard widget from it.
    if (!dynamic_cast<StandardLookStyle*>(QApplication::style()))
        if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(new StandardLookStyle(fusion));
    QApplication::setPalette(theme->standardPalette());
    // A desktop's own file, colour and font dialogs would not take the palette.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

}  // namespace prasket
