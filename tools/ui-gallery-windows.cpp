// The window pages of the gallery: the notification windows, the panel windows and the views
// that sit in them, each rendered into its own sheet next to the main gallery's picture.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GallerySheet.h"
#include "ui/ColorManager.h"
#include "ui/ControlNotificationController.h"
#include "ui/DropViews.h"
#include "media/MediaBank.h"
#include <QMimeData>
#include <QUrl>
#include "ui/MessagesWindow.h"
#include "ui/NSCustomBox.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"
#include "ui/UIFonts.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

// Width of the whole sheet. Pages start at x = 16 and are handed kWidth - 32 = 968 points, so 16
// points of desk stay free on either side.
constexpr int kWidth = 1000;

// One titled strip of the sheet. `height` only reserves room: nothing clips `draw` to its
// rectangle, so a page that draws lower than `height` runs into the next title.
struct Page {
    QString title;
    int height;
    std::function<void(QPainter&, QRect)> draw;
};

// A top-level window drawn at `at` the way the screen shows it: a message window over its plate.
void drawMessageWindow(QPainter& painter, NSCustomMessageWindow& window, QPoint at)
{
    // The plate is a separate window, so it has to be painted first. The message window is then
    // rendered without DrawWindowBackground, which leaves the plate visible behind its content.
    painter.drawImage(at, window.backgroundWindow()->backgroundAsImage());
    window.render(&painter, at, QRegion(), QWidget::DrawChildren);
}

// Sends each sample notification through its own controller, then copies the windows that the
// controller laid out for a pretend screen into the page, one notification below the other.
void notifications(QPainter& painter, QRect area)
{
    struct Shown {
        const char* title;
        float size;
        std::function<void(ControlNotification&)> parameters;
    };
    const Shown shown[] = {
        {"Kaleidoscope", 0.5f,
         [](ControlNotification& n) {
             n.addControlNotificationParameter(
                 ControlNotificationParameter::controlNotificationParameterWithTitle("Normal", 0, 1, 0.7));
             n.addControlNotificationParameter(
                 ControlNotificationParameter::controlNotificationParameterWithTitle("Segments", 1, 0, 0.3));
             n.addControlNotificationParameter(ControlNotificationParameter::controlNotificationParameterWithTitle(
                 "Angle", 1, 2, NotificationRange{220, 40, 200, 60}));
         }},
        {"Rndm: Cross Zoom With A Rather Long Name", 0.0f, [](ControlNotification&) {}},
    };
    int y = area.top();
    for (const Shown& item : shown) {
        // A pretend screen as wide as the page and 600 points high. The controller places its
        // windows in it, and the code below maps those places back to the page.
        const QRectF screen(0, 0, area.width(), 600);
        // A new controller for each sample keeps the windows of the first out of the second. Its
        // clock is fixed at 1.0, so the picture does not depend on how long the run takes.
        ControlNotificationController controller([] { return 1.0; });
        controller.setScreenFrame(screen);
        controller.setHeight(item.size);
        auto notification = ControlNotification::controlNotificationWith(nullptr, 1, item.title);
        item.parameters(*notification);
        controller.sendNotification(notification);
        int bottom = 0;
        for (auto which : {ControlNotificationController::Left, ControlNotificationController::Main,
                           ControlNotificationController::Right1, ControlNotificationController::Right2}) {
            NSCustomMessageWindow* window = controller.record(which)._messageWindow.get();
            // A notification need not fill the four window slots; a slot without a window or with
            // a hidden one takes no room.
            if (!window || !window->isVisible()) continue;
            const QRect frame = window->geometry();
            // Moves the window from the foot of the pretend screen to the top of the page. With a
            // height of 80 and a top of 520 it touches the screen's lower edge, and 520 - 600 + 80
            // + 16 puts it 16 points below y.
            const int top = frame.top() - static_cast<int>(screen.height()) + frame.height() + 16;
            drawMessageWindow(painter, *window, QPoint(area.left() + frame.left(), y + top - 0));
            // `bottom` is measured from y and ends as the lowest edge drawn, so the next sample
            // clears the tallest window. With no visible window it stays 0 and the step is just
            // 16.
            bottom = std::max(bottom, top + frame.height());
        }
        y += bottom + 16;
    }
}

