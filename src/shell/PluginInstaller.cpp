/*
 * Swaps a plug-in bundle into the plug-in folder in stages, so that a failed stage can be rolled
 * back. The bundle is first copied to a name ending in ".installing", an installed one is then
 * renamed to ".previous", and the copy is renamed into place. Both names lie beside the target, so
 * the swap itself is two renames within one folder. A refused or declined install returns a
 * default result without an alert; a failed copy or rename raises one.
 */
#include "shell/PluginInstaller.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace prasket::shell {

namespace {

namespace fs = std::filesystem;

void alert(const PluginInstallAnswers& answers, const char* title, const char* text)
{
    if (answers.alert) answers.alert(title, text);
}

}  // namespace

PluginInstallResult installPluginBundle(const std::string& path, const std::string& pluginFolder,
                                        const PluginInstallAnswers& answers)
{
    const QFileInfo source(QString::fromStdString(path));
    // The text after the last dot decides: "Reverb.PLUGIN" passes, "Reverb.plugin.zip" does not.
    if (source.suffix().compare("plugin", Qt::CaseInsensitive) != 0) return {};
    const QString name = source.fileName();
    const QString destination = QDir(QString::fromStdString(pluginFolder)).filePath(name);
    if (QDir::cleanPath(source.absoluteFilePath()).compare(QDir::cleanPath(destination), Qt::CaseInsensitive) == 0)
        return {};
    std::error_code error;
    fs::create_directories(pluginFolder, error);

    const fs::path target = destination.toStdString();
    // symlink_status does not follow a link, so a dangling link of that name also counts as
    // installed and is moved aside like a bundle.
    const bool exists = fs::exists(fs::symlink_status(target, error));
    if (exists && !(answers.replaceExisting && answers.replaceExisting())) return {};

    // The new bundle is copied beside its place first; only a complete copy replaces the old one.
    const fs::path incoming = target.string() + ".installing";
    // What an interrupted install left here would make the recursive copy fail on the first file
    // that already exists.
    fs::remove_all(incoming, error);
    error.clear();
    if (!source.isDir()) {
        error = std::make_error_code(std::errc::not_a_directory);
    } else {
        fs::copy(path, incoming, fs::copy_options::recursive, error);
    }
    if (error) {
        std::error_code ignored;
        fs::remove_all(incoming, ignored);
        alert(answers, "Error Installing Plug-In", "Prasket was unable to install the plug-in.");
        return {};
    }
    if (exists) {
        const fs::path previous = target.string() + ".previous";
        fs::remove_all(previous, error);
        error.clear();
        fs::rename(target, previous, error);
        if (error) {
            std::error_code ignored;
            fs::remove_all(incoming, ignored);
            alert(answers, "Error Uninstalling Plug-In",
                  "Prasket was unable to uninstall the previous version of the plug-in.");
            return {};
        }
        fs::rename(incoming, target, error);
        if (error) {
            std::error_code ignored;
            fs::rename(previous, target, ignored);  // the installed one comes back
            fs::remove_all(incoming, ignored);
            alert(answers, "Error Installing Plug-In", "Prasket was unable to install the plug-in.");
            return {};
        }
        // The new bundle is in place by now, so an old one that cannot be deleted does not turn
        // the result into a failure.
        fs::remove_all(previous, error);
    } else {
        fs::rename(incoming, target, error);
        if (error) {
            std::error_code ignored;
            fs::remove_all(incoming, ignored);
            alert(answers, "Error Installing Plug-In", "Prasket was unable to install the plug-in.");
            return {};
        }
    }
    return {true, "The plug-in " + name.toStdString() +
                      " has been installed.  Prasket must be restarted before the plug-in can be activated."};
}

}  // namespace prasket::shell
