// The output plug-in host: its data objects, loading the bundle at the first frame, and the
// slot hand-over that follows the three share settings, with a test bundle that logs its calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "effects/OutputPluginHost.h"
#include "effects/PluginLoader.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLFBOKit.h"
#include "render/RenderGLTest.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

// Only joins the path and does not look at the disk, so a name without a bundle can be used to
// test a failed load.
std::string testBundle(const std::string& name)
{
    return std::string(PRASKET_TEST_BUNDLES) + "/" + name + ".plugin";
}

TEST(OutputPluginDataTest, AnswersAsTheHostFillsThem)
{
    // Two plain ints serve as the context and the pixel format: only their addresses are compared.
    int context = 0, pixelFormat = 0;
    const InternalOutputPluginInitData init(&context, &pixelFormat, {0, 0, 320, 240}, 3);
    EXPECT_EQ(init.numSlots(), 3u);
    // The last of the three slots is the output and the ones before it are numbered channels from
    // 1. Slot numbers from 3 up, even the largest, give an empty title.
    const std::vector<std::pair<uint32_t, std::string>> titles = {
        {0, "Channel 1"}, {1, "Channel 2"}, {2, "Output"}, {3, ""}, {0xFFFFFFFF, ""}};
    for (const auto& [slot, title] : titles)
        EXPECT_EQ(init.slotTitle(slot), title) << slot;
    EXPECT_EQ(init.size().width, 320);
    EXPECT_EQ(init.context(), &context);
    EXPECT_EQ(init.pixelFormat(), &pixelFormat);
    EXPECT_TRUE(init.extendedQuery(PluginObject::number(1), PluginObject::number(0)).isNil());

    InternalOutputRenderData render;
    EXPECT_EQ(render.rect(), (PluginRect{0, 0, 320, 240}));
    EXPECT_EQ(render.textureID(0), 0);  // no texture yet
    // The fields are filled directly, with one texture. Index 0 then answers with it, and index 1,
    // past the count, gives 0 for both name and target.
    render._slot = 2;
    render._numTextures = 1;
    render._texuteInfo = {GL_TEXTURE_RECTANGLE, 7};
    EXPECT_EQ(render.slot(), 2u);
    EXPECT_EQ(render.renderTime(), 0.0);
    EXPECT_EQ(render.textureID(0), 7);
    EXPECT_EQ(render.textureTarget(0), GL_TEXTURE_RECTANGLE);
    EXPECT_EQ(render.textureID(1), 0);
    EXPECT_EQ(render.textureTarget(1), 0);
    EXPECT_TRUE(render.extendedQuery(PluginObject::number(1), PluginObject::number(0)).isNil());
}

class OutputPluginHostTest : public RenderGLTest {
protected:
    void SetUp() override
    {
        RenderGLTest::SetUp();
        output = OpenGLFBOKit::initFBOWithSize(Size{64, 32});
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown, so the framebuffer is released here, before
        // the base class takes down its part.
        output.reset();
        RenderGLTest::TearDown();
    }

    // The calls the output test bundle logged since the last look.
    std::string takeLog()
    {
        // RTLD_NOLOAD gives a handle only if the library is already loaded, so looking at the log
        // never loads the bundle that the host is meant to load.
        void* handle =
            dlopen((testBundle("OutputValid") + "/Contents/Linux/OutputValid.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return "(not loaded)";
        auto read = reinterpret_cast<const char* (*)()>(dlsym(handle, "PrasketTestBundleLog"));
        // The text is copied before dlclose, which gives back the reference that dlopen took.
        const std::string all = read();
        dlclose(handle);
        // The log grows over the library's life, and seen marks how far it was read. The minimum
        // keeps substr from throwing if the log is now shorter, as after a fresh load.
        const std::string fresh = all.substr(std::min(seen, all.size()));
        seen = all.size();
        return fresh;
    }

    // A frame in which slots 1 and 2 have a framebuffer and slot 0 none.
    void frame(OutputPluginHost& host)
    {
        host.renderOutputSlots([this](uint32_t slot) { return slot == 1 || slot == 2 ? output.get() : nullptr; },
                               nullptr, nullptr);
    }

    void share(const char* key, bool on)
    {
        // The setting is stored first, because the host reads it from the defaults in
        // updateShareState.
        defaults.setBool(on, key);
        host.updateShareState(defaults);
    }

    size_t seen = 0;
    std::unique_ptr<OpenGLFBOKit> output;
    platform::UserDefaults defaults{(TempHome::path() / "defaults.conf").string()};
    LoadedPluginClasses classes;
    // Declared after classes, whose address it receives, and so destroyed before it.
    OutputPluginHost host{testBundle("OutputValid"), &classes};
};

TEST_F(OutputPluginHostTest, SlotsBeginEndAndGetTheirPictureAsTheSettingsSwitch)
{
    // Throws away what is already in the log, so the next look shows this test's calls alone.
    takeLog();
    frame(host);  // all switches off: loaded, no slot calls
    ASSERT_TRUE(host.pluginLoaded());
    EXPECT_EQ(takeLog(), "init 3 Channel 1 Channel 2 Output;");

    share("shareChannel2", true);
    frame(host);
    frame(host);
    EXPECT_EQ(takeLog(), "begin1;render1 64x32 texture;render1 64x32 texture;");

    // Slot 0 has no framebuffer this frame: it is in use but gets no picture.
    share("shareChannel1", true);
    frame(host);
    EXPECT_EQ(takeLog(), "begin0;render1 64x32 texture;");
    // Bits 0 and 1 are set: the mask follows the slots in use, so slot 0 counts although it had no
    // picture.
    EXPECT_EQ(host.shareChannelInUseBitMask(), 3u);

    share("shareChannel2", false);
    frame(host);
    frame(host);
    // Two frames, one end: a slot ends once when its switch goes off. Slot 0 stays in use and
    // silent.
    EXPECT_EQ(takeLog(), "end1;");

    share("dunmarrowput", true);
    frame(host);
    EXPECT_EQ(takeLog(), "begin2;render2 64x32 texture;");

    host.releasePlugin();
    // Releasing first ends the slots still in use, 0 and 2, and then frees the plug-in. Slot 1
    // ended earlier and is not ended again.
    EXPECT_EQ(takeLog(), "end0;end2;free;");
    EXPECT_FALSE(host.pluginLoaded());
}

TEST_F(OutputPluginHostTest, ABundleOfANewerSDKIsNotLoadedAndTheSwitchesDoNothing)
{
    OutputPluginHost newer(testBundle("OutputNewer"), &classes);
    defaults.setBool(true, "dunmarrowput");
    newer.updateShareState(defaults);
    frame(newer);
    // The second frame shows that a refused bundle stays unloaded when the host is asked again.
    frame(newer);
    EXPECT_FALSE(newer.pluginLoaded());
    EXPECT_EQ(newer.shareChannelInUseBitMask(), 0u);

    OutputPluginHost missing(testBundle("Missing"), &classes);
    frame(missing);
    EXPECT_FALSE(missing.pluginLoaded());
}

}  // namespace
}  // namespace prasket::test
