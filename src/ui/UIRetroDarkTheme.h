// UIRetroDarkTheme: the theme the application installs at start: dark grey surfaces with a
// fine noise texture, light text, a blue selection colour. This class holds the theme's
// resources (a private colour table of built-in defaults that the user's colour file cannot
// change, the noise images, the computed metal image), its metrics and fonts, and the shared
// drawing steps that its control drawings are built from.
//
// The drawing steps take their geometry in the view's own coordinates through a ViewPainter
// (y up in an unflipped view), rectangles as origin x, y and size w, h. "Vertical gradient c1
// to c2" means c1 at the lower y edge; "flip-aware" turns the angle so that c1 lies at the
// visual bottom in both kinds of view. Each step draws and keeps no state.
//
// The theme is created once at start, on the main thread, and is immutable afterwards. The
// light theme is a variant of this one: the steps it draws differently are virtual, so every
// control drawing here picks up the variant's steps.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

#include "ui/ColorManager.h"
#include "ui/UITheme.h"
#include "ui/ViewPainter.h"

namespace prasket {

// What the button glyph colour depends on: the cell's enabled flag, glyph type, sub-type and
// state (0 off, 1 on), and for a button that draws no face of its own behind its title, the
// lightness (0..1) of what it stands on.
struct ButtonIconState {
    bool enabled = true;
    uint32_t type = 0;
    uint32_t subType = 0;
    int state = 0;
    double groundLightness = 0.0;
};

enum class TextAlignment { Left = 0, Right = 1, Centre = 2 };

class UIRetroDarkTheme : public UITheme {
public:
    static constexpr int kMetalImageSize = 128;
    // The glyph type of the inset button, whose glyph keeps its own colours.
    static constexpr uint32_t kInsetButtonType = 34;

    UIRetroDarkTheme();

    virtual QFont defaultFontOfSize(double size) const;
    virtual QFont defaultBoldFontOfSize(double size) const;

    float listInset() const override { return 2.0f; }
    float bankListInset() const override { return 2.0f; }
    float bankListSpacing() const override { return 1.0f; }
    float buttonGroupInset() const override { return 2.0f; }
    float buttonGroupSpacing() const override { return 2.0f; }
    QFont defaultButtonFont() const override { return defaultFontOfSize(9); }
    // The window grey of the theme's own table; standard widgets dark with white text.
    QColor panelBackground() const override;
    QPalette standardPalette() const override;

    void drawKnob(QPainter& painter, const NSCustomKnob& knob) override;
    void drawFader(QPainter& painter, const RoundedSlider& fader) override;
    void drawButton(QPainter& painter, const NSCustomButton& button) override;
    void drawPopUpButton(QPainter& painter, const NSCustomPopUpButton& popUp) override;
    QFont popUpTitleFont(const NSCustomPopUpButton& popUp) const override;
    void drawLabel(QPainter& painter, const CustomLabel& label) override;
    void drawBox(QPainter& painter, const RoundedBox& box) override;
    void drawTabs(QPainter& painter, const RoundedTabs& tabs) override;
    void drawButtonGroup(QPainter& painter, const RoundedButtonGroup& group) override;
    void drawBeatIndicator(QPainter& painter, const BeatView& view) override;
    void drawLine(QPainter& painter, const CustomLine& line) override;
    void drawIndicator(QPainter& painter, const NSCustomIndicator& indicator) override;
    void drawWindow(QPainter& painter, const HUDWindowHorizontal& window) override;
    void drawDropArea(QPainter& painter, const MediaSourceView& view) override;
    void drawFXMapper(QPainter& painter, const MiniFX& mapper) override;
    void drawMixerFXMapper(QPainter& painter, const MixerFXMiniFX& mapper) override;
    // The face of both mapping buttons (screen, title, shine left to the caller); answers the
    // glyph box at its right end.
    QRectF drawMapperFace(ViewPainter& view, const QRectF& bounds, const QString& title) const;
    // The list symbol of the row editor: three dark bars in the glyph box.
    static void drawMapperListGlyph(ViewPainter& view, const QRectF& glyphBox);
    void drawSamplerMiniSettingsView(QPainter& painter, const SamplerMiniSettingsFace& view) override;
    void drawSamplerSlotView(QPainter& painter, const SamplerSlotFace& view) override;
    void drawList(QPainter& painter, const PresetListFace& list) override;
    void drawBankList(QPainter& painter, const PresetBankListFace& bankList) override;

