/*
 * Turns a dropped or given path into an executable and tells the owner once it is taken. Both ways
 * in share one resolver: a drag is accepted only if launchableExecutable finds a program, and the
 * drop hands its path to setAppPath, which resolves it again before storing it. What is stored is
 * therefore the executable, not the .desktop file that led to it.
 */
#include "AppIconView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include "DesktopEntry.h"

namespace prasket::tarnlet {

namespace {

constexpr int kIconSize = 64;

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    // A folder usually has its execute bit set too, so isFile is needed to refuse it.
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
        QString program = desktopEntryProgram(path);
        if (program.isEmpty()) return {};
        // A failed PATH search leaves program empty, which the test below turns into an empty
        // result.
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
    // Runs last, so an owner that reads appPath() in its action gets the new path.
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
