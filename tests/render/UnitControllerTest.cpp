// The two unit controllers: tags resolved to built-in units, plug-ins and compositions, slot
// bracketing, the per-tag queries, and a plug-in loaded from a shared library that drives a slot
// like a built-in unit. Also the transition title registry and the transition curves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/EffectUnitsController.h"
#include "render/GLSLUnit.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLInfo.h"
#include "render/TransitionUnitController.h"
#include "render/TransitionUtils.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

// Exercises the effect and transition controllers by drawing into a small framebuffer and
// comparing the middle pixel and a log of slot calls. The fixture registers factories for logging
// units; a controller takes them through setBuiltInUnits, is built by its call that takes the
// pipeline size, and picks a unit by tag at each draw. Units and groups are therefore set before a
// build, and a later change is followed by another one. Rebuilding a controller ends the units in
// use, which the log shows. The last tests cover the shared title registry and the curve function
// without drawing.
constexpr int kSize = 8;
const PluginSize kPipelineSize{kSize, kSize};
using Log = std::vector<std::string>;

// The invert program, telling the log when slots begin and end using it.
class LoggingEffect : public GLSLUnit {
public:
    // The log is borrowed, so it has to outlive the unit. All units of a test write to the same
    // one, which is what makes the order of ends and begins across units visible.
    LoggingEffect(std::string name, Log* log)
        : GLSLUnit("colorinvert", &kPipelineSize, {{"tex", 0}}), name(std::move(name)), log(log)
    {
    }
    void beginUsingEffect(uint32_t slot) override { log->push_back(name + ":begin" + std::to_string(slot)); }
    void endUsingEffect(uint32_t slot) override { log->push_back(name + ":end" + std::to_string(slot)); }
    std::string name;
    Log* log;
};

// Shows one deck's picture over the default quad, telling the log about its slot.
class DeckTransition : public Transition {
public:
    DeckTransition(const PluginSize* size, std::string name, uint32_t channel, Log* log)
        : Transition(size), name(std::move(name)), channel(channel), log(log)
    {
    }
    void beginUsingSlot(uint32_t slot) override { log->push_back(name + ":begin" + std::to_string(slot)); }
    void endUsingSlot(uint32_t slot) override { log->push_back(name + ":end" + std::to_string(slot)); }
    void renderTransitionIntoRect(const PluginRect*, const TextureInfo* first, const TextureInfo* second,
                                  RenderTransitionAttributes* record, const float*) override
    {
        // Without a frame record it draws nothing, so a record lost on the way shows as the green
        // background.
        if (!record) return;
        // Channel 0 is the first texture and any other channel the second; the fixture puts red
        // first and blue second.
        const TextureInfo* shown = channel == 0 ? first : second;
        glEnable(shown->target);
        BindTextureInfo(shown);
        renderDefaultQuad(0);
        UnbindTextureInfo(shown);
        glDisable(shown->target);
    }
    std::string name;
    uint32_t channel;
    Log* log;
};

class UnitControllerTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
        auto units = std::make_shared<BuiltInUnits>();
        // Only a few tags get units, which leaves others, such as effect tag 3 or transition tag
        // 5, for the tests of tags without one.
        for (auto [tag, name] : {std::pair{1u, "Invert"}, std::pair{2u, "Hue"}}) {
            units->registerEffectUnit(
                tag, [this, name = std::string(name)](const BuiltInUnitArguments&) -> std::unique_ptr<Effect> {
                    return std::make_unique<LoggingEffect>(name, &log);
                });
        }
        auto transition = [this](const char* name, uint32_t channel) {
            return [this, name, channel](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Transition> {
                return std::make_unique<DeckTransition>(&arguments.size, name, channel, &log);
            };
        };
        units->registerTransitionUnit(1, transition("Dissolve", 0));
        units->registerTransitionUnit(26, transition("Iris", 1));
        units->registerTransitionUnit(27, transition("Background Left", 1));
        units->registerTransitionUnit(28, transition("Background Right", 0));
        builtInUnits = units;

        red = makeRectTexture(kSize, kSize, solid(kSize, kSize, {255, 0, 0, 255}));
        blue = makeRectTexture(kSize, kSize, solid(kSize, kSize, {0, 0, 255, 255}));
    }
    void TearDown() override
    {
        // The textures are deleted before the base fixture is torn down.
        const GLuint textures[2] = {red, blue};
        glDeleteTextures(2, textures);
        GLTest::TearDown();
    }

    // Draws the effect tag in the slot over the red picture; answers the middle pixel.
    RGBA drawEffect(EffectUnitsController& controller, int32_t tag, uint32_t slot, double value1 = 0)
    {
        InternalRenderData data(&attributes, nullptr);
        data._slot = slot;
        data._rect = {0, 0, kSize, kSize};
        data._numParameters = 2;
        data._parameters[0] = value1;
        data._numTextures = 1;
        data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, red};
        return drawInto([&] { controller.renderEffect(tag, &data); });
    }

    // Draws the transition tag with red as the first texture and blue as the second; answers the
    // middle pixel. The mix goes into the frame record shared by all draws of a test, so each call
    // sets it anew.
    RGBA drawTransition(TransitionUnitController& controller, int32_t tag, float mix = 0.5f)
    {
        attributes.transitionAttributes()->mix = mix;
        InternalRenderData data(&attributes, nullptr);
        data._isEffectSlot = false;
        data._rect = {0, 0, kSize, kSize};
        data._numParameters = 1;
        data._numTextures = 2;
        data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, red};
        data._texuteInfo[1] = {GL_TEXTURE_RECTANGLE, blue};
        return drawInto([&] { controller.renderTransition(tag, &data); });
    }

    // Clears to green, runs the draw and reads one pixel, so a green answer means the draw left
    // the middle untouched.
    template <class Draw>
    RGBA drawInto(const Draw& draw)
    {
        RectFramebuffer target(kSize, kSize);
        target.bind();
        glClearColor(0, 1, 0, 1);  // green: nothing drawn
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        RectFramebuffer::unbind();
        return target.pixel(kSize / 2, kSize / 2);
    }

    // Hands over the entries and empties the log, so each check sees only what came since the last
    // one.
    Log takeLog() { return std::exchange(log, {}); }

    Log log;
    std::shared_ptr<BuiltInUnits> builtInUnits;
    RenderAttributes attributes{2};
    GLuint red = 0, blue = 0;
};

TEST_F(UnitControllerTest, EffectSlotsBracketEveryChangeOfUnit)
{
    EffectUnitsController controller;
    controller.setBuiltInUnits(builtInUnits);
    controller.getShaderUnitsWithSize(&kPipelineSize, nullptr, nullptr);

    struct Step {
        int32_t tag;
        uint32_t slot;
        Log expected;
    } steps[] = {
        {1, 5, {"Invert:begin5"}},
        {2, 5, {"Invert:end5", "Hue:begin5"}},  // the old unit ends before the new one begins
        {2, 5, {}},
        {1, 0, {"Invert:begin0"}},
        {1, 3, {"Invert:begin3"}},  // one unit in two slots hears of each
        {0, 3, {}},                 // no unit: the slot keeps its unit and nothing is drawn
    };
    // The steps build on each other: the unit one step leaves in a slot decides what the next step
    // in that slot logs.
    for (const Step& step : steps) {
        drawEffect(controller, step.tag, step.slot);
        EXPECT_EQ(takeLog(), step.expected) << "tag " << step.tag << " slot " << step.slot;
    }

    // The second build ends every unit still in a slot, in slot order 0, 3, 5 and not in the order
    // they began. Slot 3 is among them because tag 0 left Invert in place.
    controller.getShaderUnitsWithSize(&kPipelineSize, nullptr, nullptr);
    EXPECT_EQ(takeLog(), (Log{"Invert:end0", "Invert:end3", "Hue:end5"}));
    for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot)
        EXPECT_EQ(controller.currentEffectUnit(slot), nullptr);
}