    // Drawing kit.
    // Transport icons of the button groups: 0 play, 1 restart (bar and left triangle), 2 bar
    // at a right triangle's tip; other numbers draw nothing.
    void drawIcon(ViewPainter& view, int icon, const QRectF& rect, const QColor& color) const;
    // A pencil in the painter's current brush colour.
    static void drawEditIcon(ViewPainter& view, const QRectF& rect);
    void drawGradientInRoundedRect(ViewPainter& view, const QRectF& rect, double cornerRadius, const QColor& start,
                                   const QColor& end, bool isFlipped) const;
    // One line of text placed in `rect` by the alignment (whole points), cut with an ellipsis
    // when `truncate` is set and the text is wider than the rectangle.
    static void drawText(ViewPainter& view, const QString& text, const QRectF& rect, const QFont& font,
                         const QColor& color, TextAlignment alignment, bool truncate);
    // A text of several lines (split at its line breaks), each centred, the block centred
    // vertically in `rect`; the font shrinks, down to 7 pixels, until the widest line fits.
    static void drawTextLines(ViewPainter& view, const QString& text, const QRectF& rect, QFont font,
                              const QColor& color);
    // The screen face behind button rows, pop-ups and small panels: a one-point gradient rim
    // around a flat dark face.
    void drawScreenBackground(ViewPainter& view, const QRectF& rect, bool isFlipped) const;
    // A diagonal gloss over the left part of a screen face.
    virtual void drawScreenShine(ViewPainter& view, const QRectF& rect, bool isFlipped) const;
    void drawListShine(ViewPainter& view, const QRectF& rect) const;
    // Triangles in the painter's current brush colour: base on the lower edge and apex at the
    // top (inverted: base on top, apex below); the horizontal one points to +x (inverted: -x).
    static void drawTriangle(ViewPainter& view, const QRectF& rect, bool invert);
    void drawHorizontalTriangle(ViewPainter& view, const QRectF& rect, bool invert) const;
    // The pop-up's two arrows (up above, down below) in `box`, and that box: the square of the
    // bounds' height at their right end, inset and moved right by `shift`.
    static void drawPopUpArrows(ViewPainter& view, const QRectF& box, const QColor& color);
    static QRectF popUpArrowBox(const QRectF& bounds, double shift);
    void drawDisabledSquareBackground(ViewPainter& view, const QRectF& rect) const;
    void drawDisabledRoundBackground(ViewPainter& view, const QRectF& rect) const;
    // The metal image clipped to the circle of `radius` at the rectangle's centre; nothing
    // when the image could not be made.
    void drawRoundMetal(ViewPainter& view, const QRectF& rect, double radius) const;

    // Knob steps. Knob views are flipped; angles are degrees from +x with y down, so they
    // turn clockwise on screen, and a value v sits at v * 270 + 135 (lower left over the top
    // to lower right). Styles: 0 a travelling segment, 1 blue, 2 green, 3 bipolar, 4
    // unipolar, 7 tiny; 5 and 6 only name the pink and yellow arc colours.
    static QColor knobArcColor(int style);
    // The glowing value arc of radius 0.4 w from `startAngle` to `endAngle`, increasing.
    virtual void drawKnobProgress(ViewPainter& view, const QRectF& rect, double startAngle, double endAngle,
                                  int style) const;
    // The grey track under the value arc.
    virtual void drawKnobProgressBackground(ViewPainter& view, const QRectF& rect, double startAngle,
                                            double endAngle) const;
    // The disc, the track and the value arc chosen by the style; nothing for the tiny style.
    virtual void drawKnobBackground(ViewPainter& view, const QRectF& rect, double value, int style, double angle) const;
    // The knurled cap with its metal centre and pointer, or the tiny knob for style 7.
    virtual void drawStyledKnob(ViewPainter& view, const QRectF& rect, double value, double angle, int style) const;
    void drawTinyStyledKnob(ViewPainter& view, const QRectF& rect, double value, double angle) const;
    // A tiny knob with a metal face and a dark pointer.
    void drawTinyStyledKnob2(ViewPainter& view, const QRectF& rect, double value, double angle) const;
    // The six-lobed outline of the knurled cap, a lobe's outer arc centred on `valueAngle`.
    static QPainterPath knurledCapPath(const QPointF& centre, double radius, double valueAngle);