void panels(QPainter& painter, QRect area)
{
    HUDWindowHorizontal withPin(QRect(0, 0, 240, 120), true);
    withPin.setTitle("Effects");
    withPin.addPinWidget();
    HUDWindowHorizontal hiddenTitle(QRect(0, 0, 240, 120));
    hiddenTitle.addPinWidget();
    hiddenTitle.setTitlebarVisible(false);
    BorderlessWindow borderless(QRect(0, 0, 240, 120));
    int x = area.left();
    // The casts give the braced list one element type; three different window classes could not be
    // deduced together.
    for (QWidget* window :
         {static_cast<QWidget*>(&withPin), static_cast<QWidget*>(&hiddenTitle), static_cast<QWidget*>(&borderless)}) {
        // Each window is 240 wide, so they start at x = 16, 280 and 544. Their own background is
        // not forced, which lets the desk show through where they paint nothing.
        window->render(&painter, QPoint(x, area.top()), QRegion(), QWidget::DrawChildren);
        x += window->width() + 24;
    }
}

// A resizable panel whose pin shows floating panels, its content view outlining two previews
// and drawing the grip; beside it an outline box around three fields.
void outlines(QPainter& painter, QRect area)
{
    // This is a setting of the class, not of one panel. It has to hold until the panel has been
    // rendered and is then put back, so that it does not reach windows drawn afterwards.
    PanelWindow::setFloatingWindows(true);
    HUDWindowHorizontal panel(QRect(0, 0, 260, 130), true);
    panel.setTitle("Previews");
    panel.addPinWidget();
    // The previews are children of the panel's content view but live on the stack. Declared after
    // the panel, they are destroyed first and leave their parent before it would delete them.
    PreviewView a(panel.contentView()), b(panel.contentView());
    a.setGeometry(12, 32, 110, 70);
    a.setTitle("A");
    b.setGeometry(138, 32, 110, 70);
    b.setTitle("B");
    panel.contentView()->frameWindow(&a);
    panel.contentView()->frameWindow(&b);
    panel.render(&painter, area.topLeft(), QRegion(), QWidget::DrawChildren);
    PanelWindow::setFloatingWindows(false);

    QWidget plate;
    plate.resize(260, 130);
    // Needed because render is called below without DrawWindowBackground: the palette colour is
    // painted only when the widget fills its own background.
    plate.setAutoFillBackground(true);
    QPalette palette = plate.palette();
    palette.setColor(QPalette::Window, ColorManager::getColor(0));
    plate.setPalette(palette);
    NSCustomBox box(&plate);
    box.setGeometry(plate.rect());
    // Declared after the plate, so the fields are deleted and drop out of their parent before the
    // plate goes. Otherwise both would own them.
    std::vector<std::unique_ptr<QWidget>> fields;
    for (int i = 0; i < 3; ++i) {
        auto field = std::make_unique<QWidget>(&plate);
        field->setGeometry(16 + i * 80, 40, 64, 40);
        box.frameWindow(field.get());
        fields.push_back(std::move(field));
    }
    // The fields were created after the box and so lie above it. Raising the box draws its outline
    // over them.
    box.raise();
    plate.render(&painter, area.topLeft() + QPoint(284, 0), QRegion(), QWidget::DrawChildren);
}