TEST_F(UnitControllerTest, EffectTagsDrawTheirUnitOrNothing)
{
    EffectUnitsController controller;
    EXPECT_EQ(controller.effectUnit(1), nullptr);  // before a build
    controller.setBuiltInUnits(builtInUnits);
    controller.getShaderUnitsWithSize(&kPipelineSize, nullptr, nullptr);

    EXPECT_TRUE(colourNear(drawEffect(controller, 1, 2), {0, 255, 255, 255}));  // inverted red
    // None of these tags has a unit here, yet the queries answer false and the draw leaves the
    // green background.
    for (int32_t tag : {0, 3, 30, -1}) {
        EXPECT_TRUE(colourNear(drawEffect(controller, tag, 2), {0, 255, 0, 255})) << tag;
        EXPECT_FALSE(controller.requiresDepthBuffer(tag));
        EXPECT_FALSE(controller.manipulatedView(tag));
        EXPECT_FALSE(controller.prefersUnblendedFrames(tag));
    }
    EXPECT_FALSE(controller.requiresDepthBuffer(1));
    EXPECT_FALSE(controller.prefersUnblendedFrames(1));
    // A slot beyond the last one draws nothing and takes no unit.
    EXPECT_TRUE(colourNear(drawEffect(controller, 1, kNumEffectSlots), {0, 255, 0, 255}));
    // One begin for the whole test: neither the tags without a unit nor the slot past the end
    // logged anything.
    EXPECT_TRUE(takeLog() == Log{"Invert:begin2"});

    EXPECT_EQ(EffectUnitsController::transitionEffectSlotOffset(), 2);
    EXPECT_EQ(EffectUnitsController::sequencerEffectSlotOffset(), 3);
    EXPECT_EQ(EffectUnitsController::mixerFXEffectSlotOffset(0), 11);
    // The second offset comes to 30 - 9 = 21, ten past the first.
    EXPECT_EQ(EffectUnitsController::mixerFXEffectSlotOffset(1) + 9, 30);
}

// A plug-in loaded from its shared library, as the plug-in loader will load a bundle.
class LoadedPlugin {
public:
    // RTLD_NOW resolves undefined symbols at load, so a missing one gives a null handle here and
    // not a failure at a later call. RTLD_LOCAL keeps the library's names out of the global scope,
    // so they are looked up through the handle.
    LoadedPlugin() : handle(dlopen(PRASKET_TEST_EFFECT_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedPlugin()
    {
        // Unloads the code behind the plug-in class, so whatever uses that class has to be gone by
        // then. The tests declare the plug-in first, which destroys it last.
        if (handle) dlclose(handle);
    }
    const PluginClass* principalClass() const
    {
        // Needs a handle from a successful load, which the tests assert before calling. A library
        // without the entry point gives null.
        auto entry = reinterpret_cast<PrasketPluginEntry>(dlsym(handle, PRASKET_PLUGIN_ENTRY_NAME));
        return entry ? entry() : nullptr;
    }
    std::string log() const
    {
        auto read = reinterpret_cast<const char* (*)()>(dlsym(handle, "PrasketTestEffectLog"));
        return read ? read() : "";
    }
    void* handle;
};

TEST_F(UnitControllerTest, PluginFromASharedLibraryDrivesASlotLikeABuiltInUnit)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.handle, nullptr) << dlerror();
    const PluginClass* pluginClass = plugin.principalClass();
    ASSERT_NE(pluginClass, nullptr);
    EXPECT_EQ(pluginClass->name(), "Test Effect");
    EXPECT_EQ(pluginClass->SDKVersion(), kPluginSDKVersionMax);

