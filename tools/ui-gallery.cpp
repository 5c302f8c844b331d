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
#include <string>

#include "ui/ColorManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"
#include "ui/NegativeImage.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedSlider.h"
#include "ui/UIFonts.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace prasket {
int writeWindowsGallery(const std::string& output);
}  // namespace prasket

namespace {

constexpr int kWidth = 1000;
constexpr int kMargin = 16;
constexpr int kCaptionHeight = 14;

class Sheet {
public:
    explicit Sheet(QPainter& painter) : painter_(painter) {}

    void section(const QString& title)
    {
        if (x_ != kMargin) newRow();
        y_ += 8;
        painter_.setFont(interfaceFont("Helvetica-Bold", 13));
        painter_.setPen(ColorManager::getColor(3));
        painter_.drawText(QRectF(kMargin, y_, kWidth - 2 * kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter, title);
        y_ += 24;
    }

    // A cell of `size` at the next free place in the row, with a caption below it. `draw`
    // gets the painter with its origin at the cell's top-left corner.
    void cell(QSize size, const QString& caption, const std::function<void(QPainter&)>& draw)
    {
        const int cellWidth = std::max(size.width(), 70);
        if (x_ + cellWidth > kWidth - kMargin) newRow();
        painter_.save();
        painter_.translate(x_, y_);
        draw(painter_);
        painter_.restore();
        painter_.setFont(interfaceFont("Helvetica", 9));
        painter_.setPen(ColorManager::getColor(17));
        painter_.drawText(QRectF(x_, y_ + size.height() + 2, cellWidth + 8, kCaptionHeight),
                          Qt::AlignLeft | Qt::AlignTop, caption);
        x_ += cellWidth + 14;
        rowHeight_ = std::max(rowHeight_, size.height() + kCaptionHeight + 10);
    }

    // A cell drawn in view coordinates (y up unless flipped).
    void viewCell(QSize size, bool flipped, const QString& caption, const std::function<void(ViewPainter&)>& draw)
    {
        cell(size, caption, [&](QPainter& painter) {
            ViewPainter view(painter, QSizeF(size), flipped);
            draw(view);
        });
    }

    void newRow()
    {
        y_ += rowHeight_;
        x_ = kMargin;
        rowHeight_ = 0;
    }

    int bottom() const { return y_ + rowHeight_; }

private:
    QPainter& painter_;
    int x_ = kMargin;
    int y_ = kMargin;
    int rowHeight_ = 0;
};

void colours(Sheet& sheet)
{
    sheet.section("Named interface colours (built-in defaults; colors.xml can replace the named ones)");
    const ColorManager defaults;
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
        const QString name = names[index][0] ? QString(names[index]).left(11) : QStringLiteral("(unnamed)");
        sheet.cell({92, 22}, QString("%1 %2").arg(index).arg(name), [&](QPainter& painter) {
            painter.fillRect(QRect(0, 0, 92, 22), Qt::black);
            painter.fillRect(QRect(1, 1, 90, 20), *defaults.colorForID(index));
        });
    }
}

void drawingKit(Sheet& sheet, const UIRetroDarkTheme& theme)
{
    sheet.section("Screen faces and shine (unflipped and flipped views)");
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
            theme.drawScreenBackground(view, QRectF(0, 0, 40, 30), false);
            theme.drawIcon(view, icon, QRectF(0, 0, 40, 30), QColor::fromRgbF(0, 0.5, 1));
        });
    }
    sheet.viewCell({16, 16}, false, "edit", [&](ViewPainter& view) {
        view.painter().setBrush(white);
        theme.drawEditIcon(view, QRectF(0, 0, 16, 16));
    });
    sheet.viewCell({64, 64}, false, "metal r 32",
                   [&](ViewPainter& view) { theme.drawRoundMetal(view, QRectF(0, 0, 64, 64), 32); });
    sheet.viewCell({32, 32}, false, "metal r 12",
                   [&](ViewPainter& view) { theme.drawRoundMetal(view, QRectF(0, 0, 32, 32), 12); });

    sheet.section("Text placement (outline: the text's rectangle)");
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
    QImage sample(48, 48, QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            sample.setPixelColor(x, y, QColor(x * 5, y * 5, 200, 255));
    }
    sheet.cell({48, 48}, "image", [&](QPainter& painter) { painter.drawImage(0, 0, sample); });
    sheet.cell({48, 48}, "negative", [&](QPainter& painter) { painter.drawImage(0, 0, negativeImage(sample)); });
    sheet.cell({64, 64}, "metal negative",
               [&](QPainter& painter) { painter.drawImage(QRect(0, 0, 64, 64), negativeImage(theme.metalImage())); });
}

