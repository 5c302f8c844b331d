// Recordings name effects, transitions and blend modes by title rather than by tag, because tags
// are handed out at launch in plug-in loading order and differ from one run to the next. These
// are the lookups the writer and the reader use (effects, transitions, overlay effects, edge
// effects); a missing function, an unknown tag or an
// unknown title gives the empty title or tag 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace prasket {

struct RecordingTitles {
    std::function<std::string(uint32_t)> effectTitle;
    std::function<uint32_t(const std::string&)> effectTag;
    std::function<std::string(uint32_t)> transitionTitle;
    std::function<uint32_t(const std::string&)> transitionTag;
    std::function<std::string(uint32_t)> overlayEffectTitle;
    std::function<uint32_t(const std::string&)> overlayEffectTag;
    std::function<std::string(uint32_t)> edgeEffectTitle;
    std::function<uint32_t(const std::string&)> edgeEffectTag;

    std::string titleForEffect(uint32_t tag) const { return effectTitle ? effectTitle(tag) : std::string(); }
    uint32_t tagForEffect(const std::string& title) const { return effectTag && !title.empty() ? effectTag(title) : 0; }
    std::string titleForTransition(uint32_t tag) const
    {
        return transitionTitle ? transitionTitle(tag) : std::string();
    }
    uint32_t tagForTransition(const std::string& title) const
    {
        return transitionTag && !title.empty() ? transitionTag(title) : 0;
    }
    std::string titleForOverlayEffect(uint32_t tag) const
    {
        return overlayEffectTitle ? overlayEffectTitle(tag) : std::string();
    }
    uint32_t tagForOverlayEffect(const std::string& title) const
    {
        return overlayEffectTag && !title.empty() ? overlayEffectTag(title) : 0;
    }
    std::string titleForEdgeEffect(uint32_t tag) const
    {
        return edgeEffectTitle ? edgeEffectTitle(tag) : std::string();
    }
    uint32_t tagForEdgeEffect(const std::string& title) const
    {
        return edgeEffectTag && !title.empty() ? edgeEffectTag(title) : 0;
    }
};

// The application's registries (the effect and transition registries of this process).
RecordingTitles registryTitles();

// Blend modes are named by their fixed names; unknown names are mode 0.
std::string blendModeTitle(uint32_t mode);
uint32_t blendModeForTitle(const std::string& title);

}  // namespace prasket
