// Draws the sampler panel and a pad's settings pop-up in the dark and the light theme into one
// PNG, so that anyone can look at them without running the program:
//   ui-gallery-sampler [out.png]     (default: ui-gallery-sampler.png; offscreen Qt platform)
// The pads show thumbnails, a file icon, a lit pad with and without media and empty pads. It
// runs in a temporary home folder, where it writes the thumbnails it shows.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "GallerySheet.h"
#include "panels/sampler/SamplerMiniSettingsView.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "panels/sampler/SamplerView.h"
#include "sampler/SamplerManager.h"
#include "ui/ColorManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/DropViews.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

constexpr int kMargin = 16;
constexpr int kCaption = 16;

// A thumbnail for a made-up media path: a diagonal gradient between two colours.
void writeThumbnail(const std::string& path, const QColor& from, const QColor& to)
{
    QImage picture(160, 90, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 160, 90);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    MediaSourceView::savePreviewImage(picture, MediaSourceView::thumbnailPathForPath(path), true);
}

// The sampler as a performer leaves it: bank B, output M, mix at one half, four pads in use.
void fillSampler(SamplerManager& manager)
{
    manager.setCurrentSamplerBank(1);
    const std::string home = QDir::homePath().toStdString();
    const std::string clips[] = {home + "/strobe.mov", home + "/tunnel.mov", home + "/no-thumb.mov"};
    for (const std::string& clip : clips)
        QFile(QString::fromStdString(clip)).open(QIODevice::WriteOnly);
    writeThumbnail(clips[0], QColor(250, 60, 20), QColor(40, 0, 120));
    writeThumbnail(clips[1], QColor(20, 220, 120), QColor(0, 40, 90));
    for (uint32_t pad = 0; pad < 3; ++pad)
        manager.loadMedia(clips[pad], pad);
    manager.setMix(0.5);
    // Pads 1 and 3 play; pad 3 without media (it shows lit, draws nothing).
    manager.triggerMediaOn(1);
    manager.triggerMediaOn(3);
}

void caption(QPainter& painter, const QString& text, int x, int y)
{
    painter.setPen(Qt::white);
    painter.drawText(QRect(x, y, 900, kCaption), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// One theme's column: the panel on its window colour, then the pop-up with its arrow.
int drawTheme(QPainter& painter, int x, const QString& name, std::shared_ptr<UITheme> theme, SamplerManager& manager,
              const QColor& window)
{
    UIThemeManager::defaultThemeManager().setTheme(theme);
    SamplerView view;
    view.setSamplerManager(&manager);
    view.refresh();
    int y = kMargin;
    caption(painter, name + ": SamplerView 676 x 84 (bank B, output M, mix 50%, pads 2 and 4 lit)", x, y);
    y += kCaption;
    painter.fillRect(QRect(x, y, SamplerView::kWidth, SamplerView::kHeight), window);
    view.render(&painter, QPoint(x, y), QRegion(), QWidget::DrawChildren);
    y += SamplerView::kHeight + kMargin;

    caption(painter, name + ": pad 1's settings pop-up", x, y);
    y += kCaption;
    SamplerMiniSettingsView& button = *view.settingsButton(0);
    button.openPopup();
    if (QWidget* popUp = button.editor() ? button.editor()->window() : nullptr) {
        painter.fillRect(QRect(x, y, popUp->width() + 2 * kMargin, popUp->height() + 2 * kMargin), QColor(60, 60, 60));
        popUp->render(&painter, QPoint(x + kMargin, y + kMargin), QRegion(), QWidget::DrawChildren);
        y += popUp->height() + 2 * kMargin;
    }
    button.closePopup();
    view.setSamplerManager(nullptr);
    return y;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    gallery::useOffscreenHome(home);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery-sampler.png");

    int written = 1;
    {
        SamplerManager manager;
        fillSampler(manager);
        manager.changeSamplerSettings(0, [](SamplerSettings& s) {
            s._playMode = kSamplePlayWhileHeld;
            s._loop = true;
            s._playRate = 1.04;
            s._compositionMode = "Screen";
            s._overrideBPM = true;
            s._positionXMappingData._graphMode = kSampleGraphBeats;
            s._positionXMappingData._beatLength = 4;
            s._scaleMappingData._graph._numPoints = 2;
            s._scaleMappingData._graph._mappingPoints[0]._point = {0.0f, 0.25f};
            s._scaleMappingData._graph._mappingPoints[1]._point = {1.0f, 0.9f};
        });

        QImage sheet(2 * (SamplerView::kWidth + kMargin) + kMargin, 860, QImage::Format_RGB32);
        sheet.fill(QColor(30, 30, 30));
        QPainter painter(&sheet);
        drawTheme(painter, kMargin, "Dark", std::make_shared<UIRetroDarkTheme>(), manager, ColorManager::getColor(0));
        drawTheme(painter, 2 * kMargin + SamplerView::kWidth, "Light", std::make_shared<UIRetroLightTheme>(), manager,
                  QColor::fromRgbF(0.85, 0.85, 0.85));
        painter.end();
        written = sheet.save(output) ? 0 : 1;
        for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad)
            manager.samplerChannel(pad)->ejectMedia();
    }
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    if (written) std::fprintf(stderr, "could not write %s\n", output.toUtf8().constData());
    return written;
}
