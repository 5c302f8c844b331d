// Lines for the system console (stderr), kept apart from the program's log file: memory
// failures, GL capability warnings and shader build messages. Callable from any thread; each
// line is written with one stdio call, so lines of different threads do not interleave.
//
// ConsoleLogOnce is for conditions that would otherwise repeat every frame (a uniform that a
// program lacks): the first line for a category and key is written, later ones for the same pair
// are dropped for the rest of the run. Its key set is guarded by a mutex; keys are few and live
// as long as the process. A repeated call allocates nothing, so it may run on the frame thread.
//
// This unit depends on nothing else in the program, because the plug-in bundles link it too
// (each its own copy, with its own once-only keys).
#pragma once

#include <string_view>

namespace prasket {

void ConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the line when the category and key have not been logged before; answers whether it was.
bool ConsoleLogOnce(std::string_view category, std::string_view key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace prasket
