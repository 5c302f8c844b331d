#include "AppIconView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

namespace prasket::tarnlet {

namespace {

constexpr int kIconSize = 64;

// The first word of a .desktop file's Exec value: the program, without its arguments and
// field codes. A quoted program may hold spaces and backslash-escaped characters.
QString programOfExecLine(const QString& exec)
{
    QString program;
    int at = 0;
    while (at < exec.size() && exec[at].isSpace())
        ++at;
    if (at < exec.size() && exec[at] == '"') {
        for (++at; at < exec.size() && exec[at] != '"'; ++at) {
            if (exec[at] == '\\' && at + 1 < exec.size()) ++at;
            program += exec[at];
        }
        return program;
    }
    for (; at < exec.size() && !exec[at].isSpace(); ++at)
        program += exec[at];
    return program;
}

// The Exec value of the [Desktop Entry] group, with the file format's own escapes undone.
QString execOfDesktopFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "Exec") continue;
        QString value = line.mid(equals + 1).trimmed();
        value.replace("\\s", " ").replace("\\t", "\t").replace("\\\\", "\\");
        return value;
    }
    return {};
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

AppIconView::AppIconView(QWidget* parent) : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setFixedSize(kIconSize, kIconSize);
    setToolTip(QStringLiteral("Drag and drop the Prasket application here."));
}

QString AppIconView::launchableExecutable(const QString& path)
{
    if (path.isEmpty()) return {};
    if (QFileInfo(path).suffix().toLower() == "desktop") {
        QString program = programOfExecLine(execOfDesktopFile(path));
        if (program.isEmpty()) return {};
        if (!program.contains('/')) program = QStandardPaths::findExecutable(program);
        return isExecutableFile(program) ? QFileInfo(program).absoluteFilePath() : QString();
    }
    return isExecutableFile(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

void AppIconView::setAppPath(const QString& path)
{
    const QString executable = launchableExecutable(path);
    if (executable.isEmpty()) return;
    _appPath = executable;
    setToolTip(_appPath);
    setPixmap(QFileIconProvider().icon(QFileInfo(executable)).pixmap(kIconSize, kIconSize));
    if (action_) action_();
}

void AppIconView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    const bool acceptable = data->hasUrls() && data->urls().size() == 1 && data->urls().front().isLocalFile() &&
                            isValidPath(data->urls().front().toLocalFile());
    if (acceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AppIconView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls() || data->urls().isEmpty()) {
        event->ignore();
        return;
    }
    setAppPath(data->urls().front().toLocalFile());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace prasket::tarnlet
