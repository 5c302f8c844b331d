// The main window's menu titles and the control window's tabs in every theme, launched in it and
// switched to from another: the titles stand apart from the strip they lie on, the strip has no
// boxes of another grey around the titles, and every tab shows its label.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/UserDefaults.h"
#include "shell/ShellWindows.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBox.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "support/ThemePictures.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

using test::furthestFrom;
using test::kThemes;
using test::lightnessDistance;
using test::ThemeCase;

// The face of a textured area: the median grey of its pixels (most of them are face).
QColor faceOf(const QImage& picture, const QRect& area)
{
    std::vector<double> greys;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            greys.push_back(picture.pixelColor(x, y).lightnessF());
    if (greys.empty()) return Qt::black;
    std::nth_element(greys.begin(), greys.begin() + long(greys.size() / 2), greys.end());
    return QColor::fromHslF(0.0f, 0.0f, float(greys[greys.size() / 2]));
}

class ShellThemesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        store = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "themes.conf").string());
        auto text = [](const char* value) { return platform::UserDefaults::Value(std::string(value)); };
        store->registerDefaults({{"displayEffects", text("YES")},
                                 {"displayPreviewA", text("YES")},
                                 {"displayPreviewB", text("YES")},
                                 {"displayPreviewO", text("YES")},
                                 {"displayMultiWindowControls", text("YES")},
                                 {"windowLayoutMode", text("0")},
                                 {"windowOpacity", text("1.0")},
                                 {"opacityControl", text("1.0")}});
    }
    void TearDown() override { UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>()); }

    // The menu titles read on their strip, which shows no box around them.
    static void expectReadableMenuTitles(QWidget& mainWindow)
    {
        auto* bar = mainWindow.findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        const QImage picture = mainWindow.grab().toImage();
        const QPoint origin = bar->mapTo(&mainWindow, QPoint());
        const QList<QAction*> titles = bar->actions();
        ASSERT_FALSE(titles.isEmpty());
        QRect last;
        for (QAction* title : titles) {
            const QRect item = bar->actionGeometry(title).translated(origin);
            const QColor ground = picture.pixelColor(item.left() + 2, item.center().y());
            EXPECT_GT(furthestFrom(picture, item, ground), 0.4) << title->text().toStdString();
            last = item;
        }
        const QColor inTitle = picture.pixelColor(last.left() + 2, last.center().y());
        const QColor onStrip = picture.pixelColor(last.right() + 12, last.center().y());
        EXPECT_LT(lightnessDistance(inTitle, onStrip), 0.05) << "a box around the titles";
    }

    // Each tab of the control window's strips shows its label on its face.
    static void expectLabelledTabs(QWidget& controlWindow)
    {
        int labelled = 0;
        // Not a QObject class of its own: found among the widgets by its C++ type.
        for (QWidget* child : controlWindow.findChildren<QWidget*>()) {
            auto* strip = dynamic_cast<RoundedTabs*>(child);
            if (!strip || strip->numTabs() == 0) continue;
            ++labelled;
            // The strip is drawn over the window's face, so the picture is the window's.
            const QImage picture =
                controlWindow.grab(QRect(strip->mapTo(&controlWindow, QPoint()), strip->size())).toImage();
            for (int i = 0; i < int(strip->numTabs()); ++i) {
                // Tabs are laid out upward from the bottom edge.
                const QRectF r = strip->tabRect(i);
                const QRect tab = QRectF(r.x(), strip->height() - r.y() - r.height(), r.width(), r.height()).toRect();
                // Inside the rounded corners and the shadow at the left edge: only face and label.
                const QRect inner = tab.adjusted(2, 4, -4, -4);
                EXPECT_GT(furthestFrom(picture, inner, faceOf(picture, inner)), 0.15)
                    << strip->labelForTab(i).value_or("?").toStdString();
            }
        }
        EXPECT_EQ(labelled, 3) << "the deck A, output and deck B strips";
    }

    std::unique_ptr<platform::UserDefaults> store;
};

TEST_F(ShellThemesTest, MenuTitlesAndControlTabsReadInEveryThemeLaunchedOrSwitchedTo)
{
    for (int first = 0; first < 3; ++first) {
        const ThemeCase& launched = kThemes[first];
        UIThemeManager::defaultThemeManager().setTheme(launched.make());
        ShellWindows shell(*store, ShellHooks{});
        // The tab views are the other subsystems'; any view gives a tab its label (the shell owns them).
        shell.setDeckViews(new QWidget, new QWidget, new QWidget, new QWidget, new QWidget, new QWidget);
        shell.showStartWindows();
        // The launch theme first, then each other one as switched to.
        for (int step = 0; step < 3; ++step) {
            const ThemeCase& shown = kThemes[(first + step) % 3];
            SCOPED_TRACE(std::string("launched in ") + launched.name + ", showing " + shown.name);
            if (step > 0) UIThemeManager::defaultThemeManager().setTheme(shown.make());
            expectReadableMenuTitles(*shell.mainWindow());
            expectLabelledTabs(*shell.controlWindow());
        }
    }
}

}  // namespace
}  // namespace prasket
