// Draws the preset window as the program shows it, every one of its ten tabs, in the three
// themes: one PNG per theme, with presets named, targets set, other banks shown and a rename
// field open, so that anyone can look at the panels without running the program:
//   ui-gallery-presets [out.png]   (default: ui-gallery-presets.png; writes out-dark.png,
//                                   out-light.png and out-flat.png; offscreen Qt platform)
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GallerySheet.h"
#include "panels/presets/PresetListView.h"
#include "panels/presets/PresetPanels.h"
#include "panels/presets/PresetViewObject.h"
#include "presets/PresetManager.h"
#include "ui/ColorManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBox.h"
#include "ui/UIFonts.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;
using presets::PresetKind;

namespace {

// Fills a preset manager with sample data, builds the preset panels on it and paints one window
// repeatedly, once for each tab and once more with a rename field open. In writeSheet the order is
// theme, temporary folder, manager, sample presets, panels, window; each later object relies on
// the earlier ones and is destroyed before them. PresetWindow joins the panels with a box and a
// tab strip, and switching tabs changes what the next picture shows. The main function repeats
// this with fresh objects for each theme.
constexpr int kMargin = 16;
constexpr int kCaption = 16;
constexpr int kColumns = 2;

// Names slots from 0 upwards in one bank and leaves the remaining slots as they are. The list must
// not be longer than the bank, since each slot is looked up and used directly.
void name(presets::PresetManager& manager, PresetKind kind, unsigned bank, const std::vector<std::string>& names)
{
    for (unsigned slot = 0; slot < names.size(); ++slot)
        manager.preset(kind, slot, bank)->setDisplayName(names[slot]);
}

// Presets that show what the lists draw: names short and long, every target mark, other banks.
void fillPresets(presets::PresetManager& manager)
{
    name(manager, PresetKind::FX, 0, {"Invert", "Kaleidoscope", "Blur", "Edge Detect", "Pixelate"});
    // One target per named effect, by slot: Edge Detect in slot 3 gets the panel target. The
    // loop's 5 has to match this array, and the cast relies on presets of the FX kind being
    // PresetFX objects.
    const uint32_t targets[] = {0, 1, 2, presets::PresetFX::kPanelTarget, 0};
    for (unsigned slot = 0; slot < 5; ++slot)
        static_cast<presets::PresetFX*>(manager.preset(PresetKind::FX, slot, 0))->setFXTarget(targets[slot]);
    // Rows count from 0, so this selects Blur.
    manager.setSelectedRow(PresetKind::FX, 2);
    manager.setPresetFXTarget(3);
    manager.setSecondaryTarget(1);
    name(manager, PresetKind::Transition, 0, {"Dissolve", "Cross Zoom", "Cube", "Wipe Left"});
    manager.setSelectedRow(PresetKind::Transition, 1);
    name(manager, PresetKind::TextOverlay, 0,
         {"HELLO WORLD", "A very long text overlay that the list cuts short", "Drop!"});
    // The names go into bank 3, so that bank is selected next; otherwise the list would show a
    // bank without them.
    name(manager, PresetKind::ImageOverlay, 3, {"logo.png", "sponsor-banner.jpg"});
    manager.selectBank(PresetKind::ImageOverlay, 3);
    name(manager, PresetKind::QCOverlay, 0, {"Plasma.fs"});
    name(manager, PresetKind::VideoInputOverlay, 0, {"USB Camera"});
    name(manager, PresetKind::FXSequence, 0, {"FX Sequence", "Four on the floor"});
    name(manager, PresetKind::MixerFX, 0, {"Mixer FX"});
    manager.setIndividualBankMappings(PresetKind::MixerFX, true);
    name(manager, PresetKind::MediaBank, 0, {"New Bank", "Warm-up set"});
    // Both names went into bank 0, so the list now shows a bank that was given no names here.
    manager.selectBank(PresetKind::MediaBank, 5);
    name(manager, PresetKind::SampleBanks, 0, {"New Sample Player Set"});
    manager.setSelectedRow(PresetKind::SampleBanks, 11);
}

// The preset window: a box over the tab's view and the tab strip at its right, laid out as the
// program lays it out from the effect panel's size.
struct PresetWindow {
    // The 40 extra pixels of width are 18 left of the box and 22 right of it. The tab strip begins
    // where the box ends, is 18 wide and so stops 4 pixels before the window's edge. The 8 extra
    // pixels of height are 4 above and 4 below the box.
    explicit PresetWindow(PresetPanels& panels)
        : width(PresetViewObject::kViewSize.width() + 40),
          height(PresetViewObject::kViewSize.height() + 8),
          window(QRect(0, 0, width, height))
    {
        window.setTitle(QStringLiteral("Presets"));
        box = new RoundedBox(QRect(18, 4, width - 40, height - 8), window.contentView());
        tabs = new RoundedTabs(QRect(width - 22, 4, 18, 171), window.contentView());
        tabs->setBox(box);
        // View, title and label are added together in the order of kindAt, so tab k belongs to
        // kind k. The drawing loop in writeSheet relies on that when it picks its captions.
        for (unsigned k = 0; k < presets::kNumKinds; ++k) {
            const PresetKind kind = presets::kindAt(k);
            tabs->addView(panels.views()[k]);
            tabs->addTitle(QString::fromLatin1(PresetPanels::tabNames(kind).title));
            tabs->addLabel(QString::fromLatin1(PresetPanels::tabNames(kind).label));
        }
        // Called once the tabs are in place, so that the box takes up the finished set.
        tabs->updateBox();
    }

