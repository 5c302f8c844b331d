// The sampler's faces as the themes draw them: a pad's thumbnail, its lit overlay and the
// settings button in the dark theme; nothing of their own in the light theme.
#include <QPainter>

#include "SamplerPanelFixture.h"
#include "panels/sampler/SamplerMiniSettingsView.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket::test {
namespace {

class SamplerFacesTest : public SamplerPanelFixture {
protected:
    void TearDown() override
    {
        UIThemeManager::defaultThemeManager().setTheme(nullptr);
        SamplerPanelFixture::TearDown();
    }
    // The widget drawn alone over a backdrop of a known colour.
    static QImage draw(QWidget& widget, const QColor& backdrop = QColor(255, 0, 255))
    {
        QImage picture(widget.size(), QImage::Format_ARGB32);
        picture.fill(backdrop);
        QPainter painter(&picture);
        widget.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        return picture;
    }
};

TEST_F(SamplerFacesTest, TheDarkThemeDrawsThumbnailLitOverlayAndPencil)
{
    UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
    SamplerSlotView& pad = *view->pad(0);
    const QColor empty = draw(pad).pixelColor(31, 23);
    EXPECT_LT(empty.value(), 30) << "an empty pad is a dark gradient";

    pad.setIsPlaying(true);
    const QColor lit = draw(pad).pixelColor(31, 23);
    EXPECT_NEAR(lit.red(), 0, 12);
    EXPECT_NEAR(lit.green(), 0.8 * 153, 12);
    EXPECT_NEAR(lit.blue(), 0.8 * 255, 12) << "a lit pad without image is blue over the dark gradient";

    // A thumbnail fills the pad but for a one-point rim.
    pad.setIsPlaying(false);
    manager->loadMedia(clip(), 0);
    view->reload();
    pad.onGenerateThumbnail();
    const QImage withImage = draw(pad);
    EXPECT_GT(withImage.pixelColor(31, 23).green(), 180);
    EXPECT_GT(withImage.pixelColor(1, 1).green(), 180);
    EXPECT_LT(withImage.pixelColor(0, 23).green(), 60);

    const QImage button = draw(*view->settingsButton(0));
    EXPECT_NE(button.pixelColor(9, 9), QColor(255, 0, 255)) << "the settings button has a face";
}

TEST_F(SamplerFacesTest, TheLightThemeLeavesPadsAndSettingsButtonsUndrawn)
{
    UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroLightTheme>());
    SamplerSlotView& pad = *view->pad(0);
    pad.setIsPlaying(true);
    for (QWidget* widget : {static_cast<QWidget*>(&pad), static_cast<QWidget*>(view->settingsButton(0))}) {
        const QImage picture = draw(*widget);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(picture.pixelColor(x, y), QColor(255, 0, 255)) << x << "," << y;
    }
}

}  // namespace
}  // namespace prasket::test
