// The program launched in-process with a settings folder it cannot write, on an X server of the
// test's own (it reads the server's stacking order): the alert that says so opens over the
// program's windows, owned by the window the performer works in, without holding the program,
// and the Warnings button lights for the rest of the run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "LaunchedController.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "ui/NSCustomButton.h"
#include "ui/OutputWindow.h"

// Xlib's macros break other headers: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/XWindowQueries.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::pumpUntil;

using SettingsFolderAlert = test::OwnXServer<test::LaunchedController>;

QMessageBox* settingsFolderAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text().contains("cannot write its settings folder")) return box;
    }
    return nullptr;
}

TEST_F(SettingsFolderAlert, TheAlertOpensOverTheWindowsAndWarningsLights)
{
    const fs::path folder = test::TempHome::path() / "Videos/Prasket";
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the folder should be";
    test::PlatraSimulator::useLinkEnvironment();
    controller = std::make_unique<AppController>();
    // As the program starts: the check comes before the windows are made.
    controller->awakeFromNib();
    ASSERT_TRUE(controller->applicationWillFinishLaunching());
    ASSERT_TRUE(controller->applicationDidFinishLaunching());
    ASSERT_TRUE(framesAdvance(30s));

    QMessageBox* alert = settingsFolderAlert();
    ASSERT_NE(alert, nullptr) << "the alert is not shown";
    // It leaves the program in the performer's hands.
    EXPECT_FALSE(alert->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    QWidget* main = controller->shellWindows()->windowManager().principalWindow();
    ASSERT_TRUE(main && main->isVisible());
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(display, Window(alert->winId()), &owner));
    EXPECT_EQ(owner, Window(main->winId())) << "not owned by the main window";

    const int alertPlace = test::stackingIndex(display, alert->winId());
    ASSERT_GE(alertPlace, 0);
    int windowsBelow = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == alert || !window->isVisible()) continue;
        const int place = test::stackingIndex(display, window->winId());
        if (place < 0) continue;
        EXPECT_LT(place, alertPlace) << window->metaObject()->className() << " \""
                                     << window->windowTitle().toStdString() << "\" lies over the alert";
        ++windowsBelow;
    }
    EXPECT_GE(windowsBelow, 2) << "the main and output windows are up under it";

    // The Warnings button lights, and stays lit once the alert is answered; it opens the
    // messages, which say it again.
    ShellWindows& shell = *controller->shellWindows();
    NSCustomButton* warnings = shell.mediaWarningButton();
    EXPECT_TRUE(pumpUntil([&] { return warnings->isVisible(); }, 10s)) << "Warnings stays dark";
    alert->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(pumpUntil([&] { return !alert->isVisible(); }, 10s));
    ASSERT_TRUE(framesAdvance());
    EXPECT_TRUE(warnings->isVisible());
    test::clickWidget(*warnings);
    ASSERT_TRUE(pumpUntil([&] { return shell.messagesWindow()->isVisible(); }, 10s));
    const auto* view = shell.messagesWindow()->findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return view->toPlainText().contains("Prasket cannot write its settings folder " +
                                                QString::fromStdString(folder.string()));
        },
        10s))
        << view->toPlainText().toStdString();
    XCloseDisplay(display);
}

}  // namespace
}  // namespace prasket
