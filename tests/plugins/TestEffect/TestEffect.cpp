// A test-only effect plug-in built as a shared library against the plug-in interface alone, the
// way a bundle is. It fills the target with (value 1, 0, 1) where it has an input picture,
// answers that it needs a depth buffer, and keeps a log of the slots it was told about, which
// the test reads through PrasketTestEffectLog.
#include <epoxy/gl.h>

#include <string>

#include "sdk/PrasketPlugin.h"

namespace {

std::string slotLog;

class TestEffect : public prasket::PrasketPlugin, public prasket::EffectPlugin {
public:
    explicit TestEffect(prasket::PluginInitData* initData)
    {
        slotLog += "init" + std::to_string(initData->numSlots()) + ";";
    }
    ~TestEffect() override { slotLog += "free;"; }
    void beginUsingSlot(uint32_t slot) override { slotLog += "begin" + std::to_string(slot) + ";"; }
    void endUsingSlot(uint32_t slot) override { slotLog += "end" + std::to_string(slot) + ";"; }
    bool respondsToQuery(uint32_t code) override { return code == prasket::kQueryDepthBuffer; }
    prasket::PluginObject queryObject(uint32_t code) override
    {
        return code == prasket::kQueryDepthBuffer ? prasket::PluginObject::boolean(true) : prasket::PluginObject();
    }
    prasket::EffectPlugin* asEffectPlugin() override { return this; }

    void renderEffect(prasket::PluginRenderData* renderData) override
    {
        if (renderData->textureID(0) == 0) return;
        const prasket::PluginRect rect = renderData->rect();
        glColor4f(float(renderData->parameter(0)), 0.0f, 1.0f, 1.0f);
        glRectf(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
};

const prasket::PluginClass kTestEffectClass = [] {
    prasket::PluginClass pluginClass;
    pluginClass.className = "TestEffect";
    pluginClass.conformsToPrasketPlugin = true;
    pluginClass.conformsToEffectPlugin = true;
    pluginClass.name = [] { return std::string("Test Effect"); };
    pluginClass.numParameters = [] { return uint32_t(1); };
    pluginClass.defaultParameter = [](uint32_t) { return 0.5; };
    pluginClass.SDKVersion = [] { return prasket::kPluginSDKVersionMax; };
    pluginClass.initWithPluginInitData = [](prasket::PluginInitData* initData) -> prasket::PrasketPlugin* {
        return new TestEffect(initData);
    };
    return pluginClass;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) const prasket::PluginClass* PrasketPluginPrincipalClass()
{
    return &kTestEffectClass;
}

extern "C" __attribute__((visibility("default"))) const char* PrasketTestEffectLog()
{
    return slotLog.c_str();
}
