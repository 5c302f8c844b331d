// Draws every control and drawing step of the interface kit, in every state it has, into one
// PNG, so that anyone can look at the kit without running the program:
//   ui-gallery [out.png]        (default: ui-gallery.png; uses the offscreen Qt platform)
// Each section is titled; each cell is captioned with the state it shows.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "GallerySheet.h"
#include "ui/BeatView.h"
#include "ui/ColorManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"
#include "ui/CustomLabel.h"
#include "ui/DropViews.h"
#include "ui/PanelWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/NSCustomSlider.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/RoundedDoubleSlider.h"
#include "ui/NSCustomKnob.h"
#include "ui/NegativeImage.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedSlider.h"
#include "ui/UIFonts.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace prasket {
// Defined in ui-gallery-windows.cpp and declared by hand here, so both signatures must change
// together or the program no longer links. It returns an exit code.
int writeWindowsGallery(const std::string& output);
}  // namespace prasket

namespace {

// Sheet width in points. Cells wrap at kWidth - kMargin = 984; the height, by contrast, is found
// by a trial pass in writeKitSheet.
constexpr int kWidth = 1000;
constexpr int kMargin = 16;
constexpr int kCaptionHeight = 14;

// Places cells from left to right and wraps them into rows, like words in a paragraph. It keeps
// only the next free corner and the height of the current row, so cells must be added in reading
// order and cannot be moved later. The painter is borrowed and must outlive the sheet.
class Sheet {
public:
    explicit Sheet(QPainter& painter) : painter_(painter) {}

