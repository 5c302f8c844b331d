/*
 * Hashes a text with MD5 and spreads the names over at most 16 by 16 folders; the same text gives
 * the same relative path each time. stringToPath forms the three parts, has checkHashFolder see to
 * the two folders and answers the path without fromPath.
 */
#include "core/NSMD5HashFile.h"

#include <cstdio>

#include <openssl/evp.h>
#include <sys/stat.h>

#include "platform/StandardPaths.h"

namespace prasket {

namespace {

std::string expandingTilde(const std::string& path)
{
    if (path == "~") return platform::homeFolder();
    // Dropping only the tilde keeps the slash: "~/a" becomes the home folder plus "/a".
    if (path.rfind("~/", 0) == 0) return platform::homeFolder() + path.substr(1);
    return path;
}

std::string appendingComponent(const std::string& folder, const std::string& component)
{
    if (folder.empty()) return component;
    return folder.back() == '/' ? folder + component : folder + "/" + component;
}

}  // namespace

std::optional<std::string> NSMD5HashFile::stringToPath(const std::optional<std::string>& text,
                                                       const std::string& fromPath)
{
    if (!text) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(text->data(), text->size(), digest, &digestLength, EVP_md5(), nullptr) != 1 || digestLength != 16) {
        return std::nullopt;
    }
    // A first digest byte of A3 gives "11" and "04". name has room for 30 digits and the
    // terminator.
    char first[8], second[8], name[31];
    std::snprintf(first, sizeof first, "%02u", static_cast<unsigned>(digest[0] >> 4) + 1);
    std::snprintf(second, sizeof second, "%02u", static_cast<unsigned>(digest[0] & 15) + 1);
    for (int i = 1; i < 16; ++i)
        std::snprintf(name + 2 * (i - 1), 3, "%02X", digest[i]);

    // The outer folder comes first, since mkdir makes a single level.
    const std::string firstFolder = appendingComponent(fromPath, first);
    checkHashFolder(firstFolder);
    checkHashFolder(appendingComponent(firstFolder, second));
    return std::string(first) + "/" + second + "/" + name;
}

bool NSMD5HashFile::checkHashFolder(const std::string& folderPath)
{
    const std::string path = expandingTilde(folderPath);
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) return true;
    return ::mkdir(path.c_str(), 0777) == 0;
}

}  // namespace prasket
