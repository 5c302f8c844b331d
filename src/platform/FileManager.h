// FileManager: shows a file in the desktop's file manager, with the file selected, for the
// "Show in File Manager" items of the media wells, the media bank and the sampler pads. The
// freedesktop file-manager interface (org.freedesktop.FileManager1 on the session bus) is asked
// first; when there is no session bus, no such service, or it answers with an error, the
// folder that holds the file is opened with the desktop's default handler (xdg-open) instead.
//
// Main thread only: the answer of the bus is awaited in the event loop, never blocking.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace prasket::platform {

// The file's path with every link resolved when it can be (else made absolute), as the
// file manager should show it.
QString fileManagerPath(const QString& path);

// Shows `path` selected in its folder; false when the path is empty (nothing is asked).
bool showInFileManager(const QString& path);
// The same, asking over `bus` (the session bus above).
bool showInFileManager(const QString& path, QDBusConnection bus);

}  // namespace prasket::platform