    // Must stay above the window: members are initialised in the order of their declaration, and
    // the window's rectangle is made from these two.
    int width, height;
    HUDWindowHorizontal window;
    RoundedBox* box;
    RoundedTabs* tabs;
};

bool writeSheet(const QString& output, const std::shared_ptr<UITheme>& theme, const QColor& paper)
{
    UIThemeManager::defaultThemeManager().setTheme(theme);
    // A new, empty folder for each theme, so no sheet sees presets stored by the one before. Being
    // declared before the manager, it is removed after the manager is gone.
    QTemporaryDir folder;
    presets::PresetManager manager(folder.path().toStdString());
    fillPresets(manager);
    PresetPanels panels(manager);
    PresetWindow shown(panels);
    shown.window.resize(shown.width, shown.height);

    // Rounds the number of kinds up to full rows and adds one row for the rename picture. Ten
    // kinds give (10 + 1) / 2 = 5 rows, plus 1 makes 6.
    const int rows = (int(presets::kNumKinds) + kColumns - 1) / kColumns + 1;
    const int cellWidth = shown.width + kMargin, cellHeight = shown.height + kCaption + kMargin;
    QImage image(kMargin + kColumns * cellWidth, kMargin + rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the grid from left to right, then downwards: index 3 goes to column 1, row 1. The
    // window is painted as it stands at the moment of the call, so the tab has to be set first.
    // The caption goes 2 pixels below the window.
    const auto place = [&](int index, const QString& caption) {
        const QPoint at(kMargin + (index % kColumns) * cellWidth, kMargin + (index / kColumns) * cellHeight);
        shown.window.render(&painter, at, QRegion(), QWidget::DrawChildren);
        painter.setFont(interfaceFont(QStringLiteral("Helvetica"), 10));
        // Picks the text colour by the paper's brightness, so captions stay readable on both light
        // and dark sheets.
        painter.setPen(paper.lightnessF() > 0.5 ? Qt::black : Qt::white);
        painter.drawText(QRect(at.x(), at.y() + shown.height + 2, shown.width, kCaption - 2), Qt::AlignLeft, caption);
    };
    for (unsigned k = 0; k < presets::kNumKinds; ++k) {
        shown.tabs->setTab(k);
        place(int(k), QStringLiteral("Tab %1: %2").arg(k + 1).arg(PresetPanels::tabNames(presets::kindAt(k)).title));
    }
    // The effect list while a preset is renamed.
    shown.tabs->setTab(0);
    PresetListView* list = panels.presetViewObjectForClass(PresetKind::FX)->presetList();
    // A point 20 pixels in from the left and one and a half row heights plus 2 down from the
    // list's top: with rows 20 high, y = 32.
    const QPointF row = list->rect().topLeft() + QPointF(20, list->presetRect(0).height() * 1.5 + 2);
    // The double-click is delivered straight to the list. sendEvent returns after the list has
    // handled it, so the edit field is open for the next picture without running an event loop,
    // and the event may live on the stack.
    QMouseEvent press(QEvent::MouseButtonDblClick, row, list->mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    // With ten kinds this is index 10, which lands at the left of the extra sixth row.
    place(int(presets::kNumKinds), QStringLiteral("Effects: renaming the selected preset"));
    // Closes the edit field again before the panels and the manager behind it are destroyed.
    list->removeEditView();
    painter.end();
    return gallery::saveSheet(image, output, "ui-gallery-presets");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery-presets.png");
    const auto named = [&](const char* suffix) { return QString(output).replace(".png", suffix); };
    // The papers differ so that each theme's window stands out. Arguments are evaluated before the
    // call, so the dark paper's colour is read before writeSheet sets its theme. The first sheet
    // that fails to save ends the chain.
    const bool written =
        writeSheet(named("-dark.png"), std::make_shared<UIRetroDarkTheme>(), ColorManager::getColor(0)) &&
        writeSheet(named("-light.png"), std::make_shared<UIRetroLightTheme>(), QColor::fromRgbF(0.85, 0.85, 0.85)) &&
        writeSheet(named("-flat.png"), std::make_shared<UIPrasket12Theme>(), QColor::fromRgbF(0.5, 0.5, 0.5));
    // By now the windows and panels are gone with writeSheet's locals, so the shared managers can
    // be taken down.
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    return written ? 0 : 1;
}