    auto group = std::make_shared<PluginGroup>();
    group->addPluginClass(pluginClass, 30);
    {
        // The inner scope destroys the controller before the plug-in's log is read, which is what
        // adds the final end4 and free.
        EffectUnitsController controller;
        controller.setBuiltInUnits(builtInUnits);
        controller.getShaderUnitsWithSize(&kPipelineSize, nullptr, nullptr);
        EXPECT_TRUE(colourNear(drawEffect(controller, 30, 4, 0.5), {0, 255, 0, 255}));  // not registered yet

        controller.setPluginGroup(group);
        controller.getShaderUnitsWithSize(&kPipelineSize, nullptr, nullptr);
        EXPECT_TRUE(colourNear(drawEffect(controller, 30, 4, 0.5), {128, 0, 255, 255}));
        EXPECT_TRUE(controller.requiresDepthBuffer(30));
        // Invert takes slot 4 from the plug-in and then gives it back, which accounts for the
        // first end4 and the second begin4 in the plug-in's log.
        drawEffect(controller, 1, 4);
        drawEffect(controller, 30, 4, 0.5);
    }
    // One init and one free although it took the slot twice: the instance is kept while another
    // unit is in use.
    EXPECT_EQ(plugin.log(), "init31;begin4;end4;begin4;end4;free;");
    EXPECT_EQ(takeLog(), (Log{"Invert:begin4", "Invert:end4"}));
}

TEST_F(UnitControllerTest, CompositionUnderAPluginTagReplacesThePlugin)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.handle, nullptr) << dlerror();
    auto group = std::make_shared<PluginGroup>();
    group->addPluginClass(plugin.principalClass(), 30);
    // The factory ignores both arguments, so the null composition data added below is enough.
    auto compositions = std::make_shared<QCPluginGroup>(
        [this](PluginInitData*, const std::shared_ptr<QCPluginData>&) -> std::unique_ptr<PrasketPlugin> {
            return std::make_unique<LoggingEffect>("Composition", &log);
        });
    compositions->addPluginData(nullptr, 30);
    compositions->addPluginData(nullptr, 31);

    EffectUnitsController controller;
    controller.setPluginGroup(group);
    controller.setQCPluginGroup(compositions);
    controller.getShaderUnitsWithSize(&kPipelineSize, nullptr, nullptr);
    EXPECT_TRUE(colourNear(drawEffect(controller, 30, 0), {0, 255, 255, 255}));
    EXPECT_NE(controller.effectUnit(31), nullptr);
    // The plug-in answers true under this tag when it is in use, so false shows that the
    // composition is asked.
    EXPECT_FALSE(controller.requiresDepthBuffer(30));
}

TEST_F(UnitControllerTest, TransitionTagsWithoutAUnitDrawTheDefaultCrossfade)
{
    TransitionUnitController controller;
    EXPECT_EQ(controller.transitionUnit(0), nullptr);  // before a build
    controller.setBuiltInUnits(builtInUnits);
    controller.getTransitionUnitsWithSize(&kPipelineSize, nullptr, nullptr);

    PrasketPlugin* fallback = controller.transitionUnit(0);
    ASSERT_NE(fallback, nullptr);
    // None of these tags has a unit registered, and each answers the very same object as tag 0.
    for (int32_t tag : {29, int32_t(kRandomTransitionTag), 31, 5}) {
        EXPECT_EQ(controller.transitionUnit(tag), fallback) << tag;
        // A mix of 0.25 leaves 0.75 * 255 = 191 of red and adds 0.25 * 255 = 64 of blue.
        EXPECT_TRUE(colourNear(drawTransition(controller, tag, 0.25f), {191, 0, 64, 255})) << tag;
        EXPECT_FALSE(controller.requiresDepthBuffer(tag));
    }
}

TEST_F(UnitControllerTest, BackgroundTagsShowTheirDeck)
{
    TransitionUnitController controller;
    controller.setBuiltInUnits(builtInUnits);
    controller.getTransitionUnitsWithSize(&kPipelineSize, nullptr, nullptr);
    EXPECT_NE(controller.transitionUnit(27), controller.transitionUnit(28));
    EXPECT_TRUE(colourNear(drawTransition(controller, 27), {0, 0, 255, 255}));  // deck channel 1
    EXPECT_TRUE(colourNear(drawTransition(controller, 28), {255, 0, 0, 255}));  // deck channel 0
}

