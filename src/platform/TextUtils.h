// Small text helpers shared by the platform layer's readers of system files and names.
#pragma once

#include <cctype>
#include <string>

namespace prasket::platform {

// `text` without leading and trailing white space.
inline std::string trimmed(const std::string& text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

}  // namespace prasket::platform
