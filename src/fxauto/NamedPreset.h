// The display name that every preset kind of the FX automation carries. A new or reset preset is
// named "Empty".
#pragma once

#include <string>

namespace prasket {

class NamedPreset {
public:
    static constexpr const char* kDefaultDisplayName = "Empty";

    const std::string& displayName() const { return _displayName; }
    void setDisplayName(std::string name) { _displayName = std::move(name); }
    static std::string defaultDisplayName() { return kDefaultDisplayName; }

protected:
    void resetDisplayName() { _displayName = kDefaultDisplayName; }

private:
    std::string _displayName = kDefaultDisplayName;
};

}  // namespace prasket
