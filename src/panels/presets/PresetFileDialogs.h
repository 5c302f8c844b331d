// The file panels of the preset lists and bank strips (import and export of one preset or a
// whole bank) and the reading of a chosen file.
//
// A chooser stands between the lists and the dialogs so that a test can answer for the user;
// by default the standard open and save dialogs ask.
//
// Main thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

class QWidget;

namespace prasket {

struct PresetFileRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    // Without the dot: "PresetFX", "PresetFXBank". Only such files are offered, and a saved
    // file always carries it.
    QString extension;
    // The name proposed on save, without the extension and without slashes (a display name such
    // as "AC/DC" would otherwise propose a file in another folder).
    QString proposedName;
};

// The chosen path; nothing when the user cancels.
using PresetFileChooser = std::function<std::optional<QString>(QWidget* parent, const PresetFileRequest& request)>;
// Replaces the dialogs (an empty chooser brings them back).
void setPresetFileChooser(PresetFileChooser chooser);
std::optional<QString> choosePresetFile(QWidget* parent, const PresetFileRequest& request);

// A file the user chose to read from: its document, none when it is missing or does not parse
// even leniently. Unlike the settings files, a file that does not parse stays where it is: it is
// the user's, and nothing of ours will overwrite it.
std::unique_ptr<pugi::xml_document> openPresetImport(const QString& path);

// A display name as a proposed file name: its slashes become hyphens.
QString fileNameForDisplayName(const QString& name);

// Whether the path ends in ".extension", in any letter case.
bool pathHasExtension(const QString& path, const QString& extension);

}  // namespace prasket
