#include "app/Application.h"

#include <QApplication>
#include <QLabel>

namespace prasket {

int runApplication(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Prasket");
    QLabel shell("Prasket");
    shell.setWindowTitle("Prasket");
    shell.resize(320, 180);
    shell.show();
    return application.exec();
}

}  // namespace prasket
