/*
 * Numbers are written with std::to_chars and decimals read with std::from_chars, both of which
 * ignore the locale. The readers skip white space, take the sign by hand and then walk a cursor
 * over the characters they accept, stopping at the first one that does not fit. readFloat narrows
 * the result of readDecimal, while readInteger and readFlag scan the text themselves.
 */
#include "fxauto/DecimalText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace prasket {

namespace {

const char* skipSpace(const char* text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string decimalText(float value)
{
    char buffer[32];
    // Seven digits hide the noise of widening: 0.1f is about 0.100000001 as a double, yet gives
    // "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::general, 7);
    return std::string(buffer, result.ptr);
}

std::string decimalText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string decimalText(int64_t value)
{
    return std::to_string(value);
}

double readDecimal(const char* text)
{
    if (!text) return 0.0;
    const char* start = skipSpace(text);
    const char* cursor = start;
    bool negative = false;
    // The sign is kept apart because from_chars rejects a leading '+'; it also lets overflow keep
    // its sign, so "-1e999" gives the lowest finite double.
    if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
    // Only the plain decimal form: the number ends where this form ends.
    const char* digits = cursor;
    while (isDigit(*cursor))
        ++cursor;
    bool anyDigit = cursor != digits;
    if (*cursor == '.') {
        const char* fraction = ++cursor;
        while (isDigit(*cursor))
            ++cursor;
        anyDigit = anyDigit || cursor != fraction;
    }
    if (!anyDigit) return 0.0;
    if (*cursor == 'e' || *cursor == 'E') {
        const char* exponent = cursor + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        // An exponent counts only when a digit follows it, so "2em" and "2e+" both read as 2.
        if (isDigit(*exponent)) {
            cursor = exponent;
            while (isDigit(*cursor))
                ++cursor;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(digits, cursor, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow: tell them apart by the
        // exponent's sign.
        const std::string_view number(digits, size_t(cursor - digits));
        const bool tiny = number.find("e-") != std::string_view::npos || number.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

float readFloat(const char* text)
{
    const double value = readDecimal(text);
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Clamping comes before the cast because converting a double beyond the float range is
    // undefined.
    return float(std::clamp(value, -kLargest, kLargest));
}

int32_t readInteger(const char* text)
{
    if (!text) return 0;
    const char* cursor = skipSpace(text);
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
    int64_t value = 0;
    while (isDigit(*cursor)) {
        // The cap of 2147483648 keeps value * 10 far from 64-bit overflow however many digits
        // follow, and still lets "-2147483648" through exactly; without a minus the final clamp
        // lowers it to 2147483647.
        value = std::min<int64_t>(value * 10 + (*cursor++ - '0'), int64_t(std::numeric_limits<int32_t>::max()) + 1);
    }
    if (negative) value = -value;
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool readFlag(const char* text)
{
    if (!text) return false;
    const char* cursor = skipSpace(text);
    if (*cursor == 'Y' || *cursor == 'y' || *cursor == 'T' || *cursor == 't') return true;
    if (*cursor == '+' || *cursor == '-') ++cursor;
    while (*cursor == '0')
        ++cursor;
    // After the zeros only a digit 1 to 9 counts: "007" is true, while "0" and "0.5", which stops
    // at the point, are false.
    return *cursor >= '1' && *cursor <= '9';
}

}  // namespace prasket
