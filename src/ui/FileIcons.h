// The picture that stands for a media file before the program has made a thumbnail of it (the
// media bank, the sampler pads, the overlay wells): the desktop's own thumbnail of the file when
// one is cached and still current (the freedesktop thumbnail cache, ~/.cache/thumbnails, named
// by the MD5 of the file's URI), otherwise the icon theme's icon for the file's kind: video,
// image, audio or composition.
//
// Main thread only (icons are widgets' pixmaps).
#pragma once

#include <QImage>
#include <QString>

namespace prasket {

enum class MediaFileKind { Video, Image, Audio, Composition, Other };

// The kind of a media file by its name (composition files are "fs"), else its content type.
MediaFileKind mediaFileKind(const QString& path);

// The cached desktop thumbnail of the file, the largest first; empty when there is none or it
// was made of an older version of the file.
QString desktopThumbnailPath(const QString& path);

// The thumbnail or icon at about `size` pixels square; null only when no icon exists at all.
QImage fileIconImage(const QString& path, int size);

}  // namespace prasket
