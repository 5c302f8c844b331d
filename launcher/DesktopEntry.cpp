#include "DesktopEntry.h"

#include <QFile>
#include <QIODevice>

namespace prasket::tarnlet {

namespace {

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
QString execOfDesktopEntry(QIODevice& device)
{
    bool inEntry = false;
    while (!device.atEnd()) {
        const QString line = QString::fromUtf8(device.readLine()).trimmed();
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

}  // namespace

QString desktopEntryProgram(QIODevice& device)
{
    return programOfExecLine(execOfDesktopEntry(device));
}

QString desktopEntryProgram(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return desktopEntryProgram(file);
}

}  // namespace prasket::tarnlet
