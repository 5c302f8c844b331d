// UIThemeManager: the process-wide holder of the current interface theme. The application
// installs the dark theme at start, before it creates any window, and cleans the manager up
// at quit. Controls ask the static theme() at every redraw, so a new theme shows at the next
// redraw; setTheme() redraws every window at once.
//
// Main thread only.
#pragma once

#include <memory>

#include "ui/UITheme.h"

namespace prasket {

class UIThemeManager {
public:
    // The shared manager, created on first use with no theme.
    static UIThemeManager& defaultThemeManager();
    // The shared manager's theme; nothing before a theme is installed.
    static UITheme* theme();
    // Releases the shared manager and with it the theme.
    static void cleanUpDefaultThemeManager();

    UITheme* currentTheme() const { return _theme.get(); }
    // Installing the theme that is already current does nothing; another one is kept, the
    // standard widgets take its palette and every window is redrawn.
    void setTheme(std::shared_ptr<UITheme> theme);
    // Gives every HUD window a background drawn anew and repaints every window.
    void redrawEverything();

private:
    static void restyleStyleSheetWidgets();

    std::shared_ptr<UITheme> _theme;
};

// The metrics of the current theme, 0 when there is none, so layouts still work.
float themeListInset();
float themeBankListInset();
float themeBankListSpacing();

}  // namespace prasket
