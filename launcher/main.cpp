// Tarnlet: keeps Prasket running during a performance by starting it again when it is gone.
#include <QApplication>

#include "AppController.h"
#include "HUDWindow.h"
#include "platform/UserDefaults.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tarnlet");
    QApplication::setApplicationVersion(TARNLET_VERSION);
    // Put away, the window must not end Tarnlet; only a quit or closing the window does.
    QApplication::setQuitOnLastWindowClosed(false);

    prasket::platform::UserDefaults defaults(prasket::tarnlet::AppController::settingsFilePath().toStdString());
    prasket::tarnlet::AppController controller(defaults);
    controller.awakeFromNib();
    controller.mainWindow()->show();
    controller.applicationDidFinishLaunching();
    const int status = application.exec();
    defaults.synchronize();
    return status;
}
