#include "effects/EffectUtils.h"
#include "recording/RecordingTitles.h"
#include "render/TransitionUtils.h"

namespace prasket {

RecordingTitles registryTitles()
{
    RecordingTitles titles;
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
    return titles;
}

}  // namespace prasket
