/*
 * Turns a failed load into one reason by running checks in a fixed order and returning at the
 * first that applies, with a general sentence when none does.
 */
#include "media/MediaOpenFailure.h"

#include <filesystem>

#include "media/ImageSource.h"
#include "media/MediaSource.h"

namespace prasket {

std::string mediaOpenFailure(const std::string& path, MediaSource* source)
{
    // Asked first: live inputs name no file, and a source that opened needs no file check.
    const std::string found = source ? source->openFailure() : std::string();
    if (source && found.empty()) return {};
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "the file is missing";
    // The source's own finding comes after the existence check, so a file that is gone is reported
    // as missing whatever the source said.
    if (!found.empty()) return found;
    if (!MediaSource::canCreateMediaSourceWithFile(path)) return "no media kind opens files of this type";
    if (std::string tooLarge = ImageSource::whyUnreadable(path); !tooLarge.empty()) return tooLarge;
    if (std::string refused = MediaSource::whyRefusedFile(path); !refused.empty()) return refused;
    return "the file could not be opened (damaged, or not a movie, picture or composition)";
}

std::string cannotLoadMessage(const std::string& path, const std::string& reason)
{
    return "Cannot load " + path + ": " + reason;
}

}  // namespace prasket