// The mapping states a mappable control shows: normal, mapping mode without mappings, with an
// input mapping on a control that can map output, with input and output, and on a control
// that cannot map output.
struct MappingState {
    const char* caption;
    bool shown;
    int32_t state;
    bool canMapOutput;
};
constexpr MappingState kMappingStates[] = {
    {"normal", false, 0, true},           {"mapping, unmapped", true, 0, true}, {"mapping, input", true, 1, true},
    {"mapping, in + out", true, 3, true}, {"mapping, signal", true, 1, false},
};

void showMappingState(ControlMapHelper* helper, const MappingState& state)
{
    helper->setShowControlState(state.shown);
    helper->setControlState(state.state);
    helper->setCanMapOutput(state.canMapOutput);
}

void mappableControls(Sheet& sheet)
{
    sheet.section("Fader: geometry and mapping states (the track and knob drawing comes with the theme's fader)");
    const auto drawFader = [&](RoundedSlider& fader, const QString& caption) {
        sheet.cell(fader.size(), caption, [&](QPainter& painter) {
            painter.setPen(QColor(70, 70, 70));
            painter.drawRect(QRectF(0.5, 0.5, fader.width() - 1, fader.height() - 1));
            // Where the knob is, for orientation: the theme draws the knob itself.
            const QRectF knob = ViewCoordinates(fader.size(), false).toDevice(fader.knobRect());
            painter.setPen(QColor(0, 128, 255));
            painter.drawRect(knob.adjusted(0.5, 0.5, -0.5, -0.5));
            fader.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        });
    };
    for (const double value : {0.0, 0.5, 1.0}) {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setControlKey("XFader");
        fader.setNormalisedValue(value);
        drawFader(fader, QString("horizontal %1").arg(value));
    }
    for (const double value : {0.0, 0.5, 1.0}) {
        RoundedSlider fader(QRect(0, 0, 20, 100));
        fader.setControlKey("UpFaderA");
        fader.setNormalisedValue(value);
        drawFader(fader, QString("vertical %1").arg(value));
    }
    sheet.newRow();
    for (const MappingState& state : kMappingStates) {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setControlKey("XFader");
        showMappingState(fader.controlMapHelper(), state);
        drawFader(fader, state.caption);
    }

    sheet.section("Controllable slider and button (the platform's controls with the mapping overlay)");
    for (const MappingState& state : kMappingStates) {
        ControllableSlider slider(Qt::Horizontal);
        slider.resize(110, 22);
        slider.setValue(40);
        slider.setControlKey("UpFaderB");
        showMappingState(slider.controlMapHelper(), state);
        sheet.cell(slider.size(), state.caption, [&](QPainter& painter) { slider.render(&painter); });
    }
    sheet.newRow();
    for (const MappingState& state : kMappingStates) {
        ControllableButton button("Link");
        button.resize(80, 22);
        button.setChecked(state.state != 0);
        button.setControlKey("LinkXFader");
        showMappingState(button.controlMapHelper(), state);
        sheet.cell(button.size(), state.caption, [&](QPainter& painter) { button.render(&painter); });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const std::string output = argc > 1 ? argv[1] : "ui-gallery.png";

    auto theme = std::make_shared<UIRetroDarkTheme>();
    UIThemeManager::defaultThemeManager().setTheme(theme);

    // Drawn twice: once to learn the height, once onto a sheet of that height.
    int height = 2000;
    QImage image;
    for (int pass = 0; pass < 2; ++pass) {
        image = QImage(kWidth, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(ColorManager::getColor(0));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Sheet sheet(painter);
        colours(sheet);
        drawingKit(sheet, *theme);
        pathsAndImages(sheet, *theme);
        mappableControls(sheet);
        height = sheet.bottom() + kMargin;
    }
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    if (!image.save(QString::fromStdString(output))) {
        std::fprintf(stderr, "ui-gallery: could not write %s\n", output.c_str());
        return 1;
    }
    std::printf("ui-gallery: wrote %s (%d x %d)\n", output.c_str(), image.width(), image.height());
    return writeWindowsGallery(QString::fromStdString(output).replace(".png", "-windows.png").toStdString());
}