void dropViews(QPainter& painter, QRect area)
{
    MediaBank bank;
    bank.addMediaPath("/media/a.mov");
    int x = area.left();
    for (bool highlighted : {false, true}) {
        FileDropView trash;
        trash.resize(32, 32);
        trash.setMediaBank(&bank);
        QMimeData data;
        // Both trash views get a drag. The first carries a path that the bank does not hold, the
        // second the one path added above; that is the whole difference between the two pictures.
        data.setUrls({QUrl::fromLocalFile(highlighted ? "/media/a.mov" : "/media/other.mov")});
        trash.dragEntered(&data);
        trash.render(&painter, QPoint(x, area.top()), QRegion(), QWidget::DrawChildren);
        x += 48;
    }
    MediaSourceView well;
    well.resize(110, 60);
    well.render(&painter, QPoint(x, area.top()), QRegion(), QWidget::DrawChildren);
}

// Rendered with the default flags, so the widget background is painted too. The empty title comes
// first; the three previews start at x = 16, 192 and 368.
void previews(QPainter& painter, QRect area)
{
    int x = area.left();
    for (const char* title : {"", "A", "B"}) {
        PreviewView preview;
        preview.resize(160, 90);
        preview.setTitle(title);
        preview.render(&painter, QPoint(x, area.top()));
        x += 176;
    }
}

void messages(QPainter& painter, QRect area)
{
    QPlainTextEdit log;
    log.resize(300, 80);
    log.setPlainText("Polling timer: the frame took 41 ms\nPlug-in installed: Kaleidoscope\n");
    log.render(&painter, area.topLeft());
    const std::vector<std::string> lines = {"one", "two"};
    MessagesView boxes;
    // The view is given the address of `lines`, which is therefore declared before it and outlives
    // it. The frame is calculated after the lines are set and before rendering.
    boxes.setArray(&lines);
    boxes.calculateFrame(QSize(160, 80));
    boxes.render(&painter, area.topLeft() + QPoint(316, 0));
    HideMouseView output;
    output.resize(120, 80);
    output.render(&painter, area.topLeft() + QPoint(492, 0));
}

}  // namespace

// Draws the pages below one another and returns a process exit code, 0 when the sheet was saved. A
// QApplication must exist. The theme is set here because the caller has already cleaned up the
// theme manager it used.
int writeWindowsGallery(const std::string& output)
{
    UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
    const std::vector<Page> pages = {
        {"Control notifications (size 0.5 with a mix, a knob and a range; size 0 without parameters)", 160,
         notifications},
        {"Previews before a picture is drawn (no title; deck titles)", 90, previews},
        {"Media bank trash (idle; a bank file dragged over it) and an empty media well", 70, dropViews},
        {"Messages text, message boxes, full-screen output view", 80, messages},
        {"Panel windows (close and pin; title bar hidden; black borderless)", 130, panels},
        {"Floating panel's pin, outlined previews and grip; an outline box around three fields", 140, outlines},
    };
    // Must agree with the drawing loop, which spends 24 points on the title and 8 after the page,
    // 32 in all. The page heights add up to 670, so the image is 16 + 6 * 32 + 670 = 878 high.
    int height = 16;
    for (const Page& page : pages)
        height += 32 + page.height;
    QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    // A mid-grey desk, so that the translucent windows show against it.
    image.fill(QColor(70, 80, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    int y = 16;
    for (const Page& page : pages) {
        // Font and pen are set again for each title, since the page before it drew with the same
        // painter and may have changed them.
        painter.setFont(interfaceFont("Helvetica-Bold", 13));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(16, y, kWidth - 32, 18), Qt::AlignLeft | Qt::AlignVCenter, page.title);
        y += 24;
        // The first title is at y = 16, its page at 40 to 200, and the second title at 208.
        page.draw(painter, QRect(16, y, kWidth - 32, page.height));
        y += page.height + 8;
    }
    // Painting has to be finished before the image is read for saving.
    painter.end();
    UIThemeManager::cleanUpDefaultThemeManager();
    return gallery::saveSheet(image, QString::fromStdString(output), "ui-gallery") ? 0 : 1;
}

}  // namespace prasket
