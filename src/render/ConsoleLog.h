// Lines for the system console (stderr), kept apart from the program's log file: memory
// failures, GL capability warnings and shader build messages. Callable from any thread; each
// line is written with one stdio call, so lines of different threads do not interleave.
//
// ConsoleLogOnce is for conditions that would otherwise repeat every frame (a uniform that a
// program lacks): the first line for a key is written, later ones for the same key are dropped
// for the rest of the run. Its key set is guarded by a mutex; keys are few and live as long as
// the process.
//
// This unit depends on nothing else in the program, because the plug-in bundles build it in.
#pragma once

#include <string>

namespace prasket {

void ConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the line when the key has not been logged before; answers whether it was written.
bool ConsoleLogOnce(const std::string& key, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace prasket
