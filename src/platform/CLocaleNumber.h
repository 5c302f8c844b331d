// Reading decimal numbers the way stored files write them, whatever the user's locale says.
//
// Qt sets the process locale from the environment, so plain strtod reads "120.5" as 120 where the
// decimal separator is a comma. Every reader of a stored or peer-written number goes through here.
#pragma once

namespace prasket::platform {

// strtod in the C locale: leading blanks skipped, the longest decimal prefix read, `end` (if not
// null) set past it, or to `text` when there is no number.
double strtodC(const char* text, char** end = nullptr);

}  // namespace prasket::platform
