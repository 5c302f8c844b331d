/*
 * Turns the stored crossfader link switches into one struct, with linkXFaderToXFader overriding
 * the other three both in the result and in the preferences.
 */
#include "app/CrossfaderLinks.h"

#include "platform/UserDefaults.h"

namespace prasket {

CrossfaderLinks resolveCrossfaderLinks(platform::UserDefaults& defaults)
{
    CrossfaderLinks links;
    links.xfader = defaults.boolForKey("linkXFaderToXFader");
    if (links.xfader) {
        // Only keys that are on get written; the other three fields keep their default false.
        for (const char* other : {"linkCueFaderToXFader", "linkUpFadersToXFader", "linkXFaderToAutofade"})
            if (defaults.boolForKey(other)) defaults.setBool(false, other);
        return links;
    }
    links.cueFader = defaults.boolForKey("linkCueFaderToXFader");
    links.upFaders = defaults.boolForKey("linkUpFadersToXFader");
    links.autofade = defaults.boolForKey("linkXFaderToAutofade");
    return links;
}

}  // namespace prasket
