// "Show in File Manager" asks the desktop's file manager over D-Bus: a private bus daemon with a
// stand-in file manager that records what it was asked to show.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>
#include <thread>

#include "platform/FileManager.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

// The freedesktop file manager's one call that the program makes.
class StandInFileManager : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
               "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>";
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells Qt the call was not handled, so a caller using another interface
        // or method gets an error reply instead of being recorded.
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems") return false;
        // With no arguments, value(0) is an invalid variant and the list stays empty, which the
        // waiting loop in the test treats as nothing received yet.
        shown = message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }

    QStringList shown;
};

TEST(FileManager, ShowsTheFileSelectedThroughTheDesktopsFileManager)
{
    PRASKET_REQUIRE_WIDGETS();
    const std::filesystem::path home = test::TempHome::path();
    const std::string socket = (home / "bus").string();
    // With --nofork the daemon stays the spawned child itself, so the pid kept here is the one
    // stopProcess ends at the bottom.
    pid_t daemon = test::spawnProcess({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket});
    if (daemon < 0) GTEST_SKIP() << "dbus-daemon is not installed";
    // The socket file appears only once the daemon is listening, and connecting earlier would
    // fail. The wait is bounded at 100 rounds of 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const QString address = QString::fromStdString("unix:path=" + socket);
    {
        // Both connections live in this inner block because disconnectFromBus closes a named
        // connection only after the last QDBusConnection referring to it is gone.
        QDBusConnection service = QDBusConnection::connectToBus(address, "stand-in file manager");
        QDBusConnection asker = QDBusConnection::connectToBus(address, "asker");
        ASSERT_TRUE(service.isConnected() && asker.isConnected());
        StandInFileManager fileManager;
        // The object is registered before the service name, so nobody can find the name on the bus
        // while its path is still unanswered.
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
        ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

        // A name with a space and a link to it: the file itself is shown, as a file URI.
        const QString clip = QString::fromStdString((home / "My Clips").string());
        QDir().mkpath(clip);
        QFile(clip + "/set one.mov").open(QIODevice::WriteOnly);
        QFile::link(clip + "/set one.mov", clip + "/latest.mov");
        // An empty path is refused, and this runs first so that a request wrongly sent for it
        // would show up in the list compared below.
        EXPECT_FALSE(platform::showInFileManager(QString(), asker));
        EXPECT_TRUE(platform::showInFileManager(clip + "/latest.mov", asker));
        QElapsedTimer waited;
        waited.start();
        while (fileManager.shown.isEmpty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The canonical path resolves the link as well as any link in the temporary home's own
        // path. "My Clips/set one.mov" ends up as "My%20Clips/set%20one.mov".
        const QString expected =
            QUrl::fromLocalFile(QFileInfo(clip + "/set one.mov").canonicalFilePath()).toString(QUrl::FullyEncoded);
        EXPECT_EQ(fileManager.shown, QStringList{expected});
        EXPECT_TRUE(expected.contains("%20")) << "the URI is encoded";
        service.unregisterService("org.freedesktop.FileManager1");
    }
    QDBusConnection::disconnectFromBus("stand-in file manager");
    QDBusConnection::disconnectFromBus("asker");
    test::stopProcess(daemon);
}

}  // namespace
}  // namespace prasket