    void section(const QString& title)
    {
        // A cell moves x_ by at least 84, so x_ equals kMargin exactly when the row is empty. A
        // section after a finished row therefore adds no blank row.
        if (x_ != kMargin) newRow();
        y_ += 8;
        painter_.setFont(interfaceFont("Helvetica-Bold", 13));
        painter_.setPen(ColorManager::getColor(3));
        painter_.drawText(QRectF(kMargin, y_, kWidth - 2 * kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter, title);
        // Together with the 8 above, a title takes 32 points: 8 of space, 18 of text and 6 before
        // the cells.
        y_ += 24;
    }

    // A cell of `size` at the next free place in the row, with a caption below it. `draw`
    // gets the painter with its origin at the cell's top-left corner.
    void cell(QSize size, const QString& caption, const std::function<void(QPainter&)>& draw)
    {
        // Narrow controls still get 70 points, which leaves room for the caption. A 20-point
        // button thus takes 70 and the next cell starts 84 further on.
        const int cellWidth = std::max(size.width(), 70);
        // Wraps before drawing. Colour cells are 92 wide and 106 apart, so the ninth ends at 16 +
        // 8 * 106 + 92 = 956 and fits, while a tenth would end at 1062 and starts a new row.
        if (x_ + cellWidth > kWidth - kMargin) newRow();
        // The save and restore pair undoes the shift of origin and whatever pen, brush, font or
        // clip `draw` sets, so that no cell affects its caption or its neighbours.
        painter_.save();
        painter_.translate(x_, y_);
        draw(painter_);
        painter_.restore();
        painter_.setFont(interfaceFont("Helvetica", 9));
        painter_.setPen(ColorManager::getColor(17));
        // The caption may run 8 points past the cell; the next cell starts 14 past it, so 6 points
        // stay clear.
        painter_.drawText(QRectF(x_, y_ + size.height() + 2, cellWidth + 8, kCaptionHeight),
                          Qt::AlignLeft | Qt::AlignTop, caption);
        x_ += cellWidth + 14;
        // The tallest cell decides the row: its height plus 2 above the caption, 14 for the
        // caption and 8 below. A 20-point button makes a row of 44.
        rowHeight_ = std::max(rowHeight_, size.height() + kCaptionHeight + 10);
    }

    // A cell drawn in view coordinates (y up unless flipped).
    void viewCell(QSize size, bool flipped, const QString& caption, const std::function<void(ViewPainter&)>& draw)
    {
        // Capturing by reference is fine here because cell calls the function before it returns
        // and does not keep it.
        cell(size, caption, [&](QPainter& painter) {
            ViewPainter view(painter, QSizeF(size), flipped);
            draw(view);
        });
    }

    // Calling it on an empty row changes nothing, because rowHeight_ is then 0. Callers can
    // therefore end a row without checking whether it has just wrapped.
    void newRow()
    {
        y_ += rowHeight_;
        x_ = kMargin;
        rowHeight_ = 0;
    }

    // Counts the unfinished row as well, so it is right after the last cell without a closing
    // newRow. The lower margin is left to the caller.
    int bottom() const { return y_ + rowHeight_; }

private:
    QPainter& painter_;
    // Left edge of the next cell; equal to kMargin while the row is empty.
    int x_ = kMargin;
    // Top of the current row. It moves only in section and newRow, so cells in one row share their
    // upper edge.
    int y_ = kMargin;
    // Height of the tallest cell so far with its caption and spacing, or 0 for an empty row.
    int rowHeight_ = 0;
};

// Shows a swatch for each colour number, taken from a manager constructed here rather than from
// the shared one, so the swatches are the built-in defaults.
void colours(Sheet& sheet)
{
    sheet.section("Named interface colours (built-in defaults; colors.xml can replace the named ones)");
    const ColorManager defaults;
    // The position in this table is the colour number. Each number needs an entry, with "" for an
    // unnamed one: a shorter list would leave null pointers at the end, which the loop below
    // dereferences.
    static const char* names[kColorCount] = {"Background",
                                             "BoxBackground",
                                             "TitleBar",
                                             "TitleBarText",
                                             "TitleControlBackground",
                                             "TitleControlInner",
                                             "ControlBackground",
                                             "ControlBackgroundAlternate",
                                             "ControlBackgroundHighlight",
                                             "ControlBackgroundDisabled",
                                             "ControlHighlight",
                                             "ControlFrame",
                                             "ControlFrameHighlight",
                                             "",
                                             "",
                                             "ControlInner",
                                             "ControlInnerHighlight",
                                             "ControlInnerOff",
                                             "ControlInnerDisabled",
                                             "ControlKnob",
                                             "MappingGrid",
                                             "MappingLine",
                                             "MappingKnob",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "Unavailable",
                                             "PreviewFrame",
                                             "PreviewBackground"};
    for (ColorID index = 0; index < kColorCount; ++index) {
        // Eleven letters fit the cell, so long names lose their ends. Colours 6 to 9 all read
        // "ControlBack", and the number in front tells them apart.
        const QString name = names[index][0] ? QString(names[index]).left(11) : QStringLiteral("(unnamed)");
        sheet.cell({92, 22}, QString("%1 %2").arg(index).arg(name), [&](QPainter& painter) {
            // The black rectangle shows as a one-point frame around the swatch, which keeps
            // colours close to the paper visible.
            painter.fillRect(QRect(0, 0, 92, 22), Qt::black);
            painter.fillRect(QRect(1, 1, 90, 20), *defaults.colorForID(index));
        });
    }
}

// Calls the theme's drawing steps directly, without a widget around them, so that each can be
// judged alone. It is used for the dark sheet, the one written with `withKit` set.
void drawingKit(Sheet& sheet, const UIRetroDarkTheme& theme)
{
    sheet.section("Screen faces and shine (unflipped and flipped views)");
    // The flag goes both to the view, which sets the direction of y, and to the theme calls. The
    // two must agree, or the face would be drawn for the wrong direction.
    for (const bool flipped : {false, true}) {
        for (const int width : {64, 65, 140}) {
            sheet.viewCell({width, 24}, flipped, QString("%1 pt%2").arg(width).arg(flipped ? ", flipped" : ""),
                           [&](ViewPainter& view) {
                               theme.drawScreenBackground(view, QRectF(0, 0, width, 24), flipped);
                               theme.drawScreenShine(view, QRectF(0, 0, width, 24), flipped);
                           });
        }
    }
    sheet.viewCell({140, 40}, false, "list shine", [&](ViewPainter& view) {
        theme.drawScreenBackground(view, QRectF(0, 0, 140, 40), false);
        theme.drawListShine(view, QRectF(0, 0, 140, 40));
    });
    sheet.viewCell({60, 20}, false, "disabled square",
                   [&](ViewPainter& view) { theme.drawDisabledSquareBackground(view, QRectF(0, 0, 60, 20)); });
    sheet.viewCell({30, 30}, false, "disabled round",
                   [&](ViewPainter& view) { theme.drawDisabledRoundBackground(view, QRectF(0, 0, 30, 30)); });
    sheet.viewCell({60, 24}, false, "gradient box", [&](ViewPainter& view) {
        theme.drawGradientInRoundedRect(view, QRectF(0, 0, 60, 24), 2, QColor::fromRgbF(0, 0.3, 0.6),
                                        QColor::fromRgbF(0, 0.5, 1), false);
    });

    sheet.section("Triangles, transport icons, edit icon, metal");
    const QColor white = Qt::white;
    // One function for four arrows: `horizontal` chooses the drawing step and `invert` turns the
    // arrow round, up to down or right to left. The steps take no colour, so the brush is set on
    // the painter first.
    const auto triangle = [&](const QString& caption, bool horizontal, bool invert) {
        sheet.viewCell({24, 24}, false, caption, [&](ViewPainter& view) {
            view.painter().setBrush(white);
            if (horizontal) {
                theme.drawHorizontalTriangle(view, QRectF(4, 4, 16, 16), invert);
            } else {
                theme.drawTriangle(view, QRectF(4, 4, 16, 16), invert);
            }
        });
    };
    triangle("up", false, false);
    triangle("down", false, true);
    triangle("right", true, false);
    triangle("left", true, true);
    for (int icon = 0; icon < 3; ++icon) {
        sheet.viewCell({40, 30}, false, QString("icon %1").arg(icon), [&](ViewPainter& view) {
            // The icon step gets only a colour and a rectangle, so the screen face is painted
            // beneath it first.
            theme.drawScreenBackground(view, QRectF(0, 0, 40, 30), false);
            theme.drawIcon(view, icon, QRectF(0, 0, 40, 30), QColor::fromRgbF(0, 0.5, 1));
        });
    }
    sheet.viewCell({16, 16}, false, "edit", [&](ViewPainter& view) {
        view.painter().setBrush(white);
        theme.drawEditIcon(view, QRectF(0, 0, 16, 16));
    });
    // Radius 32 is half of the 64-point side, while the radius of 12 in the next cell is less than
    // half of its 32-point side.
    sheet.viewCell({64, 64}, false, "metal r 32",
                   [&](ViewPainter& view) { theme.drawRoundMetal(view, QRectF(0, 0, 64, 64), 32); });
    sheet.viewCell({32, 32}, false, "metal r 12",
                   [&](ViewPainter& view) { theme.drawRoundMetal(view, QRectF(0, 0, 32, 32), 12); });

    sheet.section("Text placement (outline: the text's rectangle)");
    // The same word in the three alignments, then a text too long for the 100-point rectangle,
    // once left to overflow and once truncated.
    const struct {
        const char* caption;
        QString text;
        TextAlignment alignment;
        bool truncate;
    } texts[] = {
        {"left", "Crossfader", TextAlignment::Left, false},
        {"centre", "Crossfader", TextAlignment::Centre, false},
        {"right", "Crossfader", TextAlignment::Right, false},
        {"centre, too wide", "Crossfader and up-faders", TextAlignment::Centre, false},
        {"truncated", "Crossfader and up-faders", TextAlignment::Left, true},
    };
    for (const auto& text : texts) {
        sheet.viewCell({100, 20}, false, text.caption, [&](ViewPainter& view) {
            view.painter().setPen(QColor(90, 90, 90));
            view.painter().setBrush(Qt::NoBrush);
            // The half-point offset centres the one-point line on pixels 0 and 99 across, 0 and 19
            // down, so the outline stays sharp and marks the edge of the rectangle given to
            // drawText.
            view.painter().drawRect(QRectF(0.5, 0.5, 99, 19));
            theme.drawText(view, text.text, QRectF(0, 0, 100, 20), theme.defaultFontOfSize(10), white, text.alignment,
                           text.truncate);
        });
    }
}

void pathsAndImages(Sheet& sheet, const UIRetroDarkTheme& theme)
{
    sheet.section("Rounded paths (y up: tl is the visual top left) and negative images");
    const QColor face = ColorManager::getColor(1);
    sheet.viewCell({50, 30}, false, "all corners r 6",
                   [&](ViewPainter& view) { view.fill(bezierPathWithRoundedRect(QRectF(0, 0, 50, 30), 6), face); });
    // The corner flags run clockwise from the top left: tl, tr, br, bl. Each corner is shown
    // alone, then the upper pair, then none, which must give a plain rectangle.
    const struct {
        const char* caption;
        RoundedCorners corners;
    } flagged[] = {
        {"tl", {true, false, false, false}},     {"tr", {false, true, false, false}},
        {"br", {false, false, true, false}},     {"bl", {false, false, false, true}},
        {"tl + tr", {true, true, false, false}}, {"none", {false, false, false, false}},
    };
    for (const auto& c : flagged) {
        sheet.viewCell({50, 30}, false, c.caption, [&](ViewPainter& view) {
            view.fill(bezierPathWithRoundedRect(QRectF(0, 0, 50, 30), 10, c.corners), face);
        });
    }
    // Red grows to the right and green downwards while blue stays at 200, so a negative that also
    // swapped channels or mirrored the picture would be noticed. The largest value is 47 * 5 =
    // 235, inside the 0 to 255 that QColor accepts.
    QImage sample(48, 48, QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            sample.setPixelColor(x, y, QColor(x * 5, y * 5, 200, 255));
    }
    sheet.cell({48, 48}, "image", [&](QPainter& painter) { painter.drawImage(0, 0, sample); });
    sheet.cell({48, 48}, "negative", [&](QPainter& painter) { painter.drawImage(0, 0, negativeImage(sample)); });
    // The target rectangle scales the metal picture to the cell, whatever its own size.
    sheet.cell({64, 64}, "metal negative",
               [&](QPainter& painter) { painter.drawImage(QRect(0, 0, 64, 64), negativeImage(theme.metalImage())); });
}

// The mapping states a mappable control shows: normal, mapping mode without mappings, with an
// input mapping on a control that can map output, with input and output, and on a control
// that cannot map output.
struct MappingState {
    const char* caption;
    // Whether mapping mode is on, that is, whether the control shows its mapping state at all.
    bool shown;
    // As used here, 0 stands for no mapping, 1 for an input and 3 for input and output.
    int32_t state;
    bool canMapOutput;
};
// boxesAndTabs takes entry 2 and buttonGroups entry 3 by number, so new states belong at the end.
constexpr MappingState kMappingStates[] = {
    {"normal", false, 0, true},           {"mapping, unmapped", true, 0, true}, {"mapping, input", true, 1, true},
    {"mapping, in + out", true, 3, true}, {"mapping, signal", true, 1, false},
};

// Puts a control into one of the states above. The helper is used without a null check; callers
// set the control key first and then pass the control's own helper.
void showMappingState(ControlMapHelper* helper, const MappingState& state)
{
    helper->setShowControlState(state.shown);
    helper->setControlState(state.state);
    helper->setCanMapOutput(state.canMapOutput);
}

// Draws a widget that was never shown on the screen. The widget must already have its final size,
// which also becomes the cell size. Its background is not forced, so the paper shows where it
// paints nothing. Rendering is finished on return, so callers can pass widgets that live for one
// loop turn.
void drawWidget(Sheet& sheet, QWidget& widget, const QString& caption)
{
    sheet.cell(widget.size(), caption,
               [&](QPainter& painter) { widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren); });
}

// `steps` may be null, as it is for the flat theme; then the one group that calls a drawing step
// directly is left out and the rest is drawn by the current theme through the widgets.
void knobs(Sheet& sheet, const UIRetroDarkTheme* steps)
{
    sheet.section("Knobs: styles 0-4 (default, blue, green, bipolar, unipolar) by value");
    // Besides the ends and quarters, 0.01 and 0.48 show a knob just off its minimum and just off
    // its centre, where a small arc is easily lost.
    const double values[] = {0.0, 0.01, 0.25, 0.48, 0.5, 0.75, 1.0};
    for (const int style : {0, 1, 2, 3, 4}) {
        for (const double value : values) {
            NSCustomKnob knob(QRect(0, 0, 40, 40));
            knob.setKnobStyle(style);
            knob.setNormalisedDoubleValue(value);
            drawWidget(sheet, knob, QString("style %1 at %2").arg(style).arg(value));
        }
        // Gives each style its own line. Seven cells fill 588 points and eleven would fit, so
        // without the break the next style would start on the same row.
        sheet.newRow();
    }
    sheet.section("Knobs: tiny (style 7), sizes, disabled, mapping states");
    for (const double value : {0.0, 0.5, 1.0}) {
        NSCustomKnob knob(QRect(0, 0, 16, 16));
        knob.setKnobStyle(7);
        knob.setNormalisedDoubleValue(value);
        drawWidget(sheet, knob, QString("tiny at %1").arg(value));
    }
    for (const double value : {0.0, 0.5, 1.0}) {
        // Leaves the loop on its first turn for a theme without these steps. The test comes before
        // the cell is placed, so no gap is left.
        if (!steps) break;
        sheet.viewCell(QSize(16, 16), true, QString("metal tiny at %1").arg(value),
                       [&](ViewPainter& view) { steps->drawTinyStyledKnob2(view, QRectF(0, 0, 16, 16), value, 90); });
    }
    for (const int side : {24, 64}) {
        NSCustomKnob knob(QRect(0, 0, side, side));
        knob.setNormalisedDoubleValue(0.3);
        drawWidget(sheet, knob, QString("%1 pt").arg(side));
    }
    {
        // Bounds that are not square show how the knob fits itself into a taller rectangle.
        NSCustomKnob knob(QRect(0, 0, 30, 40));
        knob.setNormalisedDoubleValue(0.3);
        drawWidget(sheet, knob, "30 x 40 bounds");
    }
    {
        // The knob is given a value as well, so the picture shows how a disabled knob displays 0.7
        // and not just an empty dial.
        NSCustomKnob knob(QRect(0, 0, 40, 40));
        knob.setEnabled(false);
        knob.setNormalisedDoubleValue(0.7);
        drawWidget(sheet, knob, "disabled");
    }
    sheet.newRow();
    for (const MappingState& state : kMappingStates) {
        NSCustomKnob knob(QRect(0, 0, 40, 40));
        knob.setControlKey("FXA1Mix");
        knob.setNormalisedDoubleValue(0.6);
        showMappingState(knob.controlMapHelper(), state);
        drawWidget(sheet, knob, state.caption);
    }
}

// Cell sizes for the button types; a type not listed gets 20 x 20. Types 34 and 35 are wider, and
// 34 carries the longer title "Loop" in the main table.
QSize buttonSize(uint32_t type)
{
    switch (type) {
        case 30:
        case 31:
        case 32:
            return {16, 16};
        case 34:
            return {110, 20};
        case 35:
            return {60, 20};
        case 43:
            return {50, 16};
        default:
            return {20, 20};
    }
}

void buttons(Sheet& sheet)
{
    sheet.section("Buttons: every type off, on and disabled (type 45: a new cell)");
    // One picture is made for the whole section and shared by the buttons of type 36, the ones
    // given an image here.
    const QImage image = UIRetroDarkTheme::computeMetalImage().convertToFormat(QImage::Format_ARGB32);
    // The upper bound is included: 46 types with three variants each make 138 cells. A new type
    // needs this bound raised and, if it is not 20 x 20, a line in buttonSize.
    for (uint32_t type = 0; type <= 45; ++type) {
        for (const int variant : {0, 1, 2}) {
            NSCustomButton button(QRect(QPoint(), buttonSize(type)));
            button.setCBType(type);
            button.setTitle(type == 34 ? "Loop" : "Mix");
            if (type == 36) button.setImage(image);
            // Variant 0 is off, 1 is on, and 2 is disabled in the off state. Disabled and on is
            // shown separately for type 43 below.
            button.setState(variant == 1 ? 1 : 0);
            button.setEnabled(variant != 2);
            const char* names[] = {"off", "on", "disabled"};
            drawWidget(sheet, button, QString("%1 %2").arg(type).arg(names[variant]));
        }
    }
    sheet.newRow();
    sheet.section("Buttons: title-bar widgets (sub-type 1), disabled switches, mapping states");
    for (const uint32_t type : {30u, 32u, 36u}) {
        for (const int state : {0, 1}) {
            NSCustomButton button(QRect(QPoint(), buttonSize(type)));
            button.setCBType(type);
            button.setCBSubType(1);
            if (type == 36) button.setImage(image);
            button.setState(state);
            drawWidget(sheet, button, QString("%1 sub 1 %2").arg(type).arg(state ? "on" : "off"));
        }
    }
    // Type 43 is disabled in both states here, since the table above shows disabled buttons
    // switched off.
    for (const int state : {0, 1}) {
        NSCustomButton button(QRect(QPoint(), buttonSize(43)));
        button.setCBType(43);
        button.setState(state);
        button.setEnabled(false);
        drawWidget(sheet, button, QString("43 disabled %1").arg(state ? "on" : "off"));
    }
    for (const MappingState& state : kMappingStates) {
        NSCustomButton button(QRect(QPoint(), buttonSize(8)));
        // The mapping states are shown on a single type, switched on, so that the differences
        // between the cells come from the mapping alone.
        button.setCBType(8);
        button.setControlKey("LinkXFader");
        button.setState(1);
        showMappingState(button.controlMapHelper(), state);
        drawWidget(sheet, button, state.caption);
    }
    {
        // `framed` is a sibling of the background view and is not rendered; the cell shows just
        // what the background draws around its place. Both children are declared after the parent,
        // so they are destroyed before it and it never deletes stack objects.
        QWidget parent;
        parent.resize(60, 40);
        NSCustomBackgroundView background(QRect(0, 0, 60, 40), &parent);
        QWidget framed(&parent);
        framed.setGeometry(10, 10, 20, 20);
        background.frameWindow(&framed);
        drawWidget(sheet, background, "background view");
    }
}

void popUps(Sheet& sheet)
{
    sheet.section("Pop-up buttons");
    struct PopUpCase {
        QString caption;
        // Read in this order by the table below; `mapped` replaces the title of the tagged item
        // and selects it.
        bool enabled, recessed, abbreviated, titleOnly, mapped;
    };
    const PopUpCase cases[] = {
        {"normal", true, false, false, false, false},      {"disabled", false, false, false, false, false},
        {"title only", true, false, false, true, false},   {"abbreviated", true, false, true, false, false},
        {"recessed", true, true, false, false, false},     {"recessed, disabled", false, true, false, false, false},
        {"mapped title", true, false, false, false, true},
    };
    // Gives each button the same two items. The second has tag 0xFFFF, which the mapped case below
    // uses to find it again.
    const auto make = [](NSCustomPopUpButton& popUp) {
        popUp.addItem("Kaleidoscope", 1);
        popUp.addItem("Random", 0xFFFF);
    };
    for (const PopUpCase& c : cases) {
        NSCustomPopUpButton popUp(QRect(0, 0, 110, 20));
        make(popUp);
        popUp.setEnabled(c.enabled);
        popUp.setRecessed(c.recessed);
        popUp.setAbbreviated(c.abbreviated);
        popUp.cell().setDisplayOnlyTitle(c.titleOnly);
        // The text is tied to the tag, not to the item: "Random" has tag 0xFFFF, so selecting that
        // tag afterwards shows how "Rndm: Wipe" stands in for it.
        if (c.mapped) {
            popUp.cell().mapTitleToTag("Rndm: Wipe", 0xFFFF);
            popUp.selectItemWithTag(0xFFFF);
        }
        // Not drawn through drawWidget because the recessed cases need a grey plate beneath them,
        // painted in the same cell before the button.
        sheet.cell(popUp.size(), c.caption, [&](QPainter& painter) {
            if (c.recessed) painter.fillRect(QRect(QPoint(), popUp.size()), QColor(80, 80, 80));
            popUp.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        });
    }
    sheet.newRow();
    for (const MappingState& state : kMappingStates) {
        NSCustomPopUpButton popUp(QRect(0, 0, 110, 20));
        make(popUp);
        popUp.setControlKey("FXA1Select");
        showMappingState(popUp.controlMapHelper(), state);
        drawWidget(sheet, popUp, state.caption);
    }
}

void sliders(Sheet& sheet)
{
    sheet.section("Range slider, position slider, custom slider, progress slider");
    // The whole range, a part of it, and a range of no length with both ends at 0.5, where the two
    // handles meet.
    const std::pair<double, double> ranges[] = {{0.0, 1.0}, {0.2, 0.6}, {0.5, 0.5}};
    for (const auto& [low, high] : ranges) {
        RoundedDoubleSlider range(QRect(0, 0, 120, 16));
        // Index 1 is the upper end and index 0 the lower one, so {0.2, 0.6} sets 0.6 first and
        // then 0.2.
        range.setNormalisedValue(high, 1);
        range.setNormalisedValue(low, 0);
        drawWidget(sheet, range, QString("range %1-%2").arg(low).arg(high));
    }
    {
        // No direction is passed; the bounds, 16 wide and 80 high, are what differs from the
        // sliders before it.
        RoundedDoubleSlider range(QRect(0, 0, 16, 80));
        range.setNormalisedValue(0.7, 1);
        range.setNormalisedValue(0.3, 0);
        drawWidget(sheet, range, "range vertical");
    }
    struct ProgressCase {
        QString caption;
        // A warning of 0 is used for the cases without one. The two warning cases keep the same
        // value, so the change between them comes from the level.
        double value, warning;
        bool enabled;
    };
    for (const ProgressCase& c :
         {ProgressCase{"position 0.3", 0.3, 0.0, true}, ProgressCase{"position 1", 1.0, 0.0, true},
          ProgressCase{"warning 0.5", 0.6, 0.5, true}, ProgressCase{"warning 1", 0.6, 1.0, true},
          ProgressCase{"disabled", 0.6, 0.0, false}}) {
        RoundedProgress position(QRect(0, 0, 120, 12));
        position.setDoubleValue(c.value);
        position.setWarningLevel(c.warning);
        position.setEnabled(c.enabled);
        drawWidget(sheet, position, c.caption);
    }
    sheet.newRow();
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        // This slider is told its direction and so has to be resized to match: 120 x 20 lying, 20
        // x 80 standing.
        NSCustomSlider slider(orientation);
        slider.resize(orientation == Qt::Horizontal ? QSize(120, 20) : QSize(20, 80));
        slider.setValue(30);
        drawWidget(sheet, slider, orientation == Qt::Horizontal ? "slider" : "slider vertical");
    }
    // The same case type as for the position slider, now for NSCustomProgressSlider, which is two
    // points higher and is also shown empty at 0.
    for (const ProgressCase& c :
         {ProgressCase{"progress 0", 0.0, 0.0, true}, ProgressCase{"progress 0.4", 0.4, 0.0, true},
          ProgressCase{"progress 1", 1.0, 0.0, true}, ProgressCase{"warning 0.5", 0.4, 0.5, true},
          ProgressCase{"warning 1", 0.4, 1.0, true}, ProgressCase{"disabled", 0.4, 0.0, false}}) {
        NSCustomProgressSlider progress(QRect(0, 0, 120, 14));
        progress.setDoubleValue(c.value);
        progress.setWarningLevel(c.warning);
        progress.setEnabled(c.enabled);
        drawWidget(sheet, progress, c.caption);
    }
}

