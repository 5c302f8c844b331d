/*
 * Asks for the path of a preset file and reads the file behind it. choosePresetFile puts the
 * request to the chooser in chooserSlot if one is set and otherwise to the Qt dialogs, and treats
 * both answers alike: an empty path counts as a cancel, and a save path gets its extension.
 * openPresetImport then parses a file picked for reading.
 */
#include "panels/presets/PresetFileDialogs.h"

#include <QFileDialog>

#include "fxauto/SettingsXML.h"
#include "ui/FileDialogFolder.h"

namespace prasket {

namespace {

PresetFileChooser& chooserSlot()
{
    // Built on first use, so setting a chooser does not depend on static initialization order.
    static PresetFileChooser chooser;
    return chooser;
}

std::optional<QString> askWithDialog(QWidget* parent, const PresetFileRequest& request)
{
    const QString filter = QStringLiteral("%1 (*.%1)").arg(request.extension);
    QString path;
    if (request.mode == PresetFileRequest::Mode::Open) {
        path = QFileDialog::getOpenFileName(parent, QString(), fileDialogFolder(), filter);
    } else {
        path = QFileDialog::getSaveFileName(
            parent, QString(),
            fileDialogFolder() + QLatin1Char('/') + request.proposedName + QLatin1Char('.') + request.extension,
            filter);
    }
    if (path.isEmpty()) return std::nullopt;
    // Reached only through the dialogs; a path from an installed chooser is not remembered here.
    rememberFileDialogChoice(path);
    return path;
}

}  // namespace

void setPresetFileChooser(PresetFileChooser chooser)
{
    chooserSlot() = std::move(chooser);
}

std::optional<QString> choosePresetFile(QWidget* parent, const PresetFileRequest& request)
{
    std::optional<QString> path = chooserSlot() ? chooserSlot()(parent, request) : askWithDialog(parent, request);
    if (!path || path->isEmpty()) return std::nullopt;
    // For the extension PresetFX, "Lead" becomes "Lead.PresetFX", while "Lead.presetfx" stays as
    // typed.
    if (request.mode == PresetFileRequest::Mode::Save && !pathHasExtension(*path, request.extension))
        *path += QLatin1Char('.') + request.extension;
    return path;
}

std::unique_ptr<pugi::xml_document> openPresetImport(const QString& path)
{
    std::string whyUnreadable;
    return openXML(path.toStdString(), &whyUnreadable);
}

QString fileNameForDisplayName(const QString& name)
{
    QString fileName = name;
    fileName.replace(QLatin1Char('/'), QLatin1Char('-'));
    return fileName;
}

bool pathHasExtension(const QString& path, const QString& extension)
{
    return path.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive);
}

}  // namespace prasket
