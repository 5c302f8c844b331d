// Where the program's open and save dialogs start: the folder of the last file chosen in one of
// them while the program runs, else the user's Videos folder (the one that holds the settings
// folder), never the folder the program happened to be started from.
//
// Threads: main thread only.
#pragma once

#include <QString>

namespace prasket {

QString fileDialogFolder();
// Where a dialog that looks for a file last seen at `lostPath` starts: the file's old folder
// when it still exists, else the nearest folder above it that does, else fileDialogFolder().
QString fileDialogFolderBeside(const QString& lostPath);
// Remembers the folder of a path the user chose in a dialog; an empty path changes nothing.
void rememberFileDialogChoice(const QString& chosenPath);

}  // namespace prasket
