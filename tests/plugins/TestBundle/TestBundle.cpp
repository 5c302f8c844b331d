// One source for the loader's test bundles: the compile definitions choose the class name, the
// title, the SDK version, the protocols adopted, whether the entry is exported at all and
// whether the class leaves out its name operation.
// The output form keeps a log of the calls it gets, read through PrasketTestBundleLog.
#include <string>

#include "sdk/PrasketPlugin.h"

namespace {

using namespace prasket;

// Shared by all TestOutput instances and only ever appended to, so entries of successive instances
// follow one another. It lives outside the objects so that the destructor's entry can still be
// read.
std::string callLog;

class TestUnit : public PrasketPlugin, public EffectPlugin, public TransitionPlugin {
public:
    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t) override {}
    bool respondsToQuery(uint32_t) override { return false; }
    PluginObject queryObject(uint32_t) override { return {}; }
    // Inheritance alone doesn't decide what the unit offers: this returns null when the define is
    // 0, even though the class implements the interface.
    EffectPlugin* asEffectPlugin() override { return BUNDLE_EFFECT ? this : nullptr; }
    TransitionPlugin* asTransitionPlugin() override { return BUNDLE_TRANSITION ? this : nullptr; }
    void renderEffect(PluginRenderData*) override {}
    void renderTransition(PluginRenderData*) override {}
};

class TestOutput : public PrasketOutputPlugin, public OutputPlugin {
public:
    explicit TestOutput(OutputPluginInitData* initData)
    {
        // Two slots titled A and B give "init 2 A B;". The init data is used only during
        // construction and no pointer to it is kept.
        callLog += "init " + std::to_string(initData->numSlots());
        for (uint32_t slot = 0; slot < initData->numSlots(); ++slot)
            callLog += " " + initData->slotTitle(slot);
        callLog += ";";
    }
    ~TestOutput() override { callLog += "free;"; }
    void beginUsingSlot(uint32_t slot) override { callLog += "begin" + std::to_string(slot) + ";"; }
    void endUsingSlot(uint32_t slot) override { callLog += "end" + std::to_string(slot) + ";"; }
    bool respondsToQuery(uint32_t) override { return false; }
    PluginObject queryObject(uint32_t) override { return {}; }
    OutputPlugin* asOutputPlugin() override { return this; }
    void renderOutput(OutputPluginRenderData* data) override
    {
        // The casts drop fractions, so slot 0 with a 640.5 x 480 rect and a nonzero texture logs
        // "render0 640x480 texture;".
        const PluginRect rect = data->rect();
        callLog += "render" + std::to_string(data->slot()) + " " + std::to_string(int(rect.width)) + "x" +
                   std::to_string(int(rect.height)) + (data->textureID(0) != 0 ? " texture" : " none") + ";";
    }
};

// Filled once during static initialisation, when the library loads, and constant afterwards.
const PluginClass kClass = [] {
    PluginClass c;
    c.className = BUNDLE_CLASS;
    c.conformsToPrasketPlugin = !BUNDLE_OUTPUT;
    c.conformsToEffectPlugin = BUNDLE_EFFECT;
    c.conformsToTransitionPlugin = BUNDLE_TRANSITION;
    c.conformsToPrasketOutputPlugin = BUNDLE_OUTPUT;
    c.conformsToOutputPlugin = BUNDLE_OUTPUT;
#ifndef BUNDLE_NO_NAME
    // With BUNDLE_NO_NAME defined this member keeps its default, while className is still set.
    c.name = [] { return std::string(BUNDLE_TITLE); };
#endif
    c.numParameters = [] { return uint32_t(1); };
    c.defaultParameter = [](uint32_t index) { return index == 0 ? 0.5 : 0.0; };
    c.SDKVersion = [] { return uint32_t(BUNDLE_SDK); };
    // Both init functions are set whatever the flags above say, so the caller has to choose by the
    // flags. Each returns a new object that nothing here deletes.
    c.initWithPluginInitData = [](PluginInitData*) -> PrasketPlugin* { return new TestUnit; };
    c.initWithOutputPluginInitData = [](OutputPluginInitData* data) -> PrasketOutputPlugin* {
        return new TestOutput(data);
    };
    return c;
}();

}  // namespace

#ifndef BUNDLE_NO_ENTRY
// C linkage keeps the symbol unmangled for lookup by name, and default visibility exports it even
// under a hidden-visibility build.
extern "C" __attribute__((visibility("default"))) const PluginClass* PrasketPluginPrincipalClass()
{
    return &kClass;
}
#endif

extern "C" __attribute__((visibility("default"))) const char* PrasketTestBundleLog()
{
    // The pointer refers to the live string: a later logged call may invalidate it, so copy the
    // text first.
    return callLog.c_str();
}