void boxesAndTabs(Sheet& sheet)
{
    sheet.section("Boxes and tab strips");
    struct BoxCase {
        QString caption, title;
        int height;
        bool editable;
    };
    // The 18-point box leaves hardly any room under its title, unlike the 80-point ones, and so
    // shows how the box copes with a very small height.
    for (const BoxCase& c : {BoxCase{"titled", "Deck A", 80, false}, BoxCase{"untitled", "", 80, false},
                             BoxCase{"renamable", "Mini FX", 80, true}, BoxCase{"18 pt tall", "Windows", 18, false}}) {
        RoundedBox box(QRect(0, 0, 140, c.height));
        box.setTitle(c.title);
        box.setCanEditTitle(c.editable);
        drawWidget(sheet, box, c.caption);
    }
    sheet.newRow();
    // A strip beside its box, with the box's tab views.
    const auto strip = [&](const QStringList& labels, int current, bool withLabels, const QString& caption,
                           const MappingState* state) {
        // The panel holds the strip, 24 points wide, and the box beside it, 146 wide, which fill
        // its 170 points exactly. Both are declared after it and so are destroyed before it.
        QWidget panel;
        panel.resize(170, 100);
        RoundedBox box(QRect(24, 0, 146, 100), &panel);
        RoundedTabs tabs(QRect(0, 0, 24, 100), &panel);
        // Owns the tab views. Being declared last, it goes first when the function ends, while
        // tabs, box and panel still exist.
        std::vector<std::unique_ptr<QWidget>> views;
        // The box is connected before views are added, and the tab is chosen after the loop, when
        // its number refers to a view that is there.
        tabs.setBox(&box);
        for (const QString& label : labels) {
            views.push_back(std::make_unique<QWidget>());
            views.back()->setGeometry(0, 0, 146, 100);
            tabs.addView(views.back().get());
            // Two short labels get a longer title, "TS" becoming "Transition" and "FX" becoming
            // "Effects"; others serve as their own title. With `withLabels` off the strip gets
            // titles but no labels.
            tabs.addTitle(label == "TS" ? "Transition" : label == "FX" ? "Effects" : label);
            if (withLabels) tabs.addLabel(label);
        }
        // Counted from 0, so 2 in the strip of four selects "Tx". It must be smaller than the
        // number of labels.
        tabs.setTab(static_cast<uint32_t>(current));
        tabs.setControlKey("TabA1Select");
        if (state) showMappingState(tabs.controlMapHelper(), *state);
        sheet.cell(panel.size(), caption, [&](QPainter& painter) {
            // The panel's own background is not rendered, so the interface background colour is
            // painted beneath strip and box by hand.
            painter.fillRect(QRect(QPoint(), panel.size()), ColorManager::getColor(0));
            panel.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        });
        // Takes the strip apart before the locals are destroyed: the strip lets go of the box, and
        // the views lose any parent they were given, which leaves the unique_ptrs as their sole
        // owners.
        tabs.setBox(nullptr);
        for (auto& view : views)
            view->setParent(nullptr);
    };
    strip({"TS", "FX"}, 0, true, "tab 0 of 2", nullptr);
    strip({"TS", "FX"}, 1, true, "tab 1 of 2", nullptr);
    strip({"FX", "Tr", "Tx", "Im"}, 2, true, "tab 2 of 4", nullptr);
    strip({"TS", "FX"}, 1, false, "no labels", nullptr);
    strip({"TS", "FX"}, 1, true, kMappingStates[2].caption, &kMappingStates[2]);
}

