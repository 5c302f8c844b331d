// UITheme: the drawing protocol of the interface's themed controls. Every themed control draws
// itself by asking UIThemeManager for the current theme and handing itself to the one
// operation of its kind; the theme reads the control only through its public accessors, draws
// into the painter in the control's own coordinates and keeps no state per control. The
// control then lets its ControlMapHelper draw the mapping overlay on top.
//
// The operations are listed in their fixed order: five layout metrics, the drawing operation
// of each control kind, and the button font. A theme that does not draw a kind leaves it
// undrawn (the default bodies draw nothing), as when no theme is installed at all.
//
// Main thread only (drawing code).
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QWidget;

namespace prasket {

class NSCustomButton;
class NSCustomPopUpButton;
class NSCustomKnob;
class RoundedBox;
class RoundedTabs;
class RoundedSlider;
class BeatView;
class CustomLabel;
class RoundedButtonGroup;
class MiniFX;
class MixerFXMiniFX;
class SamplerMiniSettingsFace;
class SamplerSlotFace;
class PresetListFace;
class PresetBankListFace;
class CustomLine;
class NSCustomIndicator;
class HUDWindow;
class HUDWindowHorizontal;
class MediaSourceView;

class UITheme {
public:
    virtual ~UITheme() = default;

    // 1-5: layout metrics in points.
    virtual float listInset() const = 0;
    virtual float bankListInset() const = 0;
    virtual float bankListSpacing() const = 0;
    virtual float buttonGroupInset() const = 0;
    virtual float buttonGroupSpacing() const = 0;

    // 6-24: one drawing operation per control kind.
    virtual void drawButton(QPainter&, const NSCustomButton&) {}
    virtual void drawPopUpButton(QPainter&, const NSCustomPopUpButton&) {}
    // The font a pop-up's title is drawn in (not recessed).
    virtual QFont popUpTitleFont(const NSCustomPopUpButton&) const { return {}; }
    virtual void drawKnob(QPainter&, const NSCustomKnob&) {}
    virtual void drawBox(QPainter&, const RoundedBox&) {}
    virtual void drawTabs(QPainter&, const RoundedTabs&) {}
    virtual void drawFader(QPainter&, const RoundedSlider&) {}
    // A media drop view (the media source well, the image source well).
    virtual void drawDropArea(QPainter&, const MediaSourceView&) {}
    virtual void drawBeatIndicator(QPainter&, const BeatView&) {}
    virtual void drawLabel(QPainter&, const CustomLabel&) {}
    virtual void drawButtonGroup(QPainter&, const RoundedButtonGroup&) {}
    virtual void drawFXMapper(QPainter&, const MiniFX&) {}
    virtual void drawMixerFXMapper(QPainter&, const MixerFXMiniFX&) {}
    // The sampler's settings button and pad (the faces the sampler panel's views show).
    virtual void drawSamplerMiniSettingsView(QPainter&, const SamplerMiniSettingsFace&) {}
    virtual void drawSamplerSlotView(QPainter&, const SamplerSlotFace&) {}
    // The preset list and the bank strip, read through their faces (ui/PresetListFaces.h).
    virtual void drawList(QPainter&, const PresetListFace&) {}
    virtual void drawBankList(QPainter&, const PresetBankListFace&) {}
    virtual void drawLine(QPainter&, const CustomLine&) {}
    virtual void drawIndicator(QPainter&, const NSCustomIndicator&) {}
    // Draws the whole window background into a painter over an image of the window's size.
    virtual void drawWindow(QPainter&, const HUDWindow&) {}
    virtual void drawWindow(QPainter&, const HUDWindowHorizontal&) {}

    // 25: the font of button glyph texts.
    virtual QFont defaultButtonFont() const = 0;

    // The colours of everything beside the themed controls: the plain panels that hold them,
    // and the standard widgets (dialogs, menus, message boxes, lists, text fields), so that
    // every window of the program follows the theme. By default the shared named colours.
    virtual QColor panelBackground() const;
    virtual QPalette standardPalette() const;
};

// A complete palette for the standard widgets from a theme's few surface colours: the window
// and its text, the input fields, the buttons and the selection. Disabled texts are the text
// colour half way toward the window.
struct StandardColours {
    QColor window;
    QColor windowText;
    QColor base;
    QColor text;
    QColor button;
    QColor highlight;
    QColor highlightedText;
};
QPalette standardPaletteFrom(const StandardColours& colours);

// Gives the application the standard widgets' style and the theme's palette (every open window
// takes it at once). Nothing without an application object or a theme.
void applyStandardLook(const UITheme* theme);

}  // namespace prasket
