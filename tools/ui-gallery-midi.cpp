// Pictures of the MIDI windows in every theme: the learn pop-up of an unmapped control, of a
// mapped one in the regular and the advanced view, each pointing at its widget, and the MIDI
// window with devices, mapping sets and monitor lines.
//   ui-gallery-midi out.png   (writes out-dark.png, out-light.png, out-flat.png)
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStyleFactory>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GallerySheet.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MapControlMapping.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "panels/control/MapControlMapper.h"
#include "platform/UserDefaults.h"
#include "ui/AttachedPopUpWindow.h"
#include "ui/ColorManager.h"
#include "ui/NSCustomButton.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

// Poses real windows with invented mappings and messages, captures each as an image and joins the
// images in one row per theme. The main function builds a control manager that the shared mapper
// and the helper manager point to, then for each theme calls popUpPicture and midiWindowPicture
// and hands the results to writeSheet. Those shared objects outlive the single pictures, so each
// picture sets the state it needs and hides its windows again. Definitions come before the
// manager, and the shared pointers to it are dropped before it is destroyed.
constexpr int kMargin = 16;

// Builds one input mapping on channel 0. The number is a controller number or a note number,
// depending on the event type, and a modifier of 0 asks for no modifier button.
std::shared_ptr<MapControlDataMIDI> input(uint32_t eventType, uint32_t number, uint32_t mode, uint32_t modifier)
{
    auto mapping = std::make_shared<MapControlDataMIDI>();
    mapping->setControlMIDIEventType(eventType);
    mapping->setControlMIDIID(number);
    mapping->setControlChannel(0);
    mapping->setControlInterpretationMode(mode);
    mapping->setControlModifierMask(modifier);
    return mapping;
}

// The host window with its widget, and the pop-up drawn where the screen shows it, beside the
// host. With the host at the screen's right edge the pop-up opens to its left.
QImage popUpPicture(ControlManager& manager, const std::string& key, bool advanced, bool atRightEdge = false)
{
    // Written before the mapper is shown, because the choice of view reaches it through this
    // preference and not through a parameter.
    platform::UserDefaults::standardUserDefaults().setBool(advanced, "showAdvancedMapping");
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, ColorManager::getColor(0));
    host.setPalette(palette);
    host.resize(420, advanced ? 330 : 190);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On a screen 800 wide starting at 0, the
    // host of 420 is placed at 799 + 1 - 420 = 380 and ends exactly at the edge.
    host.move(atRightEdge ? screen.right() + 1 - host.width() : screen.left() + 100, screen.top() + 100);
    // Leaves 20 pixels between the button and the nearer side of the host in both cases: at the
    // right, 420 - 90 = 330, and 330 + 70 = 400. Subtracting 9, half the button's height, centres
    // it vertically.
    NSCustomButton widget(QRect(atRightEdge ? host.width() - 90 : 20, host.height() / 2 - 9, 70, 18), &host);
    widget.setCBType(35);
    widget.setTitle(QString::fromStdString(key));
    widget.setControlKey(key);
    host.show();
    ControlMapHelperManager::setControlMappingEnabled(true);
    MapControlMapper& mapper = MapControlMapper::sharedMapControlMapper();
    // The manager and the key are handed over before the mapper is shown, so that it opens for
    // this control and these mappings.
    mapper.setControlManager(&manager);
    mapper.setControlKey(key);
    mapper.showControlMapper(widget.controlMapHelper());
    // Lets the pending show, move and layout events run, since the geometry read next has to be
    // the final one.
    QApplication::processEvents();
    AttachedPopUpWindow* window = mapper.window();
    // The smallest screen rectangle that holds both windows; without a pop-up it is just the host.
    // If the host starts at x = 100 and the pop-up at x = 50, the area starts at 50 and the host
    // is drawn 50 pixels into the image.
    const QRect area = window ? host.geometry().united(window->geometry()) : host.geometry();
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Parts of the area that neither window covers stay transparent, so the sheet's paper colour
    // shows there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    host.render(&painter, host.geometry().topLeft() - area.topLeft());
    if (window) {
        // render() puts the corner of the window's shape, not of its rectangle, at the offset.
        const QPoint shapeCorner = window->geometry().topLeft() + window->mask().boundingRect().topLeft();
        window->render(&painter, shapeCorner - area.topLeft(), QRegion(), QWidget::DrawChildren);
    }
    painter.end();
    // The mapper is shared and outlives this call, while the widget whose helper it was given is a
    // local. It therefore has to be hidden before the function returns.
    mapper.hideControlMapper();
    ControlMapHelperManager::setControlMappingEnabled(false);
    QApplication::processEvents();
    return image;
}