void buttonGroups(Sheet& sheet)
{
    sheet.section("Button groups");
    struct GroupCase {
        QString caption;
        QStringList titles;
        // Button numbers counted from 0. With the `target` titles, primary 1 is "B" and secondary
        // 3 is "Safe".
        uint32_t primary, secondary;
        bool showSecondary, icons;
        // Null for a group outside mapping mode; otherwise it points into kMappingStates, which
        // lasts as long as the program.
        const MappingState* state;
    };
    const QStringList target = {"A", "B", "Mid.", "Safe", "Actv."};
    const GroupCase cases[] = {
        {"primary 1", target, 1, 0, false, false, nullptr},
        {"primary 1, secondary 3", target, 1, 3, true, false, nullptr},
        {"same button both", target, 2, 2, true, false, nullptr},
        {"icons 0-2 and 3", {"0", "1", "2", "3"}, 0, 0, false, true, nullptr},
        {"no buttons", {}, 0, 0, false, false, nullptr},
        {kMappingStates[3].caption, target, 4, 0, false, false, &kMappingStates[3]},
    };
    for (const GroupCase& c : cases) {
        // The width stays 150 however many buttons there are, so five, four and no buttons show
        // how the group shares out the same space.
        RoundedButtonGroup group(QRect(0, 0, 150, 18));
        for (const QString& title : c.titles)
            group.addButton(title);
        // Selections are set after the buttons exist, so their numbers refer to real ones, except
        // in the case without buttons, where 0 refers to none.
        group.setPrimarySelection(c.primary);
        group.setSecondarySelection(c.secondary);
        // The secondary selection is set in each case but displayed on request. "primary 1" has
        // secondary 0, and "A" should not be marked there.
        group.setDisplaysSecondarySelection(c.showSecondary);
        group.setDrawsIcons(c.icons);
        group.setControlKey("PresetFXTarget");
        if (c.state) showMappingState(group.controlMapHelper(), *c.state);
        drawWidget(sheet, group, c.caption);
    }
}

