// The application's registered preferences: one value for every user-default key, applied
// wherever the user has stored nothing. Start-up registers them once, on the main thread,
// before any other code reads a preference; they live in memory only.
#pragma once

#include <map>
#include <string>

#include "platform/UserDefaults.h"

namespace prasket {

// Every user-default key with its registered value.
std::map<std::string, platform::UserDefaults::Value> applicationDefaults();

// Registers applicationDefaults() in the given store in one call. Writes nothing to disk.
void registerApplicationDefaults(platform::UserDefaults& defaults);

}  // namespace prasket
