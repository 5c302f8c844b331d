#include "ui/FileIcons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace prasket {

namespace {

const char* iconName(MediaFileKind kind)
{
    switch (kind) {
        case MediaFileKind::Video:
            return "video-x-generic";
        case MediaFileKind::Image:
            return "image-x-generic";
        case MediaFileKind::Audio:
            return "audio-x-generic";
        case MediaFileKind::Composition:
            return "text-x-script";
        case MediaFileKind::Other:
            break;
    }
    return "text-x-generic";
}

QIcon themeIcon(const char* name)
{
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (!icon.isNull()) return icon;
    // A desktop that names no icon theme (a bare window manager leaves the bare "hicolor",
    // which has no type icons) still has the common one.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor")) return icon;
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    return QIcon::fromTheme(QString::fromLatin1(name));
}

// The text of a PNG file's tEXt chunk `key` (before or after the picture data); empty when it
// has none or the file is not a PNG. Qt's own reader drops keys with colons, as the
// thumbnail keys have.
QString pngText(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return {};
    // A thumbnail is small: a chunk over this size is no text of ours and ends the search.
    constexpr quint32 kLargestText = 64 * 1024;
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() < 8) return {};
        const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
        const quint32 length = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
        const QByteArray type = header.mid(4, 4);
        if (type == "IEND") return {};
        if (type == "tEXt" && length <= kLargestText) {
            const QByteArray chunk = file.read(length);
            const qsizetype separator = chunk.indexOf('\0');
            if (separator >= 0 && chunk.left(separator) == key) return QString::fromLatin1(chunk.mid(separator + 1));
            if (!file.seek(file.pos() + 4)) return {};
        } else if (!file.seek(file.pos() + qint64(length) + 4)) {
            return {};
        }
    }
}

}  // namespace

MediaFileKind mediaFileKind(const QString& path)
{
    const QFileInfo file(path);
    if (file.suffix().compare(QLatin1String("fs"), Qt::CaseInsensitive) == 0) return MediaFileKind::Composition;
    const QString type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
    if (type.startsWith(QLatin1String("video/"))) return MediaFileKind::Video;
    if (type.startsWith(QLatin1String("image/"))) return MediaFileKind::Image;
    if (type.startsWith(QLatin1String("audio/"))) return MediaFileKind::Audio;
    return MediaFileKind::Other;
}

QString desktopThumbnailPath(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists()) return {};
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/";
    const qint64 modified = file.lastModified().toSecsSinceEpoch();
    for (const char* size : {"xx-large", "x-large", "large", "normal"}) {
        const QString candidate = cache + QLatin1String(size) + QLatin1Char('/') + name;
        if (!QFileInfo::exists(candidate)) continue;
        // A thumbnail of an older version of the file says so; one that says nothing is taken.
        const QString stamp = pngText(candidate, "Thumb::MTime");
        if (!stamp.isEmpty() && stamp.toLongLong() != modified) continue;
        return candidate;
    }
    return {};
}

QImage fileIconImage(const QString& path, int size)
{
    const QString thumbnail = desktopThumbnailPath(path);
    if (!thumbnail.isEmpty()) {
        const QImage image(thumbnail);
        if (!image.isNull())
            return image.width() > size || image.height() > size
                       ? image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image;
    }
    QIcon icon = themeIcon(iconName(mediaFileKind(path)));
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileInfo(path));
    return icon.pixmap(size, size).toImage();
}

}  // namespace prasket
