#include "ui/UIThemeManager.h"

#include <QApplication>
#include <QWidget>

#include "ui/HUDWindow.h"
#include "ui/PanelWindow.h"

namespace prasket {

namespace {
std::unique_ptr<UIThemeManager>& sharedManager()
{
    static std::unique_ptr<UIThemeManager> shared;
    return shared;
}
}  // namespace

UIThemeManager& UIThemeManager::defaultThemeManager()
{
    auto& shared = sharedManager();
    if (!shared) shared = std::make_unique<UIThemeManager>();
    return *shared;
}

UITheme* UIThemeManager::theme()
{
    const auto& shared = sharedManager();
    return shared ? shared->currentTheme() : nullptr;
}

void UIThemeManager::cleanUpDefaultThemeManager()
{
    sharedManager().reset();
}

void UIThemeManager::setTheme(std::shared_ptr<UITheme> theme)
{
    if (theme == _theme) return;
    _theme = std::move(theme);
    applyStandardLook(_theme.get());
    restyleStyleSheetWidgets();
    redrawEverything();
}

// A widget with a style sheet keeps the palette it was given when the sheet was applied (the
// previous theme's colours, such as white menu titles on the light window); applying its sheet
// afresh gives it the new palette.
void UIThemeManager::restyleStyleSheetWidgets()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* widget : QApplication::allWidgets()) {
        const QString sheet = widget->styleSheet();
        if (sheet.isEmpty()) continue;
        widget->setStyleSheet(QString());
        widget->setStyleSheet(sheet);
    }
}

void UIThemeManager::redrawEverything()
{
    if (!QApplication::instance()) return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* hud = dynamic_cast<HUDWindow*>(window)) hud->refreshBackground();
        if (auto* panel = dynamic_cast<PanelWindow*>(window)) panel->refreshBackground();
    }
    // All at once, after every background is ready.
    for (QWidget* window : windows) {
        window->update();
        for (QWidget* child : window->findChildren<QWidget*>())
            child->update();
    }
}

float themeListInset()
{
    const UITheme* theme = UIThemeManager::theme();
    return theme ? theme->listInset() : 0.0f;
}

float themeBankListInset()
{
    const UITheme* theme = UIThemeManager::theme();
    return theme ? theme->bankListInset() : 0.0f;
}

float themeBankListSpacing()
{
    const UITheme* theme = UIThemeManager::theme();
    return theme ? theme->bankListSpacing() : 0.0f;
}

}  // namespace prasket
