/*
 * Looks query codes up in the unit's list from front to back; if a code is listed twice, the first
 * entry's answer counts.
 */
#include "kit/EffectBase.h"

namespace prasket::bundle {

bool QueryVocabulary::respondsToQuery(uint32_t code) const
{
    for (const QueryAnswer& entry : _answers)
        if (entry.code == code) return true;
    return false;
}

PluginObject QueryVocabulary::queryObject(uint32_t code) const
{
    for (const QueryAnswer& entry : _answers)
        if (entry.code == code) return PluginObject::boolean(entry.answer);
    return {};
}

}  // namespace prasket::bundle