QImage midiWindowPicture(const std::shared_ptr<MIDIControl>& midi)
{
    MIDIMessagesWindowController window(midi);
    window.setMappingArray({"Club Set", "Festival", "Rehearsal"});
    // Rows count from 0, so this highlights Festival.
    window.mappingTableView()->setCurrentRow(1);
    window.shiftButton(1)->setState(1);
    window.logMIDIMessagesButton()->setState(1);
    window.addStatusMessage("Created MIDI client\n");
    window.addStatusMessage("Created MIDI input port\n");
    window.addStatusMessage("Found 2 MIDI source(s)\n");
    // The lines are plain text made up here, and no MIDI message is sent. In the last one the
    // velocity is 0x00, which MIDI defines as a note off even though the status byte is 0x90.
    window.addDataMessage("0 0xB0 0x07 0x40 (Control Change)\n");
    window.addDataMessage("0 0x90 0x3C 0x7F (Note On)\n");
    window.addDataMessage("0 0x90 0x3C 0x00 (Note On (Off))\n");
    window.showWindow();
    QApplication::processEvents();
    QImage image = window.window()->grab().toImage();
    window.window()->hide();
    return image;
}

// Places the pictures side by side, aligned at the top, with a margin around and between them. Two
// pictures 420 and 300 wide give 16 + 436 + 316 = 768 pixels. The first loop measures and the
// second draws, and both must step by the same amount or pictures would overlap or be cut off.
bool writeSheet(const std::string& output, const std::vector<QImage>& pictures, const QColor& paper)
{
    int width = kMargin, height = 0;
    for (const QImage& picture : pictures) {
        width += picture.width() + kMargin;
        height = std::max(height, picture.height());
    }
    QImage sheet(width, height + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(paper);
    QPainter painter(&sheet);
    int x = kMargin;
    for (const QImage& picture : pictures) {
        painter.drawImage(x, kMargin, picture);
        x += picture.width() + kMargin;
    }
    painter.end();
    return gallery::saveSheet(sheet, QString::fromStdString(output), "ui-gallery-midi");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery-midi.png");

    // Comes before the manager is made; the matching free call follows the end of the block that
    // holds the manager.
    createControlDefinitions();
    {
        ControlManager manager;
        auto midi = std::make_shared<MIDIControl>(MIDIControl::Backend::None);
        // The object stays locked while its MIDI control and its mapping set are changed, as it is
        // again for the teardown below.
        manager.lockObject();
        manager.setMIDIControl(midi);
        const auto set = manager.currentControlMapping();
        // UpFaderA gets two inputs, a controller and a note with a modifier, plus one output.
        // XFader gets none, which makes it the unmapped control in the pictures.
        set->addMapping(input(MIDIMappingControlChange, 7, ModeRangeCCAnalog, 0), "UpFaderA");
        set->addMapping(input(MIDIMappingNote, 60, ModeRangeNoteHoldIncrement, ModifierButton2), "UpFaderA");
        auto feedback = std::make_shared<MapOutputDataMIDI>();
        feedback->setOutputMIDIEventType(MIDIMappingControlChange);
        feedback->setOutputMIDIID(7);
        set->addOutputMapping(feedback, "UpFaderA");
        manager.unlockObject();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);

        const struct {
            const char* name;
            std::shared_ptr<UITheme> theme;
            QColor paper;
        } themes[] = {{"dark", std::make_shared<UIRetroDarkTheme>(), QColor(60, 60, 60)},
                      {"light", std::make_shared<UIRetroLightTheme>(), QColor(215, 215, 215)},
                      {"flat", std::make_shared<UIPrasket12Theme>(), QColor(128, 128, 128)}};
        bool written = true;
        for (const auto& theme : themes) {
            UIThemeManager::defaultThemeManager().setTheme(theme.theme);
            // A braced list is evaluated from left to right, so these calls, which share one
            // mapper and one preference, run in the order in which the pictures appear.
            const std::vector<QImage> pictures = {
                popUpPicture(manager, "XFader", false), popUpPicture(manager, "UpFaderA", false),
                popUpPicture(manager, "UpFaderA", true), popUpPicture(manager, "XFader", false, true),
                midiWindowPicture(midi)};
            // The &= still runs writeSheet after an earlier theme failed, so one bad file doesn't
            // stop the others, yet the result stays false. For the dark theme out.png becomes
            // out-dark.png.
            written &= writeSheet(QString(output).replace(".png", QString("-%1.png").arg(theme.name)).toStdString(),
                                  pictures, theme.paper);
        }
        // The mapper goes first, then the helper manager lets go of its pointer. Both refer to the
        // local manager, which is destroyed at the end of this block.
        MapControlMapper::cleanUpSharedMapControlMapper();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        UIThemeManager::cleanUpDefaultThemeManager();
        manager.lockObject();
        manager.setMIDIControl(nullptr);
        manager.unlockObject();
        if (!written) return 1;
    }
    freeControlDefinitions();
    return 0;
}
