// What the gallery tools share when they write a picture: the sheet is saved as a PNG and one
// line says where it went and how large it is, or on standard error that it could not be
// written. Header-only.
#pragma once

#include <QImage>
#include <QString>

#include <cstdio>

namespace prasket::gallery {

inline bool saveSheet(const QImage& sheet, const QString& output, const char* tool)
{
    if (!sheet.save(output)) {
        std::fprintf(stderr, "%s: could not write %s\n", tool, qPrintable(output));
        return false;
    }
    std::printf("%s: wrote %s (%d x %d)\n", tool, qPrintable(output), sheet.width(), sheet.height());
    return true;
}

}  // namespace prasket::gallery