// Transitions share a single slot, logged as 0, so drawing another tag ends the old unit before
// the new one begins.
TEST_F(UnitControllerTest, TransitionSlotBracketsEveryChangeOfUnit)
{
    TransitionUnitController controller;
    controller.setBuiltInUnits(builtInUnits);
    controller.getTransitionUnitsWithSize(&kPipelineSize, nullptr, nullptr);
    drawTransition(controller, 1);
    drawTransition(controller, 26);
    EXPECT_EQ(takeLog(), (Log{"Dissolve:begin0", "Dissolve:end0", "Iris:begin0"}));
    drawTransition(controller, 26);
    EXPECT_TRUE(takeLog().empty());
    // A rebuild ends the unit in use and leaves no current unit.
    controller.getTransitionUnitsWithSize(&kPipelineSize, nullptr, nullptr);
    EXPECT_EQ(takeLog(), (Log{"Iris:end0"}));
    EXPECT_EQ(controller.currentTransitionUnit(), nullptr);
}

TEST(TransitionUtilsTest, BuiltInTitlesAndNewTags)
{
    // The registry is shared by the whole process, so it is reset first in case something else has
    // added titles.
    TransitionUtils::cleanTransitionUtils();
    TransitionUtils& registry = TransitionUtils::sharedTransitionUtils();
    EXPECT_EQ(registry.getMaxTag(), 30u);
    struct Case {
        uint32_t tag;
        const char* title;
    } cases[] = {{0, "None"},        {1, "Dissolve"},         {11, "Stay"},
                 {26, "Iris"},       {27, "Background Left"}, {28, "Background Right"},
                 {29, "Background"}, {30, "Stay Reverse"},    {kRandomTransitionTag, "Random"}};
    for (const Case& c : cases) {
        EXPECT_EQ(registry.getTitleForTag(c.tag), c.title);
        EXPECT_EQ(registry.getTagForTitle(c.title), c.tag);
    }
    // An unknown title gives 0, which is also the tag of None, so titleExists is needed to tell
    // them apart.
    EXPECT_EQ(registry.getTagForTitle("Not There"), 0u);
    EXPECT_FALSE(registry.getTitleForTag(31).has_value());
    // Tags 0 to 30 make 31, and the random tag is the 32nd; getMaxTag leaves that one out.
    EXPECT_EQ(registry.allTags().size(), 32u);

    // New titles are numbered on from the maximum tag: 30 + 1 = 31, then 32.
    EXPECT_EQ(registry.addTitle("First Plug-in"), 31u);
    EXPECT_EQ(registry.addTitle("Second Plug-in"), 32u);
    EXPECT_TRUE(registry.titleExists("Second Plug-in"));
    EXPECT_EQ(registry.getTagForTitle("Second Plug-in"), 32u);

    TransitionUtils::cleanTransitionUtils();
    EXPECT_EQ(TransitionUtils::sharedTransitionUtils().getMaxTag(), 30u);
    TransitionUtils::cleanTransitionUtils();
}

TEST(TransitionUtilsTest, CurveValues)
{
    // Curve 0 falls as curve 1 rises, so at 0.25 they give 0.75 and 0.25. Curve 3 peaks in the
    // middle: 0.5 at 0.25, 1 at 0.5 and 0.5 again at 0.75. Positions outside 0 to 1 are held at
    // the limits, so on curve 1 position 1.3 gives 1 and -0.2 gives 0.
    struct Case {
        float position;
        uint32_t curve;
        float expected;
    } cases[] = {
        {0.25f, 0, 0.75f}, {0.25f, 1, 0.25f}, {0.25f, 2, 0.5f}, {0.25f, 3, 0.5f}, {0.25f, 4, 0.0f},
        {0.75f, 3, 0.5f},  {0.5f, 3, 1.0f},   {1.3f, 1, 1.0f},  {-0.2f, 1, 0.0f}, {0.9f, 7, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TransitionCurveValue(c.position, c.curve), c.expected) << c.position << " " << c.curve;
}

}  // namespace
}  // namespace prasket::test
