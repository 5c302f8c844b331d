// The number and flag texts of the FX automation files (the sequencer and mixer FX settings,
// their presets and the curve point lists). Writing gives the shortest plain decimal text
// ("0.5", "1", "120", "0.3333333"); reading is lenient, the way users' hand-edited files and
// older versions expect: leading white space, an optional sign, digits, a fraction and an
// exponent are read as far as they go, and text that does not begin with a number reads as 0.
//
// Independent of the C locale (Qt sets the user's locale at start, which would turn "0.5" into
// 0 for strtod in many countries). Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace prasket {

// At most 7 significant digits, no trailing zeros, exponent form below 1e-4 (as printf "%.7g").
std::string decimalText(float value);
// The shortest text that reads back as the same double ("1", "0.35").
std::string decimalText(double value);
std::string decimalText(int64_t value);

// The leading decimal number of the text; 0 when it does not begin with one. Never NaN or
// infinite: "nan", "inf" and hexadecimal forms read as 0, overflow as the largest finite value.
double readDecimal(const char* text);
// readDecimal as a float, limited to the finite float range.
float readFloat(const char* text);
// The leading integer of the text, limited to the 32-bit range; 0 when there is none.
int32_t readInteger(const char* text);
// True when the text, after leading white space, begins with Y, y, T or t, or with a digit
// 1 to 9 after an optional sign and leading zeros.
bool readFlag(const char* text);

}  // namespace prasket
