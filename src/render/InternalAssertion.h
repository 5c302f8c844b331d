// Internal assertions of the render engine: range and consistency checks that guard against
// programming errors (never against user input). A failed check throws, naming the operation
// that found it, so that the fault surfaces where it happened instead of as a corrupted frame.
#pragma once

#include <stdexcept>
#include <string>

namespace prasket {

// Throws std::logic_error with "<operation>: <message>".
[[noreturn]] inline void failInternalAssertion(const char* operation, const char* message)
{
    throw std::logic_error(std::string(operation) + ": " + message);
}

}  // namespace prasket