// Shows the media well in one of two ways. With `steps` the drawing step is called directly and
// its inputs are varied; without it the current theme draws a real well, where only the tool tip
// changes.
void dropAreas(Sheet& sheet, const UIRetroDarkTheme* steps)
{
    sheet.section("Drop areas");
    if (!steps) {
        // A theme without the dark theme's steps draws the well itself.
        MediaSourceView well;
        well.resize(110, 60);
        for (const QString& tip : {QString("Drop media here"), QString()}) {
            // One well serves both cells. Changing it between them is possible because the first
            // cell has been drawn by the time the tip is cleared.
            well.setToolTip(tip);
            sheet.cell(well.size(), tip.isEmpty() ? "empty" : "tool tip",
                       [&](QPainter& painter) { UIThemeManager::theme()->drawDropArea(painter, well); });
        }
        return;
    }
    const UIRetroDarkTheme& theme = *steps;
    const QImage image = UIRetroDarkTheme::computeMetalImage();
    struct DropCase {
        QString caption;
        bool withImage;
        QString toolTip;
        bool flipped;
    };
    for (const DropCase& c : {DropCase{"tool tip", false, "Drop media here", false},
                              DropCase{"tool tip, flipped", false, "Drop media here", true},
                              DropCase{"image", true, "", false}, DropCase{"empty", false, "", false}}) {
        sheet.viewCell(QSize(110, 60), c.flipped, c.caption, [&](ViewPainter& view) {
            // A null QImage stands for a well without a picture. The flag is passed to the step as
            // well as to viewCell, so that face and text match the direction of y.
            theme.drawDropAreaFace(view, QRectF(0, 0, 110, 60), c.flipped, c.withImage ? image : QImage(), c.toolTip);
        });
    }
}

