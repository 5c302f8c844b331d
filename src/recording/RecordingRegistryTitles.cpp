/*
 * Builds the set of lookups that turns tags into titles and back through the four shared
 * registries of this process. The lambdas capture nothing and fetch their registry anew at each
 * call, so they answer from what it holds then, not from what it held when the set was built. A
 * tag the registry does not know gives the empty title.
 */
#include <algorithm>

#include "effects/EdgeEffects.h"
#include "effects/EffectUtils.h"
#include "overlays/OverlayEffectUnits.h"
#include "recording/RecordingTitles.h"
#include "render/TransitionUtils.h"

namespace prasket {

RecordingTitles registryTitles()
{
    RecordingTitles titles;
    // Tag 0 gets the empty title without the registry being asked; the other three title lookups
    // pass 0 on.
    titles.effectTitle = [](uint32_t tag) {
        return tag == 0 ? std::string() : EffectUtils::sharedEffectUtils().getTitleForTag(tag).value_or(std::string());
    };
    titles.effectTag = [](const std::string& title) { return EffectUtils::sharedEffectUtils().getTagForTitle(title); };
    titles.transitionTitle = [](uint32_t tag) {
        return TransitionUtils::sharedTransitionUtils().getTitleForTag(tag).value_or(std::string());
    };
    titles.transitionTag = [](const std::string& title) {
        return TransitionUtils::sharedTransitionUtils().getTagForTitle(title);
    };
    titles.overlayEffectTitle = [](uint32_t tag) {
        return OverlayEffectUtils::shared().getTitleForTag(tag).value_or(std::string());
    };
    titles.overlayEffectTag = [](const std::string& title) {
        return OverlayEffectUtils::shared().getTagForTitle(title);
    };
    titles.edgeEffectTitle = [](uint32_t tag) {
        return EdgeEffectUtils::sharedEdgeEffectUtils().getTitleForTag(int32_t(tag)).value_or(std::string());
    };
    // The edge registry's tags are signed: without the clamp, -1 would become 4294967295 instead
    // of 0.
    titles.edgeEffectTag = [](const std::string& title) {
        return uint32_t(std::max(0, EdgeEffectUtils::sharedEdgeEffectUtils().getTagForTitle(title)));
    };
    return titles;
}

}  // namespace prasket
