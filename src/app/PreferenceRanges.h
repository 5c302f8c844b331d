// The valid range of every numeric preference the program reads. The preferences file can be
// edited by hand or come from another version, and one value out of range (an output quality of
// 0 or 100000) must not make every launch fail. Each reader here gives the stored value limited
// to its range, and the registered default when the stored text is not a number at all.
//
// Threads: any (the preference store has its own lock).
#pragma once

#include <string>
#include <vector>

namespace prasket {

namespace platform {
class UserDefaults;
}

struct NumericPreferenceRange {
    const char* key;
    double minimum;
    double maximum;
    double fallback;  // the registered default, for text that is not a number
    // A key checked only for being a number has the infinite range.
};

// Every numeric preference the program reads, with its range.
const std::vector<NumericPreferenceRange>& numericPreferenceRanges();

// The preference limited to its range (a key without a range is read unchanged).
long integerPreference(const platform::UserDefaults& defaults, const std::string& key);
double realPreference(const platform::UserDefaults& defaults, const std::string& key);

// At launch (main thread): every stored numeric preference outside its range, or not a number,
// is logged once with the value used instead, and that value is stored, so the file and the
// preferences the program shows agree; the values of a form this program never writes, which
// the store removed at opening, are logged here too. Answers the numeric keys corrected.
std::vector<std::string> correctStoredPreferences(platform::UserDefaults& defaults);

}  // namespace prasket