void windowBackgrounds(Sheet& sheet)
{
    sheet.section("Panel window backgrounds");
    struct WindowCase {
        QString caption;
        bool squareRight, titleBar;
    };
    for (const WindowCase& c : {WindowCase{"title bar", false, true}, WindowCase{"square right", true, true},
                                WindowCase{"no title bar", false, false}}) {
        HUDWindowHorizontal window(QRect(0, 0, 200, 110));
        window.setTitle("Effects A");
        window.setHasSquareRight(c.squareRight);
        window.setTitlebarVisible(c.titleBar);
        // Asks the theme for the window's background alone instead of rendering the window, so its
        // child widgets do not appear. The window still supplies title, title bar and corner
        // settings, which is why they are set first.
        sheet.cell(QSize(200, 110), c.caption,
                   [&](QPainter& painter) { UIThemeManager::theme()->drawWindow(painter, window); });
    }
}

void labels(Sheet& sheet)
{
    sheet.section("Labels and lines");
    struct LabelCase {
        QString caption;
        // 0 is left, 1 is right and 2 is centred, as the captions in the table show.
        uint32_t alignment;
        bool enabled;
        bool editable;
        // Without a value the label has no colour of its own; setTextColor is called either way
        // and accepts the empty optional.
        std::optional<QColor> color;
    };
    const LabelCase cases[] = {
        {"centred", 2, true, false, std::nullopt},
        {"left", 0, true, false, std::nullopt},
        {"right", 1, true, false, std::nullopt},
        {"disabled", 2, false, false, std::nullopt},
        {"own colour", 2, true, false, QColor(0, 128, 255)},
        {"editable", 0, true, true, std::nullopt},
    };
    for (const LabelCase& c : cases) {
        CustomLabel label(QRect(0, 0, 120, 16));
        label.setString("Effect mix");
        label.setTextAlignment(c.alignment);
        label.setEnabled(c.enabled);
        label.setEditable(c.editable);
        label.setTextColor(c.color);
        sheet.cell(label.size(), c.caption, [&](QPainter& painter) {
            // A fixed dark plate under the label, so that the text can be read on the light and
            // grey papers too.
            painter.fillRect(QRectF(0, 0, label.width(), label.height()), QColor(40, 40, 40));
            label.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        });
    }
    CustomLine line(QRect(0, 0, 120, 1));
    drawWidget(sheet, line, "line");
    for (const uint32_t orientation : {0u, 1u}) {
        // The turned view gets a tall, narrow rectangle, 14 x 70, so that "Input" has room to run
        // along the long side.
        CustomTextView text(orientation ? QRect(0, 0, 14, 70) : QRect(0, 0, 80, 14));
        text.setText("Input");
        text.setOrientation(orientation);
        drawWidget(sheet, text, orientation ? "text view, turned" : "text view");
    }
    sheet.section("Indicators, beat lamps and colour well");
    // -1 lies outside the 0 to 1 of the other levels. The caption also prints the state that the
    // indicator derived from the level, so number and lamp can be compared.
    for (const double level : {-1.0, 0.2, 0.5, 1.0}) {
        NSCustomIndicator indicator(QRect(0, 0, 12, 12));
        indicator.setIndicatorLevel(level);
        drawWidget(sheet, indicator, QString("level %1 (state %2)").arg(level).arg(indicator.indicatorState()));
    }
    for (const double age : {0.0, 0.25, 0.5, 1.0}) {
        NSCustomIndicator indicator(QRect(0, 0, 16, 10));
        // The clock belongs to the class, so a fixed time of 100 would reach other indicators; it
        // is set to null again right after the update and before drawing. An age of 0.25 is given
        // as an update at 99.75.
        NSCustomIndicator::setClock([] { return 100.0; });
        indicator.updateAtTime(100.0 - age);
        NSCustomIndicator::setClock(nullptr);
        drawWidget(sheet, indicator, QString("activity %1 s").arg(age));
    }
    // 2.99 and 3.0 lie on either side of a whole beat and show at which point the lamps change.
    for (const double beat : {0.0, 1.0, 2.99, 3.0, 4.0}) {
        BeatView lamps(QRect(0, 0, 24, 16));
        lamps.setBeat(static_cast<float>(beat));
        drawWidget(sheet, lamps, QString("beat %1").arg(beat));
    }
    {
        BeatView lamps(QRect(0, 0, 24, 16));
        lamps.setBeat(1);
        lamps.setEnabled(false);
        drawWidget(sheet, lamps, "beat 1, disabled");
    }
    NSCustomColorWell well(QRect(0, 0, 40, 20));
    well.setColor(QColor(255, 140, 0));
    drawWidget(sheet, well, "colour well");
}

