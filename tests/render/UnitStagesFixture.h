// A renderer test over the unit model's stages: red on deck A, blue on deck B, and the built-in
// units with the multiplying blend-mode pass, plus whatever units the test adds before building.
#pragma once

#include <memory>

#include "RendererFixture.h"
#include "StagePasses.h"
#include "render/UnitStages.h"

namespace prasket::test {

class UnitStagesRendererTest : public RendererTest {
protected:
    // Built-in units whose blend-mode pass multiplies.
    static std::shared_ptr<BuiltInUnits> multiplyingBuiltInUnits()
    {
        auto units = std::make_shared<BuiltInUnits>();
        units->setBlendModeUnitMaker(
            []() -> std::unique_ptr<BlendModeUnit> { return std::make_unique<MultiplyBlendUnit>(); });
        return units;
    }

    // A size x size renderer drawing red on deck A and blue on deck B through stages made of
    // these sources; `stages` points at them.
    OpenGLRenderer& makeStagesRenderer(int size, const UnitSources& sources)
    {
        OpenGLRenderer& r = makeRenderer(size, size);
        r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
        r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
        auto owned = std::make_unique<UnitStages>(sources);
        stages = owned.get();
        r.setStages(std::move(owned));
        return r;
    }

    // The blend-mode pass as the stages made it.
    MultiplyBlendUnit& blendUnit() { return *static_cast<MultiplyBlendUnit*>(stages->blendMode()); }

    UnitStages* stages = nullptr;
};

}  // namespace prasket::test
