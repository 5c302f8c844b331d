// Frame sharing reads the frame also while nothing on screen shows it: with the output hidden and
// no preview shown, a shared deck A, deck B or output still gets a new picture each frame (the
// output test bundle logs each picture it is handed), and with no share on the frame is skipped.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "app/OutputPluginAdapter.h"
#include "effects/OutputPluginHost.h"
#include "effects/PluginLoader.h"
#include "platform/UserDefaults.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

// How often the output test bundle was handed a picture of the slot so far.
size_t picturesHanded(uint32_t slot)
{
    void* handle =
        dlopen((std::string(PRASKET_TEST_BUNDLES) + "/OutputValid.plugin/Contents/Linux/OutputValid.so").c_str(),
               RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return 0;
    const std::string log = reinterpret_cast<const char* (*)()>(dlsym(handle, "PrasketTestBundleLog"))();
    dlclose(handle);
    const std::string entry = "render" + std::to_string(slot) + " ";
    size_t count = 0;
    for (size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1))
        ++count;
    return count;
}

using FrameSharingReaders = test::FrameLoopFixture;

TEST_F(FrameSharingReaders, EachSharedPictureIsDrawnWhileTheOutputIsHidden)
{
    ASSERT_TRUE(loadBothDecks());
    LoadedPluginClasses classes;
    OutputPluginHost host(std::string(PRASKET_TEST_BUNDLES) + "/OutputValid.plugin", &classes);
    OutputPluginAdapter adapter(host);
    parts.mixer.services.outputPlugin = &adapter;
    loop.setParts(parts);
    platform::UserDefaults defaults((test::TempHome::path() / "Prasket.conf").string());
    // Hidden output, no previews: only the share can ask for the frame.
    loop.renderSettings().outputExposed = false;

    struct Case {
        const char* shared;
        const char* key;  // none: nothing shared
        int slot;
    };
    for (const Case& share : {Case{"deck A", "shareChannel1", 0}, Case{"deck B", "shareChannel2", 1},
                              Case{"the output", "dunmarrowput", 2}, Case{"nothing", nullptr, -1}}) {
        SCOPED_TRACE(share.shared);
        for (const char* key : {"shareChannel1", "shareChannel2", "dunmarrowput"})
            defaults.setBool(share.key && std::string(key) == share.key, key);
        host.updateShareState(defaults);
        step();  // the share state in force
        const uint64_t frames = loop.framesRendered();
        const size_t handed = share.slot >= 0 ? picturesHanded(uint32_t(share.slot)) : 0;
        for (int frame = 0; frame < 3; ++frame)
            step();
        if (share.slot < 0) {
            EXPECT_EQ(loop.framesRendered(), frames) << "nothing reads the frame";
            continue;
        }
        EXPECT_EQ(loop.framesRendered(), frames + 3);
        EXPECT_EQ(picturesHanded(uint32_t(share.slot)), handed + 3);
    }

    view->makeCurrent();
    host.releasePlugin();
    view->doneCurrent();
}

}  // namespace
}  // namespace prasket
