// The hand-over of the ten preset panels to the preset window: the panels are made for the
// loaded preset manager and become the window's tabs, in kind order, with the effect panel's
// target group in the effect tab. Without a shell (tests) the panels are made all the same.
//
// Main thread, once at launch after the presets are loaded.
#pragma once

namespace prasket {

class PresetServices;
class ShellWindows;

void handOverPresetViews(PresetServices& presets, ShellWindows* shell);

}  // namespace prasket
