// What the gallery tools share: they run on the offscreen platform unless told otherwise, in a
// temporary home folder of their own; the sheet is saved as a PNG and one line says where it
// went and how large it is, or on standard error that it could not be written. Header-only.
#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace prasket::gallery {

// Before the application object: the offscreen platform (unless QT_QPA_PLATFORM says another)
// and `home` as the home folder, with the XDG folders following it.
inline void useOffscreenHome(const QTemporaryDir& home)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", home.path().toUtf8().constData(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        unsetenv(variable);
}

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
