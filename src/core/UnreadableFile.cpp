/*
 * Renames a file that could not be read and reports either outcome, so the caller can start empty
 * in both cases.
 */
#include "core/UnreadableFile.h"

#include <filesystem>
#include <system_error>

#include "core/PerformerProblems.h"

namespace prasket {

bool keepUnreadableFileAside(const std::string& path, const std::string& reason)
{
    const std::string aside = path + ".unreadable";
    std::error_code error;
    // The error_code overload reports failure without throwing, and the new name stays in the same
    // folder.
    std::filesystem::rename(path, aside, error);
    if (error) {
        reportProblem("Can't read " + path + " (" + reason + ") and can't keep it aside as " + aside + ": " +
                      error.message() + ". Starting empty.");
        return false;
    }
    reportProblem("Can't read " + path + " (" + reason + "); kept it as " + aside + ". Starting empty.");
    return true;
}

}  // namespace prasket
