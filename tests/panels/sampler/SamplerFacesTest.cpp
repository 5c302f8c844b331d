// The sampler's faces as the themes draw them: a pad's thumbnail, its lit overlay and the
// settings button in the dark theme, and faces of their own in the light and flat themes.
#include <QPainter>

#include "SamplerPanelFixture.h"
#include "panels/sampler/SamplerMiniSettingsView.h"
#include "ui/UIPrasket12Theme.h"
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

// The sampler stays usable in every theme: its pads and settings buttons are drawn.
TEST_F(SamplerFacesTest, TheLightAndFlatThemesDrawPadsAndSettingsButtons)
{
    const std::shared_ptr<UITheme> themes[] = {std::make_shared<UIRetroLightTheme>(),
                                               std::make_shared<UIPrasket12Theme>()};
    for (const std::shared_ptr<UITheme>& theme : themes) {
        UIThemeManager::defaultThemeManager().setTheme(theme);
        SamplerSlotView& pad = *view->pad(0);
        pad.setIsPlaying(false);
        EXPECT_NE(draw(pad).pixelColor(31, 23), QColor(255, 0, 255)) << "an empty pad has a face";
        pad.setIsPlaying(true);
        const QColor lit = draw(pad).pixelColor(31, 23);
        EXPECT_GT(lit.blue(), lit.red() + 80) << "a playing pad is marked blue";
        const QImage button = draw(*view->settingsButton(0));
        EXPECT_NE(button.pixelColor(9, 9), QColor(255, 0, 255)) << "the settings button has a face";
    }
}

}  // namespace
}  // namespace prasket::test
