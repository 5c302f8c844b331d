/*
 * Keeps a list of paths as plain text, one path a line, so that the reader returns what the writer
 * was given, in the same order.
 */
#include "recording/PathNote.h"

#include <filesystem>
#include <fstream>

#include "platform/FileWriting.h"

namespace prasket {

std::vector<std::string> readPathNote(const std::string& notePath)
{
    std::ifstream in(notePath, std::ios::binary);
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(line);
    return paths;
}

bool writePathNote(const std::string& notePath, const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        // The error code keeps a failed removal from throwing; the answer is true either way.
        std::error_code ignored;
        std::filesystem::remove(notePath, ignored);
        return true;
    }
    std::string text;
    for (const std::string& line : paths)
        text += line + "\n";
    return platform::writeFileAtomically(notePath, text);
}

}  // namespace prasket
