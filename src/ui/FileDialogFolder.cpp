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

void rememberFileDialogChoice(const QString& chosenPath)
{
    if (!chosenPath.isEmpty()) lastFolder() = QFileInfo(chosenPath).absolutePath();
}

}  // namespace prasket