// Draws the controls that look different from theme to theme, using the theme set by
// writeKitSheet. The null or valid `steps` is handed on to the two sections that call drawing
// steps directly.
void mappableControls(Sheet& sheet, const UIRetroDarkTheme* steps)
{
    sheet.section("Fader: values both ways and mapping states");
    const auto drawFader = [&](RoundedSlider& fader, const QString& caption) {
        sheet.cell(fader.size(), caption,
                   [&](QPainter& painter) { fader.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren); });
    };
    // The fader is not told its direction in either loop; its bounds and control key are what
    // differ, 100 x 20 here and 20 x 100 below.
    for (const double value : {0.0, 0.25, 0.5, 1.0}) {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setControlKey("XFader");
        fader.setNormalisedValue(value);
        drawFader(fader, QString("horizontal %1").arg(value));
    }
    for (const double value : {0.0, 0.25, 0.5, 1.0}) {
        RoundedSlider fader(QRect(0, 0, 20, 100));
        fader.setControlKey("UpFaderA");
        fader.setNormalisedValue(value);
        drawFader(fader, QString("vertical %1").arg(value));
    }
    sheet.newRow();
    // No value is set, so the faders stay where they start and the cells differ just in their
    // mapping state.
    for (const MappingState& state : kMappingStates) {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setControlKey("XFader");
        showMappingState(fader.controlMapHelper(), state);
        drawFader(fader, state.caption);
    }

    knobs(sheet, steps);
    buttons(sheet);
    popUps(sheet);
    sliders(sheet);
    boxesAndTabs(sheet);
    buttonGroups(sheet);
    dropAreas(sheet, steps);
    windowBackgrounds(sheet);
    labels(sheet);

    sheet.section("Controllable slider and button (the platform's controls with the mapping overlay)");
    for (const MappingState& state : kMappingStates) {
        ControllableSlider slider(Qt::Horizontal);
        slider.resize(110, 22);
        slider.setValue(40);
        slider.setControlKey("UpFaderB");
        showMappingState(slider.controlMapHelper(), state);
        // Rendered with the default flags, unlike the kit's own controls in drawWidget, so the
        // platform control brings its window background along.
        sheet.cell(slider.size(), state.caption, [&](QPainter& painter) { slider.render(&painter); });
    }
    sheet.newRow();
    for (const MappingState& state : kMappingStates) {
        ControllableButton button("Link");
        button.resize(80, 22);
        // Checked for the states with a mapping, so the overlay is seen on a pressed button as
        // well as on a released one.
        button.setChecked(state.state != 0);
        button.setControlKey("LinkXFader");
        showMappingState(button.controlMapHelper(), state);
        sheet.cell(button.size(), state.caption, [&](QPainter& painter) { button.render(&painter); });
    }
}

