/*
 * Resolves the path, then asks the file manager over D-Bus without waiting for the reply. A
 * missing bus is handled at once by opening the folder; an error reply does the same later, from
 * the event loop. The returned true means a request was made, not that a window appeared.
 */
#include "platform/FileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace prasket::platform {

namespace {

void openContainingFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

QString fileManagerPath(const QString& path)
{
    const QFileInfo file(path);
    // canonicalFilePath() is empty for a file that does not exist, hence the fallback.
    const QString resolved = file.canonicalFilePath();
    return resolved.isEmpty() ? file.absoluteFilePath() : resolved;
}

bool showInFileManager(const QString& path)
{
    return showInFileManager(path, QDBusConnection::sessionBus());
}

bool showInFileManager(const QString& path, QDBusConnection bus)
{
    if (path.isEmpty()) return false;
    const QString shown = fileManagerPath(path);
    if (!bus.isConnected()) {
        openContainingFolder(shown);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The file travels as a URI argument, never through a shell.
    call << QStringList{QUrl::fromLocalFile(shown).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent and frees itself once the call finishes or its 5000 ms run out;
    // the path is captured by value because this function has returned by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [shown](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) openContainingFolder(shown);
        finished->deleteLater();
    });
    return true;
}

}  // namespace prasket::platform
