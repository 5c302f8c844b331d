// UIRetroLightTheme: the dark theme's shapes and layout drawn in light greys with black text, in
// a monospaced face and without textures. It is a variant of UIRetroDarkTheme: every drawing
// it does not name here is the dark theme's, and the dark theme's control drawings call back
// into the steps this class replaces (knob arcs and cap, button faces, screen shine, window
// colours). Its named colours come from the shared colour table, so the user's colors.xml
// recolours it.
//
// Nothing installs it by itself; a caller hands it to UIThemeManager::setTheme.
//
// Main thread only, immutable after construction.
#pragma once

#include "ui/UIRetroDarkTheme.h"

namespace prasket {

class UIRetroLightTheme : public UIRetroDarkTheme {
public:
    UIRetroLightTheme();

    QFont defaultFontOfSize(double size) const override;
    QFont defaultBoldFontOfSize(double size) const override;
    QFont defaultButtonFont() const override { return defaultFontOfSize(9); }
    // The window body's middle grey; standard widgets light with black text.
    QColor panelBackground() const override;
    QPalette standardPalette() const override;

    void drawPopUpButton(QPainter& painter, const NSCustomPopUpButton& popUp) override;
    QFont popUpTitleFont(const NSCustomPopUpButton& popUp) const override;
    void drawBox(QPainter& painter, const RoundedBox& box) override;
    void drawTabs(QPainter& painter, const RoundedTabs& tabs) override;
    void drawLabel(QPainter& painter, const CustomLabel& label) override;
    // The row editor's face: the binding's state is not shown.
    void drawMixerFXMapper(QPainter& painter, const MixerFXMiniFX& mapper) override;
    // A plain light band over the upper three quarters instead of the dark theme's sheen.
    void drawScreenShine(ViewPainter& view, const QRectF& rect, bool isFlipped) const override;
    void drawKnobProgress(ViewPainter& view, const QRectF& rect, double startAngle, double endAngle,
                          int style) const override;
    void drawKnobProgressBackground(ViewPainter& view, const QRectF& rect, double startAngle,
                                    double endAngle) const override;
    // The track and the value arc, no disc: a 30-degree segment for style 0, else an arc from
    // the start growing with the value.
    void drawKnobBackground(ViewPainter& view, const QRectF& rect, double value, int style,
                            double angle) const override;
    // The twelve-lobed light cap with its shadow and pointer; one look for every style.
    void drawStyledKnob(ViewPainter& view, const QRectF& rect, double value, double angle, int style) const override;
    // One blue set for every button that is on.
    ButtonColours buttonBackgroundColours(const NSCustomButton& button) const override;

    QColor colorForAlternatingScreenButton(int index, int selectionLevel) const override;
    QColor colorForScreenText(int index, int selectionLevel) const override;
    QColor colorForButtonIcon(const ButtonIconState& cell) const override;

    // The outline of the twelve-lobed cap of radius `radius`, a lobe starting 7.5 degrees before
    // `pointerAngle`.
    static QPainterPath twelveLobePath(const QPointF& centre, double radius, double pointerAngle);

protected:
    QColor themeColor(ColorID index) const override;
    bool drawsIcons(const RoundedButtonGroup&) const override { return false; }
    bool drawsListTargets() const override { return false; }
    QRectF dropAreaImageRect(const QImage& image, const QRectF& content) const override;
    WindowColours windowColours() const override;
};

}  // namespace prasket
