// Controls that must stay readable in every theme: an unticked check box shows its box, and an
// inset button's title (drawn beside its lamp, with no face behind it) stands apart from what it
// stands on, on a window and inside a pop-up. Judged by the drawn pixels against their ground.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "support/WidgetTestApp.h"
#include "ui/AttachedPopUpWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "support/ThemePictures.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

using test::furthestFrom;
using test::kThemes;
using test::ThemeCase;

// A check box or a title a performer reads at a glance stands at least this far from its ground.
constexpr double kReadable = 0.25;

TEST(ThemeReadability, AnUntickedCheckBoxShowsItsBoxInEveryTheme)
{
    PRASKET_REQUIRE_WIDGETS();
    for (const ThemeCase& theme : kThemes) {
        SCOPED_TRACE(theme.name);
        UIThemeManager::defaultThemeManager().setTheme(theme.make());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QCheckBox("Transition parameters");
        layout->addWidget(box);
        window.resize(240, 40);
        window.ensurePolished();
        layout->activate();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
        const QImage picture = window.grab().toImage();
        picture.save(QString(PRASKET_TEST_BINARY_DIR "/unticked-check-box-%1.png").arg(theme.name));
        EXPECT_GT(furthestFrom(picture, indicator, window.palette().color(QPalette::Window)), kReadable);
    }
}

TEST(ThemeReadability, AnInsetButtonsTitleReadsOnAWindowAndInAPopUpInEveryTheme)
{
    PRASKET_REQUIRE_WIDGETS();
    for (const ThemeCase& theme : kThemes) {
        SCOPED_TRACE(theme.name);
        UIThemeManager::defaultThemeManager().setTheme(theme.make());
        const auto insetButton = [](QWidget* parent) {
            auto* button = new NSCustomButton(QRect(0, 0, 130, 18), parent);
            button->setCBType(34);
            button->setTitle("Use MIDI Clock");
            return button;
        };
        // The title lies right of the lamp, which is as wide as the button is high, less 8.
        const QRect title(18, 0, 112, 18);

        QWidget window;
        window.resize(130, 18);
        insetButton(&window);
        const QImage onWindow = window.grab().toImage();
        onWindow.save(QString(PRASKET_TEST_BINARY_DIR "/inset-button-%1.png").arg(theme.name));
        EXPECT_GT(furthestFrom(onWindow, title, window.palette().color(QPalette::Window)), kReadable) << "on a window";

        // The MIDI learn pop-up's own dark red.
        auto* content = new QWidget;
        content->resize(130, 18);
        NSCustomButton* inPopUp = insetButton(content);
        AttachedPopUpWindow popUp(content, nullptr, AttachedPopUpWindow::Look{QColor::fromRgbF(0.5, 0.0, 0.0)});
        const QImage picture = inPopUp->grab().toImage();
        QImage grounded(picture.size(), QImage::Format_ARGB32_Premultiplied);
        grounded.fill(popUp.look().background);
        {
            QPainter painter(&grounded);
            painter.drawImage(0, 0, picture);
        }
        EXPECT_GT(furthestFrom(grounded, title, popUp.look().background), kReadable) << "in a pop-up";
    }
}

}  // namespace
}  // namespace prasket
