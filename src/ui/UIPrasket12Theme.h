// UIPrasket12Theme: a flat look drawn almost entirely in the named colours of the shared colour
// table, so the user's colors.xml recolours every control: plain fills instead of gradients and
// sheens, texts in their own letter case, no insets between list and button cells, and knobs
// drawn as "worms" (ring segments with round ends).
//
// Nothing installs it by itself; a caller hands it to UIThemeManager::setTheme.
//
// Main thread only, immutable after construction.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "ui/ColorManager.h"
#include "ui/UITheme.h"
#include "ui/ViewPainter.h"

namespace prasket {

class UIPrasket12Theme : public UITheme {
public:
    UIPrasket12Theme() = default;

    float listInset() const override { return 0.0f; }
    float bankListInset() const override { return 0.0f; }
    float bankListSpacing() const override { return 0.0f; }
    float buttonGroupInset() const override { return 0.0f; }
    float buttonGroupSpacing() const override { return 0.0f; }
    QFont defaultButtonFont() const override { return defaultFontOfSize(10); }
    QFont defaultFontOfSize(double size) const;
    QFont defaultBoldFontOfSize(double size) const;

    void drawButton(QPainter& painter, const NSCustomButton& button) override;
    void drawPopUpButton(QPainter& painter, const NSCustomPopUpButton& popUp) override;
    QFont popUpTitleFont(const NSCustomPopUpButton& popUp) const override;
    void drawKnob(QPainter& painter, const NSCustomKnob& knob) override;
    void drawBox(QPainter& painter, const RoundedBox& box) override;
    void drawTabs(QPainter& painter, const RoundedTabs& tabs) override;
    void drawFader(QPainter& painter, const RoundedSlider& fader) override;
    void drawDropArea(QPainter& painter, const MediaSourceView& view) override;
    void drawBeatIndicator(QPainter& painter, const BeatView& view) override;
    void drawLabel(QPainter& painter, const CustomLabel& label) override;
    void drawButtonGroup(QPainter& painter, const RoundedButtonGroup& group) override;
    void drawLine(QPainter& painter, const CustomLine& line) override;
    void drawIndicator(QPainter& painter, const NSCustomIndicator& indicator) override;
    void drawWindow(QPainter& painter, const HUDWindowHorizontal& window) override;
    void drawFXMapper(QPainter& painter, const MiniFX& mapper) override;
    void drawMixerFXMapper(QPainter& painter, const MixerFXMiniFX& mapper) override;
    // The sampler's pads and settings buttons as flat faces in the named colours.
    void drawSamplerMiniSettingsView(QPainter& painter, const SamplerMiniSettingsFace& face) override;
    void drawSamplerSlotView(QPainter& painter, const SamplerSlotFace& face) override;
    void drawList(QPainter& painter, const PresetListFace& list) override;
    void drawBankList(QPainter& painter, const PresetBankListFace& bankList) override;

    // The point at `angle` degrees and `radius` from the rectangle's centre.
    static QPointF getPointFor(double angle, double radius, const QRectF& rect);
    // An annular sector about `centre` between the two radii from `startAngle` to `endAngle`
    // (increasing), closed by half circles at both ends.
    static QPainterPath wormPath(const QPointF& centre, double outerRadius, double innerRadius, double startAngle,
                                 double endAngle);

    // The colour of a button's glyph for its state, type and sub-type.
    QColor colorForButtonIcon(const NSCustomButton& button) const;
    // Button-group cell and text colours: level 1 the primary, 2 the secondary selection.
    static QColor backColorFor(int index, int selectionLevel);
    static QColor textColorFor(int index, int selectionLevel);
    static QColor selectedTabColor();
    static QColor tabColor();

    double masterRadius() const { return _masterRadius; }
    double masterTitleHeight() const { return _masterTitleHeight; }

private:
    void drawButtonBackground(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const;
    void drawOnOffSlider(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const;
    // One line of text in `box`: centred in the free width (box width - 8) 4 from the box's
    // left edge when it fits, else cut at its end, and centred vertically one point higher.
    void drawFittedText(ViewPainter& view, const QString& text, const QRectF& box, const QColor& color) const
    {
        drawFittedText(view, text, box, color, defaultFontOfSize(10));
    }
    void drawFittedText(ViewPainter& view, const QString& text, const QRectF& box, const QColor& color,
                        const QFont& font) const;
    // Both mapping buttons: a flat face, the centred title and a down triangle.
    void drawMapperFace(QPainter& painter, const QWidget& mapper, const QString& title, bool editing) const;

    double _masterRadius = 4.0;
    double _masterTitleHeight = 18.0;
};

}  // namespace prasket
