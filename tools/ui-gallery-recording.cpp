// Draws the export and audio capture options into one PNG, so that anyone can look at them
// without running the program:
//   ui-gallery-recording [out.png]     (default: ui-gallery-recording.png; offscreen Qt platform)
// Top row: the Export window with its format's Options button, and the Record window with the
// audio Options button in the dark and the light theme. Below: the Options dialog of each movie
// format and the audio options of a Wave file and of an MPEG-4 audio file (Apple Lossless, AAC).
// It runs in a temporary home folder.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "GallerySheet.h"
#include "app/ExportWindows.h"
#include "panels/recording/AudioCompressionDialog.h"
#include "panels/recording/MovieExportOptionsDialog.h"
#include "platform/UserDefaults.h"
#include "recording/RecordingManager.h"
#include "shell/RecordingWindows.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

constexpr int kMargin = 16;
constexpr int kCaption = 18;

struct Picture {
    QString caption;
    QImage image;
};

QImage picture(QWidget& widget)
{
    widget.adjustSize();
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage();
}

QImage recordWindow(std::shared_ptr<UITheme> theme, const std::string& folder)
{
    UIThemeManager::defaultThemeManager().setTheme(std::move(theme));
    RecordingManager manager;
    RecordingWindows windows(manager, folder);
    windows.showRecordWindow(folder + "/gig.PrasketPerformance");
    QApplication::processEvents();
    const QImage image = windows.recordWindow()->grab().toImage();
    windows.closeWindow();
    return image;
}

// A picture's place in its row: as wide as the picture or its caption.
int cellWidth(const Picture& item)
{
    return std::max(item.image.width(), QFontMetrics(QApplication::font()).horizontalAdvance(item.caption));
}

// Lays the rows of pictures out with their captions.
QImage sheet(const std::vector<std::vector<Picture>>& rows)
{
    int width = 0, height = kMargin;
    for (const auto& row : rows) {
        int rowWidth = kMargin, rowHeight = 0;
        for (const Picture& item : row) {
            rowWidth += cellWidth(item) + kMargin;
            rowHeight = std::max(rowHeight, item.image.height());
        }
        width = std::max(width, rowWidth);
        height += kCaption + rowHeight + kMargin;
    }
    QImage result(width, height, QImage::Format_RGB32);
    result.fill(QColor(60, 60, 60));
    QPainter painter(&result);
    painter.setPen(Qt::white);
    int y = kMargin;
    for (const auto& row : rows) {
        int x = kMargin, rowHeight = 0;
        for (const Picture& item : row) {
            painter.drawText(x, y + 12, item.caption);
            painter.drawImage(x, y + kCaption, item.image);
            x += cellWidth(item) + kMargin;
            rowHeight = std::max(rowHeight, item.image.height());
        }
        y += kCaption + rowHeight + kMargin;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    gallery::useOffscreenHome(home);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = argc > 1 ? QString(argv[1]) : QString("ui-gallery-recording.png");
    const std::string folder = home.path().toStdString();

    std::vector<std::vector<Picture>> rows(3);
    {
        platform::UserDefaults defaults(folder + "/prefs.conf");
        defaults.registerDefaults({{"exportDimensionsSelect", std::string("1280720")},
                                   {"exportPresetSelect", std::string("0")},
                                   {"exportComponentSubType", std::string("1299148630")},
                                   {"exportComponentManufacturer", std::string("1634758764")}});
        ExportWindow window(defaults, 754.0, 1280, 720, 0, nullptr, folder);
        rows[0].push_back({"Export (Custom)", picture(window)});
    }
    rows[0].push_back({"Record, dark", recordWindow(std::make_shared<UIRetroDarkTheme>(), folder)});
    rows[0].push_back({"Record, light", recordWindow(std::make_shared<UIRetroLightTheme>(), folder)});

    for (const ExportComponent& component : exportComponents()) {
        if (component.muxer == "mp4") continue;  // the same dialog as the QuickTime movie's
        MovieExportOptionsDialog dialog(component, MovieExportOptions::defaultSettings(component));
        rows[1].push_back({QString::fromStdString(component.title), picture(dialog)});
    }

    const std::pair<const char*, AudioFileWriterSettings> audio[] = {
        {"wav", {AudioFileCodec::LinearPCM, 24, 256000}},
        {"m4a", {AudioFileCodec::AppleLossless, 16, 256000}},
        {"m4a", {AudioFileCodec::AAC, 16, 192000}},
    };
    for (const auto& [extension, settings] : audio) {
        AudioCompressionDialog dialog(extension, settings);
        rows[2].push_back({QString("Audio options, .") + extension, picture(dialog)});
    }

    const bool written = gallery::saveSheet(sheet(rows), output, "ui-gallery-recording");
    UIThemeManager::cleanUpDefaultThemeManager();
    return written ? 0 : 1;
}
