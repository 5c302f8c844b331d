// Every window of the assembled program in each interface theme, as a performer sees them:
//   ui-gallery-program folder [theme]   (writes folder/<theme>-<window>.png for dark, light and flat)
// The program is launched in-process (in the theme numbered `theme`, 0 when none is given) on the display it is given
// (an X server: its previews draw through GL), in a temporary home folder with a fresh account's settings and every
// panel shown; the theme is switched through the interfaceTheme preference as the Preferences window does.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "GallerySheet.h"
#include "app/AppController.h"
#include "platform/UserDefaults.h"

namespace prasket {
namespace {

void pump(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void trigger(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        for (QMenuBar* bar : widget->findChildren<QMenuBar*>())
            for (QAction* menu : bar->actions())
                if (menu->menu())
                    for (QAction* item : menu->menu()->actions())
                        if (item->text() == title) {
                            item->trigger();
                            return;
                        }
}

QString fileNameFor(const QWidget& window)
{
    QString title = window.windowTitle();
    if (title.isEmpty()) title = window.metaObject()->className();
    return title.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
}

}  // namespace
}  // namespace prasket

int main(int argc, char** argv)
{
    using namespace prasket;
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui-gallery-program folder [theme]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        unsetenv(variable);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QDir().mkpath(folder);

    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key :
         {"displayEffects", "displayFXSequencer", "displayMixerFX", "displayMediaBank", "displayPresets",
          "dispalySampler", "overlaysWindowVisible", "parametersWindow1Visible", "infoScreenVisible"})
        defaults.setBool(true, key);
    const int first = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 2) : 0;
    defaults.setInteger(first, "interfaceTheme");
    AppController::initialize();
    auto controller = std::make_unique<AppController>();
    controller->awakeFromNib();
    if (!controller->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "ui-gallery-program: the program did not launch\n");
        return 1;
    }
    pump(1500);
    trigger("MIDI");
    trigger("Messages");
    trigger("Preferences...");
    pump(500);

    const char* const names[] = {"dark", "light", "flat"};
    bool written = true;
    // The launch theme first, as it looks from the start; then each other theme as switched to.
    for (int step = 0; step < 3; ++step) {
        const int theme = (first + step) % 3;
        defaults.setInteger(theme, "interfaceTheme");
        pump(800);
        std::map<QString, int> seen;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->width() < 40) continue;
            QString name = fileNameFor(*window);
            if (const int copies = seen[name]++) name += QString("-%1").arg(copies + 1);
            written &= gallery::saveSheet(window->grab().toImage(),
                                          QDir(folder).filePath(QString("%1-%2.png").arg(names[theme], name)),
                                          "ui-gallery-program");
        }
    }
    controller->applicationWillTerminate();
    controller.reset();
    return written ? 0 : 1;
}
