#include "ui/FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/StandardPaths.h"

namespace prasket {

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

}  // namespace

QString fileDialogFolder()
{
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists()) return lastFolder();
    return QFileInfo(QString::fromStdString(platform::settingsFolder())).absolutePath();
}

QString fileDialogFolderBeside(const QString& lostPath)
{
    if (!lostPath.isEmpty() && QDir::isAbsolutePath(lostPath)) {
        QString folder = QFileInfo(lostPath).absolutePath();
        // Up to the root at most: the root itself is no help, the usual folder is.
        while (!QDir(folder).isRoot()) {
            if (QDir(folder).exists()) return folder;
            folder = QFileInfo(folder).absolutePath();
        }
    }
    return fileDialogFolder();
}

void rememberFileDialogChoice(const QString& chosenPath)
{
    if (!chosenPath.isEmpty()) lastFolder() = QFileInfo(chosenPath).absolutePath();
}

}  // namespace prasket
