/*
 * Turns the kernel's mount list into entries and finds the mount point that holds a path.
 * readMountTable reads the whole text and hands it to parseMountInfo, and mountPointForPath
 * searches the resulting table. An unreadable file gives an empty table, for which
 * mountPointForPath answers none.
 */
#include "core/MountTable.h"

#include <fstream>
#include <sstream>

namespace prasket {

namespace {

// The kernel writes space, tab, newline and backslash in a mount point as \ooo.
std::string decodeOctalEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.size() - i >= 4) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. The first digit is at most 3 so
                // that the value fits one byte; a backslash without three such digits is copied as
                // it is.
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> table;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source ...
        std::istringstream fields(line);
        // Split before decoding, so that an escaped space does not cut a mount point in two.
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(std::move(word));
        // The first six words are fixed, so the search for "-" starts after them. In "36 35 98:0 /
        // /mnt/a rw master:1 - ext4 /dev/sda1 rw" it stops at 7, with the type at 8 and the source
        // at 9. A line without a "-" fails the next test.
        std::size_t separator = 6;
        while (separator < words.size() && words[separator] != "-")
            ++separator;
        if (words.size() < 5 || separator + 2 >= words.size()) continue;
        MountEntry entry;
        entry.mountPoint = decodeOctalEscapes(words[4]);
        entry.fileSystem = words[separator + 1];
        entry.source = decodeOctalEscapes(words[separator + 2]);
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') continue;
        table.push_back(std::move(entry));
    }
    return table;
}

std::vector<MountEntry> readMountTable(const std::string& mountInfoPath)
{
    std::ifstream file(mountInfoPath);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return parseMountInfo(text.str());
}

std::optional<std::string> mountPointForPath(const std::vector<MountEntry>& table, const std::string& path)
{
    std::optional<std::string> best;
    for (const MountEntry& entry : table) {
        const std::string& point = entry.mountPoint;
        // The slash test keeps /mnt/a from holding /mnt/ab. "/" needs its own case, since the
        // character after it is normally not a slash.
        const bool holds =
            point == "/" || path == point ||
            (path.size() > point.size() && path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        if (holds && path.size() >= point.size() && (!best || point.size() > best->size())) best = point;
    }
    return best;
}

bool isLocalVolume(const MountEntry& entry)
{
    return entry.mountPoint == "/" || entry.source.rfind("/dev/", 0) == 0;
}

}  // namespace prasket
