// The picture of a media file without a thumbnail of the program's own: the desktop's cached
// thumbnail while it is current, else the icon of the file's kind.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/FileIcons.h"

namespace prasket {
namespace {

QString homePath(const QString& relative)
{
    return QString::fromStdString(test::TempHome::path().string()) + "/" + relative;
}

QString touch(const QString& relative)
{
    const QString path = homePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really media");
    return path;
}

// Writes a one-colour thumbnail of `file` into the desktop's cache with ImageMagick, as a
// file manager does (its keys after the picture data).
void cacheThumbnail(const QString& file, const char* size, const char* colour, qint64 modified)
{
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    const QString name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/" + size;
    QDir().mkpath(folder);
    QProcess convert;
    convert.start("convert",
                  {"-size", "128x96", QString("xc:") + colour, "-set", "Thumb::URI", QString::fromLatin1(uri), "-set",
                   "Thumb::MTime", QString::number(modified), "PNG24:" + folder + "/" + name});
    ASSERT_TRUE(convert.waitForFinished(20000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
}

TEST(FileIcons, KindsFollowTheFileName)
{
    const struct {
        const char* name;
        MediaFileKind kind;
    } cases[] = {{"a.mov", MediaFileKind::Video},      {"a.mp4", MediaFileKind::Video},
                 {"a.png", MediaFileKind::Image},      {"a.JPG", MediaFileKind::Image},
                 {"a.wav", MediaFileKind::Audio},      {"a.fs", MediaFileKind::Composition},
                 {"a.FS", MediaFileKind::Composition}, {"a.xyz", MediaFileKind::Other}};
    for (const auto& c : cases)
        EXPECT_EQ(mediaFileKind(c.name), c.kind) << c.name;
}

TEST(FileIcons, TheDesktopsCurrentThumbnailStandsForTheFile)
{
    PRASKET_REQUIRE_WIDGETS();
    const QString clip = touch("Videos/set/clip.mov");
    const qint64 modified = QFileInfo(clip).lastModified().toSecsSinceEpoch();
    EXPECT_TRUE(desktopThumbnailPath(clip).isEmpty());

    // Without a thumbnail: the icon of the file's kind, not one blank page for every file.
    const QImage videoIcon = fileIconImage(clip, 64);
    EXPECT_FALSE(videoIcon.isNull());
    EXPECT_NE(videoIcon, fileIconImage(touch("Videos/set/still.png"), 64));
    EXPECT_NE(videoIcon, fileIconImage(touch("Videos/set/tune.wav"), 64));

    cacheThumbnail(clip, "normal", "magenta", modified);
    EXPECT_TRUE(desktopThumbnailPath(clip).endsWith(
        "/thumbnails/normal/" +
        QCryptographicHash::hash(QUrl::fromLocalFile(clip).toEncoded(), QCryptographicHash::Md5).toHex() + ".png"));
    const QImage shown = fileIconImage(clip, 64);
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(std::max(shown.width(), shown.height()), 64) << "fitted into the size asked for";
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::magenta));

    // The larger one wins; one made of an older version of the file is passed over.
    cacheThumbnail(clip, "large", "cyan", modified);
    EXPECT_TRUE(desktopThumbnailPath(clip).contains("/thumbnails/large/"));
    cacheThumbnail(clip, "large", "cyan", modified - 100);
    EXPECT_TRUE(desktopThumbnailPath(clip).contains("/thumbnails/normal/"));
}

}  // namespace
}  // namespace prasket
