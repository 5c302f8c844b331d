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
    // Each view is as large as the tab box and covers it exactly, its free top strip over the
    // box's title.
    for (QWidget* view : views)
        if (view) view->move(0, 0);
}

}  // namespace prasket
