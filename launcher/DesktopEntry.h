// Reads the program a desktop entry (a ".desktop" file) starts: the first word of the Exec value
// of its [Desktop Entry] group, without arguments and field codes, with the file format's own
// escapes undone. A dropped file is outside input: any bytes must give a program or nothing.
//
// Qt Core only (the fuzz target compiles it on its own); any thread.
#pragma once

#include <QString>

class QIODevice;

namespace prasket::tarnlet {

// The program of the entry read from `device` (open for reading); empty when it names none.
QString desktopEntryProgram(QIODevice& device);
// The same for the file at `path`; empty when it cannot be read.
QString desktopEntryProgram(const QString& path);

}  // namespace prasket::tarnlet