    // Button steps (the button view is flipped). The background's three layers by state and
    // type: blue when on, green for 40, pink for 41, yellow for 42, muted blue for 39.
    void drawButtonBackground(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const;
    struct TwoColours {
        QColor start, end;
    };
    // The three layers' colours (outer frame, middle face, inner glow) for the button's state.
    struct ButtonColours {
        TwoColours outer, middle, inner;
    };
    virtual ButtonColours buttonBackgroundColours(const NSCustomButton& button) const;
    // The blue of a button that is on, muted toward grey for the step type 39.
    static TwoColours blueButtonMiddle(uint32_t type);
    static TwoColours blueButtonInner(uint32_t type);
    // The sliding switch of type 43: thumb left and "OFF" when off, right and "ON" when on.
    void drawOnOffSlider(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const;

    // The media well of a drop view: a raised rim, a flat face, and the view's image fitted
    // inside, or its tool tip in capitals when it has no image.
    void drawDropAreaFace(ViewPainter& view, const QRectF& rect, bool isFlipped, const QImage& image,
                          const QString& toolTip) const;
    // Where the drop area's image is drawn inside `content`: fitted by its aspect ratio here.
    virtual QRectF dropAreaImageRect(const QImage& image, const QRectF& content) const;

    // A panel window's background at `size`: the body, the right bar (unless the right side is
    // square) and, with a visible title bar, the left bar with the title reading upward.
    void drawWindowBackground(ViewPainter& view, const QSizeF& size, bool hasSquareRight, bool titleBarVisible,
                              const QString& title) const;
    // The window's gradient (lower edge, upper edge) and its title colour.
    struct WindowColours {
        QColor start, end, title;
    };
    virtual WindowColours windowColours() const;
    // A window title in `box` of the coordinates turned by 90 degrees and moved by (0, -20), so
    // that it reads up the window's left bar; clipped to the box.
    static void drawSideTitle(ViewPainter& view, const QRectF& box, const QFont& font, const QColor& color,
                              const QString& title);
    // A status lamp: green, orange or red for states 0 to 2, black otherwise.
    static void drawIndicatorLamp(QPainter& painter, const NSCustomIndicator& indicator);

    // Tiles the noise image over the path; nothing when the image is missing.
    void fillWithNoise(ViewPainter& view, const QPainterPath& path) const;

    // Fader steps (the fader view is not flipped).
    void drawFaderBackground(ViewPainter& view, const QRectF& rect, const RoundedSlider& fader) const;
    void drawFaderKnob(ViewPainter& view, const QRectF& rect, const RoundedSlider& fader) const;
    // The value bar of the fader background, before its glow is added.
    static QRectF faderValueBar(const QRectF& rect, const RoundedSlider& fader);

    // A rectangle of the size's aspect ratio fitted into `rect`, centred on whole points.
    static QRectF fitSize(const QSizeF& size, const QRectF& rect);

    // The direction in degrees (counter-clockwise, y up) from the screen's centre to the view's
    // centre; 90 when the view is on no screen (its window was never shown).
    static double angleOnScreen(const QWidget& view);
    // A soft purple disc offset away from the screen's centre, as a cast shadow; nothing when
    // the view is on no screen.
    void shadowView(ViewPainter& painter, const QWidget& view) const;

    // Colour choices of the list and button drawings.
    virtual QColor colorForAlternatingScreenButton(int index, int selectionLevel) const;
    virtual QColor colorForScreenText(int index, int selectionLevel) const;
    virtual QColor colorForButtonIcon(const ButtonIconState& cell) const;

    const QImage& noiseImage() const { return _noiseImage; }
    const QImage& windowNoiseImage() const { return _windowNoiseImage; }
    const QImage& metalImage() const { return _metalImage; }
    double masterRadius() const { return _masterRadius; }
    double masterTitleHeight() const { return _masterTitleHeight; }
    const ColorManager& colorManager() const { return _colorManager; }

    // The conical brushed-metal pattern: two bright and two dark sectors, 79..255.
    static QImage computeMetalImage();

protected:
    // Without the noise and metal images: a variant that draws no texture.
    struct WithoutImages {};
    explicit UIRetroDarkTheme(WithoutImages);

    // A named colour: from the theme's private table of defaults here, from the shared table
    // (and so from the user's colors.xml) in the light theme.
    virtual QColor themeColor(ColorID index) const;
    // Whether a button group shows its titles as transport icons.
    virtual bool drawsIcons(const RoundedButtonGroup& group) const;
    // Whether preset lists mark each row with its preset's target.
    virtual bool drawsListTargets() const { return true; }

private:
    ColorManager _colorManager;
    QImage _noiseImage;
    QImage _windowNoiseImage;
    QImage _metalImage;
    double _masterRadius = 2.0;
    double _masterTitleHeight = 18.0;
};

}  // namespace prasket
