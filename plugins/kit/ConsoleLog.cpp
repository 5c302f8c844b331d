#include "kit/ConsoleLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace prasket {

namespace {

void writeLine(const char* format, va_list arguments)
{
    char buffer[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof buffer) {
        std::fprintf(stderr, "%s\n", buffer);
        return;
    }
    // Shader sources and info logs can be long: format them into a buffer of their size.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.back() = '\n';
    std::fputs(text.c_str(), stderr);
}

}  // namespace

void ConsoleLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    writeLine(format, arguments);
    va_end(arguments);
}

bool ConsoleLogOnce(std::string_view category, std::string_view key, const char* format, ...)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> logged;
    // Reused per thread, so that looking up a key already logged does not allocate.
    thread_local std::string lookup;
    lookup.assign(category);
    lookup.push_back('\x1f');
    lookup.append(key);
    {
        std::lock_guard lock(mutex);
        if (logged.find(lookup) != logged.end()) return false;
        logged.insert(lookup);
    }
    va_list arguments;
    va_start(arguments, format);
    writeLine(format, arguments);
    va_end(arguments);
    return true;
}

}  // namespace prasket
