// The base of the effects whose slots need nothing at begin and end: the query vocabulary they
// answer, and the vocabularies that several effects share besides the view-changing one of
// BundleFrame.h.
#pragma once

#include <vector>

#include "kit/BundleFrame.h"

namespace prasket::bundle {

// Answered YES by the effects that read the audio spectrum; the host never asks it.
inline constexpr uint32_t kQueryAudioSpectrum = FourCharCode("audi");
// Answered YES by the effect that composites texture 0 over texture 1; the host never asks it.
inline constexpr uint32_t kQueryComposites = FourCharCode("cmpc");

// "cont", "dpth" and "mnpl" known, all answered NO: the unit draws in the host's view.
inline const std::vector<QueryAnswer> kPlainQueries = {
    {kQueryContinuous, false}, {kQueryDepthBuffer, false}, {kQueryManipulatesView, false}};

// The codes a unit knows: it responds to exactly these and answers each one's boolean, nil for
// any other code.
class QueryVocabulary {
public:
    explicit QueryVocabulary(std::vector<QueryAnswer> answers) : _answers(std::move(answers)) {}
    bool respondsToQuery(uint32_t code) const;
    PluginObject queryObject(uint32_t code) const;

private:
    std::vector<QueryAnswer> _answers;
};

class EffectBase : public PrasketPlugin, public EffectPlugin {
public:
    explicit EffectBase(std::vector<QueryAnswer> vocabulary) : _vocabulary(std::move(vocabulary)) {}
    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t) override {}
    bool respondsToQuery(uint32_t code) override { return _vocabulary.respondsToQuery(code); }
    PluginObject queryObject(uint32_t code) override { return _vocabulary.queryObject(code); }
    EffectPlugin* asEffectPlugin() override { return this; }

private:
    QueryVocabulary _vocabulary;
};

}  // namespace prasket::bundle
