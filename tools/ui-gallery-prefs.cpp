// Draws every pane of the preferences window into one PNG, so that anyone can look at them
// without running the program:
//   ui-gallery-prefs [out.png]     (default: ui-gallery-prefs.png; offscreen Qt platform)
// The tables show the built-in random transitions and a short effect and transition order with
// a few rows switched off. It runs in a temporary home folder (the preferences it reads).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "GallerySheet.h"
#include "app/RegisterUserDefaults.h"
#include "effects/PluginOrderList.h"
#include "effects/RandomTransitionTable.h"
#include "panels/prefs/AppPrefsWindowController.h"
#include "platform/UserDefaults.h"

using namespace prasket;

namespace {

constexpr int kMargin = 16;
constexpr int kCaption = 18;

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication application(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui-gallery-prefs.png");

    platform::UserDefaults defaults((home.path() + "/Prasket.conf").toStdString());
    registerApplicationDefaults(defaults);
    defaults.setInteger(60, "outputQuality");
    defaults.setBool(false, "randomCubeH");

    RandomTransitionTable random(&defaults);
    random.addBuiltInTransitions();
    PluginOrderList effects([](const std::string&) {});
    effects.readPlugins("", "", {"Blur", "Colour Key", "Edge", "Kaleidoscope", "Mirror", "Posterise", "Tunnel"},
                        {2, 3, 4, 5, 6, 7, 8});
    effects.toggleEnabled(2);
    PluginOrderList transitions([](const std::string&) {});
    transitions.readPlugins("", "", {"Cube", "Dissolve", "Iris", "Slide", "Wipe H"}, {18, 1, 26, 6, 9});
    transitions.toggleEnabled(0);

    PrefsWindowParts parts{&random, &effects, &transitions, true, [] {}};
    AppPrefsWindowController window(defaults, parts);
    window.window()->resize(820, 640);
    window.setupToolbar();

    // Each pane as the window shows it (the window grows to fit the tallest pane).
    const QStringList panes = window.paneLabels();
    std::vector<QImage> pictures;
    QSize cell;
    for (const QString& pane : panes) {
        window.selectPane(pane);
        pictures.push_back(window.window()->grab().toImage());
        cell = cell.expandedTo(pictures.back().size());
    }
    const int columns = 2;
    const int rows = int((panes.size() + columns - 1) / columns);
    QImage sheet(kMargin + columns * (cell.width() + kMargin), kMargin + rows * (cell.height() + kCaption + kMargin),
                 QImage::Format_RGB32);
    sheet.fill(QColor(70, 70, 70));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (int index = 0; index < panes.size(); ++index) {
        const QPoint origin(kMargin + (index % columns) * (cell.width() + kMargin),
                            kMargin + (index / columns) * (cell.height() + kCaption + kMargin));
        painter.drawText(origin + QPoint(0, 12), panes[index]);
        painter.drawImage(origin + QPoint(0, kCaption), pictures[size_t(index)]);
    }
    painter.end();
    return gallery::saveSheet(sheet, output, "ui-gallery-prefs") ? EXIT_SUCCESS : EXIT_FAILURE;
}
