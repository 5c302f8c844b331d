/*
 * Parses with strtod_l against a C locale created once, at first use, and kept.
 */
#include "platform/CLocaleNumber.h"

#include <cstdlib>
#include <locale.h>

namespace prasket::platform {

double strtodC(const char* text, char** end)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text, end, cLocale);
}

}  // namespace prasket::platform
