/*
 * Creates the panels first, since their views exist only afterwards, then passes one view per
 * preset kind to the shell.
 */
#include "app/PresetWindowHandOver.h"

#include "app/PresetServices.h"
#include "panels/presets/PresetPanels.h"
#include "shell/ShellWindows.h"

namespace prasket {

void handOverPresetViews(PresetServices& presets, ShellWindows* shell)
{
    presets.createPanels();
    if (!shell || !presets.panels()) return;
    const std::array<QWidget*, presets::kNumKinds> views = presets.panels()->views();
    shell->setPresetViews(views);
}

}  // namespace prasket
