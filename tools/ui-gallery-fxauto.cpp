// Draws the FX automation's panels and editors in each of the three themes, with real models
// behind them, one PNG per theme, so that anyone can look at them without running the program:
//   ui-gallery-fxauto [folder]    (default: the current folder; uses the offscreen Qt platform)
// writes fxauto-dark.png, fxauto-light.png and fxauto-flat.png.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "effects/BuiltInEffects.h"
#include "effects/FXVariableManager.h"
#include "fxauto/FXSequencer.h"
#include "fxauto/MixerFX.h"
#include "panels/fxauto/FXSequencerView.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "panels/fxauto/MappingGraph.h"
#include "panels/fxauto/MixerFXMappingEditor.h"
#include "panels/fxauto/MixerFXView.h"
#include "panels/fxauto/SequencerRowEditor.h"
#include "ui/ColorManager.h"
#include "ui/UIFonts.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

// The sheet's size in pixels. writeSheet places each panel at fixed coordinates inside it, so a
// panel that is moved or grows past 1100 by 1150 is cut off at the edge.
constexpr int kWidth = 1100;
constexpr int kHeight = 1150;

// Builds a curve from a literal list of points. They are stored by index in list order with no
// bound check, so the list must fit in _mappingPoints.
MappingGraphData curveOf(std::initializer_list<MappingPoint> points)
{
    MappingGraphData curve;
    // Starts the count at zero, so the listed points replace whatever a newly made curve counts.
    curve._numPoints = 0;
    for (const MappingPoint& p : points)
        curve._mappingPoints[curve._numPoints++] = p;
    return curve;
}

// A sequence worth looking at: eight steps, rows with effects and groups, the strip at step 2.
void fillSequencer(FXSequencer& sequencer)
{
    FXSequenceData& s = *sequencer.fxSequenceData();
    s._beats = 8;
    s._type = kFXSequenceOneShot;
    const char* effects[3] = {"Invert", "Zoom", "Mirror"};
    for (int row = 0; row < 3; ++row) {
        MappingEffectData& r = *sequencer.mappingEffectData(unsigned(row));
        r._title = effects[row];
        r._fxID = effects[row];
        r._beatLength = row == 1 ? 4 : 1;
    }
    s._sequenceEnabled[2] = false;
    // Switches on the even steps of row 0 from 0 to 14, which goes past the eight beats set above.
    for (int c = 0; c < 16; c += 2)
        setFXSequenceStep(&s, 0, c, true);
    setFXSequenceStep(&s, 1, 4, true);
    // Writes every one of the eight steps, on or off: 0, 3 and 6 come out on, the others off.
    for (int c = 0; c < 8; ++c)
        setFXSequenceStep(&s, 2, c, c % 3 == 0);
    // The curve climbs from 0 to its peak at (0.5, 1.0) and falls to 0.2 at the right end.
    // writeSheet later presses the mouse on that middle point, so the two places must agree.
    sequencer.mappingEffectData(0)->_mixGraph = curveOf({{{0.0f, 0.0f}, {}, {0.3f, 0.0f}},
                                                         {{0.5f, 1.0f}, {-0.2f, 0.0f}, {0.2f, 0.0f}},
                                                         {{1.0f, 0.2f}, {-0.3f, 0.3f}, {}}});
}

// Fills the model before a view is attached to it; writeSheet then attaches one and reloads it.
void fillMixerFX(MixerFX& mixerFX)
{
    MixerFXMappings& table = *mixerFX.mixerFXMappings();
    // Title and effect identifier are set separately and need not match: "Blur" goes with "Zoom"
    // here, and "Strobe" with "Invert" below.
    table._hi[0][0]._title = "Blur";
    table._hi[0][0]._fxID = "Zoom";
    table._hi[1][1]._title = "Invert";
    table._hi[1][1]._fxID = "Invert";
    table._fx[2][0]._title = "Strobe";
    table._fx[2][0]._fxID = "Invert";
    // A reference, so the changes below land in the table itself.
    MixerFXMappingGraphData& beats = table._hi[1][1]._mix;
    beats._type = MixerFXMappingGraphData::kBeats;
    beats._beatLength = 4;
    beats._graphs[1] = curveOf({{{0.0f, 0.0f}, {}, {}}, {{1.0f, 1.0f}, {}, {}}});
    beats._graphs[2] = curveOf({{{0.0f, 1.0f}, {}, {}}, {{0.5f, 0.2f}, {}, {}}, {{1.0f, 0.8f}, {}, {}}});
    mixerFX.setFXSelectButton(2, true);
    mixerFX.setEnableButton(3, false, 0);
    mixerFX.setKnobHi(0.9, 0);
    mixerFX.setKnobFX(0.6, 1);
}

// Takes the same x and y as the panel it labels: the text's baseline is 6 pixels above y, so a
// panel at 30 has its caption at 24.
void caption(QPainter& painter, int x, int y, const QString& text, const QColor& ink)
{
    painter.setFont(interfaceFont("Helvetica-Bold", 12));
    painter.setPen(ink);
    painter.drawText(QPoint(x, y - 6), text);
}

// Takes a snapshot of the widget as it is at this call, without needing it on screen, so its state
// must be set up beforehand.
void drawWidget(QPainter& painter, QWidget& widget, int x, int y)
{
    painter.drawPixmap(x, y, widget.grab());
}

