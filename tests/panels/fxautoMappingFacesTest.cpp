// The faces of the mapping buttons as the themes draw them: the mixer FX binding's marker shows
// its direction and, by its opacity, whether the binding has an effect; the flat theme lights
// the face while the editor is open.
#include <gtest/gtest.h>

#include <QImage>

#include "support/WidgetTestApp.h"
#include "ui/MappingFaces.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

class Face : public MixerFXMiniFX {
public:
    using MixerFXMiniFX::MixerFXMiniFX;
    bool hasActiveMapping() const override { return active; }
    bool isEditing() const override { return editing; }
    QString title() const override { return QStringLiteral("FX"); }
    bool active = false;
    bool editing = false;
};

// The face drawn on black, read at the middle of its marker (the square at its right end).
QColor markerColour(const std::shared_ptr<UITheme>& theme, int type, bool active, bool editing = false)
{
    UIThemeManager::defaultThemeManager().setTheme(theme);
    Face face(QRect(0, 0, 43, 18));
    face.setType(type);
    face.active = active;
    face.editing = editing;
    QImage image(face.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    face.render(&image);
    return image.pixelColor(36, 9);
}

TEST(MappingFaces, TheMarkerShowsDirectionAndWhetherTheBindingActs)
{
    PRASKET_REQUIRE_WIDGETS();
    const auto dark = std::make_shared<UIRetroDarkTheme>();
    struct Case {
        int type;
        bool active;
        QColor expected;
    };
    for (const Case& c :
         {Case{MixerFXMiniFX::kTypeCW, true, QColor(255, 255, 0)},
          Case{MixerFXMiniFX::kTypeCCW, true, QColor(255, 0, 153)}, Case{0, true, QColor(128, 128, 128)},
          Case{MixerFXMiniFX::kTypeCW, false, QColor(140, 140, 13)}}) {
        const QColor seen = markerColour(dark, c.type, c.active);
        EXPECT_NEAR(seen.red(), c.expected.red(), 16) << c.type << c.active;
        EXPECT_NEAR(seen.green(), c.expected.green(), 16) << c.type << c.active;
        EXPECT_NEAR(seen.blue(), c.expected.blue(), 16) << c.type << c.active;
    }
    // The light theme does not show the binding's state: no coloured marker.
    const QColor light = markerColour(std::make_shared<UIRetroLightTheme>(), MixerFXMiniFX::kTypeCW, true);
    EXPECT_LT(light.red(), 128);
    // The flat theme lights the whole face while the editor is open.
    const auto flat = std::make_shared<UIPrasket12Theme>();
    EXPECT_NE(markerColour(flat, MixerFXMiniFX::kTypeCW, true, true), markerColour(flat, MixerFXMiniFX::kTypeCW, true));
    UIThemeManager::defaultThemeManager().setTheme(nullptr);
}

}  // namespace
}  // namespace prasket
