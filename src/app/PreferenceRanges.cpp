/*
 * Holds one table of numeric preference ranges and limits values read from the preference store
 * against it. The two readers look the key up, fetch the stored number and pass both through the
 * same limiting step, so a key gets the same bounds whichever reader is used. The launch
 * correction compares the raw stored number with what the real-number reader answers, and where
 * they differ it logs the difference and writes the limited value back.
 */
#include "app/PreferenceRanges.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <variant>

#include "core/DebugLogger.h"
#include "platform/UserDefaults.h"

namespace prasket {

namespace {

// As a bound it leaves any number unchanged, so such a key is checked for its type alone.
constexpr double kAnyNumber = std::numeric_limits<double>::infinity();

// Whether the text begins with a decimal number, as the store's typed readers read it.
bool startsWithNumber(const std::string& text)
{
    // Steps over leading spaces, one sign and one decimal point, then needs a digit: " -.5"
    // passes, while "", "-", "abc" and "inf" fail. What follows the first digit is not looked at,
    // so "12abc" passes too.
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at < text.size() && text[at] == '.') ++at;
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

// Null means the key has no range. The answer points into the static table, so it stays valid
// after the call.
const NumericPreferenceRange* rangeFor(const std::string& key)
{
    for (const NumericPreferenceRange& range : numericPreferenceRanges())
        if (key == range.key) return &range;
    return nullptr;
}

// A missing value is not a number; a value held as uint32_t is one without further checks.
bool readsAsNumber(const platform::UserDefaults& defaults, const std::string& key)
{
    const auto value = defaults.objectForKey(key);
    if (!value) return false;
    if (const auto* text = std::get_if<std::string>(&*value)) return startsWithNumber(*text);
    return std::holds_alternative<uint32_t>(*value);
}

// The classic locale keeps the decimal point a point and adds no digit grouping, whatever global
// locale the program runs under.
std::string numberText(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// The type test comes first because text without a number must give the fallback, not the nearest
// bound. For outputQuality, 0 gives 10, 100000 gives 100 and "abc" gives 100. NaN is caught here
// because clamping cannot order it.
double limited(const platform::UserDefaults& defaults, const NumericPreferenceRange& range, double value)
{
    if (!readsAsNumber(defaults, range.key) || std::isnan(value)) return range.fallback;
    return std::clamp(value, range.minimum, range.maximum);
}

}  // namespace

// Each row is key, minimum, maximum, fallback. The fallback is answered without being clamped, so
// it must itself lie within the row's range.
const std::vector<NumericPreferenceRange>& numericPreferenceRanges()
{
    // Percentages of the output and composition sizes: below 10 % the pipeline is a few pixels,
    // above 100 % it outgrows what the GL can allocate.
    static const std::vector<NumericPreferenceRange> ranges = {
        {"outputQuality", 10, 100, 100},
        {"quartzCompositionSize", 10, 100, 100},
        {"outputScalingMethod", 0, 3, 0},
        {"outputArrangement", 0, 4, 0},
        {"previewUpdateRate", 0, 60, 0},
        {"cacheMBSize", 0, 1 << 20, 1000},
        {"autoFadeDurationNormalisedExponent", 0, 1, 0.25},
        {"autofadeUsingCrossfaderPoint", 0, 1, 0.5},
        {"contourX", 0, 1, 0},
        {"contourUp", 0, 1, 0},
        {"XFaderCut", 0, 1, 0},
        {"delayCompensation", -1000, 1000, 0},
        {"outputBrightness", 0, 200, 100},
        {"outputContrast", 0, 200, 100},
        {"outputSaturation", 0, 200, 100},
        // Checked for its type only: the DJ link takes the indexes it knows and ignores others.
        {"externalControllerSelect", -kAnyNumber, kAnyNumber, 1},
    };
    return ranges;
}

long integerPreference(const platform::UserDefaults& defaults, const std::string& key)
{
    const NumericPreferenceRange* range = rangeFor(key);
    const long value = defaults.integerForKey(key);
    // Rounding applies to the limited value, so a fractional fallback such as 0.25 comes out as 0
    // through this reader.
    return range ? std::lround(limited(defaults, *range, double(value))) : value;
}

double realPreference(const platform::UserDefaults& defaults, const std::string& key)
{
    const NumericPreferenceRange* range = rangeFor(key);
    const double value = defaults.doubleForKey(key);
    if (!range) return value;
    // A number too large for a double reads as infinity: the nearest end of the range.
    return limited(defaults, *range, value);
}

std::vector<std::string> correctStoredPreferences(platform::UserDefaults& defaults)
{
    std::vector<std::string> corrected;
    // Taking the messages here, ahead of the range checks, puts them before the corrections in the
    // log.
    for (const std::string& message : defaults.takeIgnoredValueMessages())
        DebugLogger::logMessage(message);
    for (const NumericPreferenceRange& range : numericPreferenceRanges()) {
        const auto value = defaults.objectForKey(range.key);
        const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
        if (!text) continue;  // registered values are in range; a code is not a range value
        const double stored = defaults.doubleForKey(range.key);
        const double used = realPreference(defaults, range.key);
        // Both tests are needed: text that is not a number could still happen to read as the
        // fallback, and comparing the numbers alone would then leave that text stored.
        if (readsAsNumber(defaults, range.key) && stored == used) continue;
        const std::string usedText = numberText(used);
        // Chooses the log wording: a stored outputQuality of "0" is reported as not being a number
        // from 10 to 100, with 10 used instead, while a key with infinite bounds is reported as
        // not being a number.
        const bool bounded = std::isfinite(range.minimum) || std::isfinite(range.maximum);
        const std::string wanted =
            bounded ? "a number from " + numberText(range.minimum) + " to " + numberText(range.maximum) : "a number";
        DebugLogger::logMessage("The preference " + std::string(range.key) + " = \"" + *text + "\" is not " + wanted +
                                "; " + usedText + " is used and stored instead.");
        defaults.setString(usedText, range.key);
        corrected.emplace_back(range.key);
    }
    return corrected;
}

}  // namespace prasket