// Builds its own models and views for each sheet, after setting the shared theme, so only the
// theme manager carries over between calls. Returns false when the image cannot be saved.
bool writeSheet(const std::string& path, const std::shared_ptr<UITheme>& theme, const QColor& paper, const QColor& ink)
{
    UIThemeManager::defaultThemeManager().setTheme(theme);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    QPainter painter(&image);

    FXSequencer sequencer;
    fillSequencer(sequencer);
    FXSequencerView sequencerView(QRect(QPoint(0, 0), FXSequencerView::panelSize()));
    sequencer.setFXSequencerView(&sequencerView);
    sequencerView.reload();
    // The playing step is given straight to the view, since nothing plays here.
    sequencerView.updateBeat(2, 8);
    caption(painter, 16, 30, "FX sequencer (One-shot, 8 steps, step 2 playing)", ink);
    drawWidget(painter, sequencerView, 16, 30);

    MixerFX mixerFX;
    fillMixerFX(mixerFX);
    MixerFXView mixerView(QRect(QPoint(0, 0), MixerFXView::panelSize()));
    mixerFX.setMixerFXView(&mixerView);
    mixerView.reload();
    // Repeats on the view's knobs the values fillMixerFX gave the model, 0.9 for channel 0 and 0.6
    // for channel 1.
    mixerView.channelView(0).knob(0)->setDoubleValue(0.9);
    mixerView.channelView(1).knob(4)->setDoubleValue(0.6);
    caption(painter, 510, 30, "Mixer FX", ink);
    drawWidget(painter, mixerView, 510, 30);

    // The row editor of row 0 with its pop-up open.
    SequencerRowEditor* row = sequencerView.rowEditor(0);
    row->openPopup();
    caption(painter, 16, 310, "Row editor pop-up (row 0)", ink);
    drawWidget(painter, *row->popupWindow(), 16, 310);
    row->closePopup();

    MixerFXMappingEditor* binding = mixerView.bindingButton(3);  // hi, CW, B: a Beats mix
    binding->openPopup();
    // Sent once the pop-up is open and before it is drawn, so that the picture is taken after the
    // beat update.
    mixerFX.updateWithBeat(1.0, 0);
    mixerView.updateBeats();
    caption(painter, 320, 520, "Mixer FX binding pop-up (High CW B)", ink);
    drawWidget(painter, *binding->popupWindow(), 320, 520);
    binding->closePopup();

    // A curve editor during a drag, with both channel markers, and a disabled one.
    MappingCurveEditor curve(QRect(0, 0, 256, 128));
    curve.setTitle("Mix");
    curve.setMappingGraphData(&sequencer.mappingEffectData(0)->_mixGraph);
    curve.setIndicatorForChannel(0, true);
    curve.setIndicatorPositionForChannel(QPointF(0.3, 0.6), 0);
    curve.setIndicatorForChannel(1, true);
    curve.setIndicatorPositionForChannel(QPointF(0.8, 0.4), 1);
    // toViewPoint turns the curve's coordinates into widget pixels, so the press lands on the
    // middle point of row 0's curve. The release comes after the drawing, which keeps the drag in
    // the picture.
    curve.mouseDownAt(curve.toViewPoint(QPointF(0.5, 1.0)), Qt::NoModifier, 1);
    caption(painter, 800, 520, "Curve editor, dragging a point", ink);
    drawWidget(painter, curve, 800, 520);
    curve.mouseUpAt();
    MappingCurveEditor disabled(QRect(0, 0, 256, 128));
    disabled.setEnabled(false);
    caption(painter, 800, 690, "Curve editor, disabled", ink);
    drawWidget(painter, disabled, 800, 690);

    MappingGraph small(QRect(0, 0, 48, 32));
    small.setLeftY(0.1);
    small.setRightX(0.9);
    small.setMappedX(0.6);
    caption(painter, 800, 860, "Mapping graph", ink);
    drawWidget(painter, small, 800, 860);
    MappingGraph editable(QRect(0, 0, 128, 128));
    editable.setCanEdit(true);
    editable.setLeftY(0.1);
    editable.setRightX(0.9);
    editable.setMappedX(0.6);
    caption(painter, 900, 860, "editable", ink);
    drawWidget(painter, editable, 900, 860);

    // The views were declared after their models and are destroyed first, so they are detached
    // before they go.
    sequencer.setFXSequencerView(nullptr);
    mixerFX.setMixerFXView(nullptr);
    // Ends painting before the image is saved, as the painter must be finished with it by then.
    painter.end();
    if (!image.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "ui-gallery-fxauto: could not write %s\n", path.c_str());
        return false;
    }
    std::printf("ui-gallery-fxauto: wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A value already in
    // the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : ".";
    registerBuiltInEffectTitles();
    FXVariableManager::createDefaultManagerWithCapacity(64);
    bool written =
        writeSheet(folder + "/fxauto-dark.png", std::make_shared<UIRetroDarkTheme>(), QColor(42, 42, 42), Qt::white);
    // `&=` still calls writeSheet after an earlier failure, where `&&` would skip it. One failed
    // sheet therefore leaves the others to be written, and the exit code is 1.
    written &= writeSheet(folder + "/fxauto-light.png", std::make_shared<UIRetroLightTheme>(), QColor(200, 200, 200),
                          Qt::black);
    written &= writeSheet(folder + "/fxauto-flat.png", std::make_shared<UIPrasket12Theme>(), ColorManager::getColor(0),
                          ColorManager::getColor(3));
    // Released only after the last sheet, when the models and views local to writeSheet are gone.
    FXVariableManager::releaseDefaultManager();
    UIThemeManager::cleanUpDefaultThemeManager();
    return written ? 0 : 1;
}