// One sheet of the kit drawn by `theme`; the dark theme's own drawing steps are shown too when
// `steps` is given, and its drawing kit when `withKit` is set.
bool writeKitSheet(const std::string& output, const std::shared_ptr<UITheme>& theme, const UIRetroDarkTheme* steps,
                   bool withKit, const QColor& paper)
{
    // Has to come before any drawing, as the widgets ask the current theme how to look. `steps`,
    // when given, should be the same object as `theme`, as in main, or the direct steps and the
    // widgets would show two themes on one sheet.
    UIThemeManager::defaultThemeManager().setTheme(theme);
    // Drawn twice: once to learn the height, once onto a sheet of that height.
    int height = 2000;
    // Declared outside the loop so that the picture of the second pass is still there to be saved.
    QImage image;
    // The first pass draws on 2000 points and may be cut off below, but Sheet goes on counting
    // rows past the edge. If it ends at 3100, the second image is 3116 high. This works because
    // the layout depends on the cells and not on the image height, so what a section draws must be
    // the same in both passes.
    for (int pass = 0; pass < 2; ++pass) {
        image = QImage(kWidth, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(paper);
        // Created inside the loop, so painting has ended before the image is replaced by the next
        // pass or saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Sheet sheet(painter);
        colours(sheet);
        // Both are needed: the light theme also passes its steps but leaves the kit out, so the
        // kit appears once, on the dark sheet.
        if (withKit && steps) {
            drawingKit(sheet, *steps);
            pathsAndImages(sheet, *steps);
        }
        mappableControls(sheet, steps);
        height = sheet.bottom() + kMargin;
    }
    return gallery::saveSheet(image, QString::fromStdString(output), "ui-gallery");
}

}  // namespace

int main(int argc, char** argv)
{
    // Must run before the QApplication is constructed, which chooses its platform then. A platform
    // already set by the user is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // A fixed style keeps the platform's own slider and button the same from one desktop to
    // another.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery.png");
    // Works on a copy, since replace changes the string it is called on. "ui-gallery.png" with
    // "-light.png" gives "ui-gallery-light.png", and `output` stays as it was for the dark sheet.
    const auto named = [&](const char* suffix) { return QString(output).replace(".png", suffix).toStdString(); };

    // Held here because writeKitSheet also takes the bare pointer. The light theme can be passed
    // as UIRetroDarkTheme steps because it derives from that class.
    auto light = std::make_shared<UIRetroLightTheme>();
    auto dark = std::make_shared<UIRetroDarkTheme>();
    // The sheets are written in turn, and the first failure skips the rest. The flat theme has no
    // such steps and passes null. The dark sheet comes last and takes the plain output name.
    const bool written =
        writeKitSheet(named("-light.png"), light, light.get(), false, QColor::fromRgbF(0.85, 0.85, 0.85)) &&
        writeKitSheet(named("-flat.png"), std::make_shared<UIPrasket12Theme>(), nullptr, false,
                      QColor::fromRgbF(0.5, 0.5, 0.5)) &&
        writeKitSheet(output.toStdString(), dark, dark.get(), true, ColorManager::getColor(0));
    // The shared managers are cleaned up while the QApplication still exists, and before the
    // result is tested, so a failed run does it too.
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    if (!written) return 1;
    // Sets up and cleans up its own theme, so it can run after the clean-up above. Its result
    // becomes the exit code of the program.
    return writeWindowsGallery(named("-windows.png"));
}
