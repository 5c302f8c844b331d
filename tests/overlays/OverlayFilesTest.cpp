// The overlay state files and the overlay effect preset files: round trips, the exact bytes of
// an effect file, files made by hand the way other writers or damage make them, and damaged
// files kept aside rather than overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "overlays/OverlayEffectSettings.h"
#include "overlays/OverlayStateFiles.h"
#include "OverlayTestSupport.h"
#include "overlays/OverlayStateModel.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// Exercises the overlay settings on disk: one part saves them through the program's classes and
// compares bytes or reads them back, the other writes files by hand and checks what is accepted.
// Effect files are a row of chunks, each a four-letter tag, a length and its content, which
// chunk() builds. The fixture only names a settings folder, so a test that writes there by hand
// first needs the folder to exist. Reading back uses fresh objects, so the values can only have
// come from the files.
std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Replaces what the file held and closes it before returning. The stream does not create a missing
// folder; the write then fails without a word.
void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The length is four bytes, lowest first, and does not count the eight bytes of tag and length:
// "Blink" gives 05 00 00 00 and a chunk of 13 bytes.
std::string chunk(const std::string& tag, const std::string& content)
{
    const auto size = uint32_t(content.size());
    std::string bytes = tag;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((size >> shift) & 0xFF);
    return bytes + content;
}

class OverlayFilesTest : public ::testing::Test {
protected:
    fs::path folder = test::TempHome::path() / "settings";
    // Has to stay below folder, since members are initialised in the order of their declaration
    // and this one reads it.
    OverlayStateFiles files{folder.string()};
};

TEST_F(OverlayFilesTest, SourcesRoundTripThroughTheirFiles)
{
    OverlayStateModel state;
    files.load(state);
    state.setFont("DejaVu Sans Oblique");
    // The accented letters check that a path is stored byte for byte as UTF-8.
    state.setImagePath("/pictures/été.png");
    state.setCompositionPath("/compositions/tunnel.qtz");
    files.saveChangedSources(state);
    // Font and picture files hold the bare string, without a line end; only the composition is
    // wrapped in a property list.
    EXPECT_EQ(bytesOf(folder / "TextOverlay"), "DejaVu Sans Oblique");
    EXPECT_EQ(bytesOf(folder / "ImageOverlay"), "/pictures/été.png");
    EXPECT_NE(bytesOf(folder / "QuartzCompositionOverlay").find("<key>QCPath</key>"), std::string::npos);

    OverlayStateModel restored;
    OverlayStateFiles(folder.string()).load(restored);
    EXPECT_EQ(restored.font(), "DejaVu Sans Oblique");
    EXPECT_EQ(restored.imagePath(), "/pictures/été.png");
    EXPECT_EQ(restored.compositionPath(), "/compositions/tunnel.qtz");

    // Removing the picture and the composition writes an empty path and a dictionary without the key.
    state.setImagePath("");
    state.setCompositionPath("");
    files.saveChangedSources(state);
    EXPECT_EQ(bytesOf(folder / "ImageOverlay"), "");
    EXPECT_EQ(bytesOf(folder / "QuartzCompositionOverlay").find("QCPath"), std::string::npos);
    EXPECT_TRUE(files.problems().empty());
}

TEST_F(OverlayFilesTest, PictureInPictureSettingsAndTheirQualityNames)
{
    // With no file yet the result is empty, not a set of defaults.
    EXPECT_FALSE(files.loadPIPVideoInputSettings());
    ASSERT_TRUE(files.savePIPVideoInputSettings({"USB Camera", 1}));
    const auto settings = files.loadPIPVideoInputSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->deviceName, "USB Camera");
    EXPECT_EQ(settings->quality, 1);

    // Written by hand: a quality in other letters leaves the quality alone.
    write(folder / "VideoInput.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>DeviceName</key>"
          "<string>Default</string><key>Quality</key><string>medium</string></dict></plist>\n");
    const auto handMade = files.loadPIPVideoInputSettings();
    ASSERT_TRUE(handMade);
    // A quality that is not recognised costs only itself; the device name beside it is still
    // taken.
    EXPECT_EQ(handMade->deviceName, "Default");
    EXPECT_FALSE(handMade->quality);
}

TEST_F(OverlayFilesTest, DamagedFilesAreKeptAsideAndReported)
{
    fs::create_directories(folder);
    // The bytes FF and FE never occur in UTF-8, so this cannot be read as a name.
    write(folder / "TextOverlay", std::string("Dej\xff\xfe", 5));
    // Well-formed, but with an array where a dictionary is expected.
    write(folder / "QuartzCompositionOverlay", "<plist><array><string>x</string></array></plist>");
    write(folder / "VideoInput.xml", "not a property list at all");
    // The last chunk announces 0x40 = 64 bytes and carries one. The explicit length of 9 is needed
    // because the literal contains zero bytes, at which a plain conversion would stop.
    write(folder / "TextFX1Presets",
          chunk("vrsn", "100/x") + chunk("fxid", "Blink") + std::string("fxbd\x40\x00\x00\x00\x00", 9));

    OverlayStateModel state;
    files.load(state);
    // The video input file has its own loading call, so both loads must run before the problems
    // are counted.
    EXPECT_FALSE(files.loadPIPVideoInputSettings());
    EXPECT_EQ(state.font(), "");
    EXPECT_EQ(state.compositionPath(), "");
    EXPECT_EQ(files.problems().size(), 4u);
    for (const char* name : {"TextOverlay", "QuartzCompositionOverlay", "VideoInput.xml", "TextFX1Presets"}) {
        SCOPED_TRACE(name);
        // The damaged file is moved, not copied: its old name is free again and its content stays
        // under the new one.
        EXPECT_FALSE(fs::exists(folder / name));
        EXPECT_TRUE(fs::exists(folder / (std::string(name) + ".unreadable")));
    }
    // The effect file read up to the damage: Blink was named, its value never came.
    EXPECT_EQ(state.textEffect().variableManager().value(2), 128u);
}

// Presets and state files made on another machine may name fonts this one lacks: the performer's
// font stays, and nothing moves the font counter.
TEST_F(OverlayFilesTest, AFontNameNoInstalledFontHasKeepsTheCurrentFont)
{
    test::ensureTextApplication();
    // Qt's font database needs a GUI application; with only a core application there are no
    // installed fonts to judge by.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no font database";
    struct Case {
        const char* name;
        bool taken;
    };
    // Taken are a bare family, a family with a style, other letter case and the empty name.
    // Refused are an unknown family and a known family with an unknown style.
    for (const Case& c : {Case{"DejaVu Serif", true}, Case{"DejaVu Serif Bold Italic", true},
                          Case{"dejavu sans mono oblique", true}, Case{"", true}, Case{"Prasket Missing Face", false},
                          Case{"Prasket Missing Face Bold", false}, Case{"DejaVu Serif Ultra Wide", false}}) {
        SCOPED_TRACE(c.name);
        OverlayStateModel state;
        state.setFont("DejaVu Sans Bold");
        const uint32_t count = state.fontCount();
        state.setFont(c.name);
        // A taken name is kept as it was written, so the lower-case one stays in lower case.
        EXPECT_EQ(state.font(), c.taken ? std::string(c.name) : std::string("DejaVu Sans Bold"));
        EXPECT_EQ(state.fontCount(), c.taken ? count + 1 : count);
    }

    fs::create_directories(folder);
    write(folder / "TextOverlay", "Prasket Missing Face Bold");
    OverlayStateModel state;
    // Set before loading, so that there is a current font for the refused name to leave in place.
    state.setFont("DejaVu Serif Bold Italic");
    files.load(state);
    EXPECT_EQ(state.font(), "DejaVu Serif Bold Italic");
}

TEST_F(OverlayFilesTest, EffectFileHoldsTheExactChunksAndRoundTrips)
{
    OverlayEffectSettings settings;
    settings.variableManager().setGlobal(128, 7);
    settings.selectEffect(1);
    settings.setValue1(85 / 255.0);
    const fs::path path = test::TempHome::path() / "TextFX1Presets";
    ASSERT_TRUE(settings.writeToFile(path.string()));
    const std::string bytes = bytesOf(path);
    // Globals are pairs of number and value: 80 07 is global 128 set to 7, and 81 01 is global
    // 129, which holds the selected tag. In the effect's own chunk a zero byte comes first, then
    // value 1 with 0x55 = 85, the byte for 85 / 255.
    const std::string scroll = chunk("fxid", "Scroll") + chunk("glbd", std::string("\x80\x07\x81\x01", 4)) +
                               chunk("fxbd", std::string("\x00\x01\x55", 3));
    EXPECT_NE(bytes.find(scroll), std::string::npos);
    EXPECT_EQ(bytes.substr(0, 4), "vrsn");
    // The text begins after the eight bytes of tag and length; only its first 39 characters are
    // compared.
    EXPECT_EQ(bytes.substr(8, 39), "100/Prasket Overlay Effect Preset File ");
    size_t chunks = 0;
    // Steps from chunk to chunk by the stored length. Two of its four bytes are enough for chunks
    // shorter than 65536 bytes.
    for (size_t at = 0; at + 8 <= bytes.size(); ++chunks)
        at += 8 + (uint8_t(bytes[at + 4]) | uint32_t(uint8_t(bytes[at + 5])) << 8);
    // One version chunk, then three chunks for each of the tags 0 to 6, 22 in all.
    EXPECT_EQ(chunks, 1u + 7u * 3u);

    OverlayEffectSettings restored;
    std::string why;
    ASSERT_TRUE(restored.readFromFile(path.string(), &why)) << why;
    EXPECT_EQ(restored.selectTag(), 1u);
    EXPECT_DOUBLE_EQ(restored.value1(), 85 / 255.0);
    EXPECT_EQ(restored.variableManager().getGlobal(128), 7);
}

TEST_F(OverlayFilesTest, EffectFilesWrittenByHand)
{
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t blinkValue;  // default 128
        uint32_t selected;
        bool readable;
    };
    // Global 129 set to 2 selects Blink, so a file whose globals are applied ends with tag 2.
    const std::string glbdBlink = chunk("glbd", std::string("\x80\x00\x81\x02", 4));
    // In the first case 01 20 is a whole pair and the 09 left over has no partner, so Blink gets
    // 0x20 and nothing else. In the last, the refused version keeps even the well-formed globals
    // after it from being applied, so the tag stays 0.
    const Case cases[] = {
        {"four-byte fxbd applies one pair",
         chunk("vrsn", "100/a") + chunk("fxid", "Blink") + glbdBlink +
             chunk("fxbd", std::string("\x00\x01\x20\x09", 4)),
         0x20, 2, true},
        {"fxid before vrsn is passed over",
         chunk("fxid", "Blink") + chunk("fxbd", std::string("\x00\x01\x20", 3)) + chunk("vrsn", "100/a"), 128, 0, true},
        {"unknown title, other id and global 130 change nothing",
         chunk("vrsn", "100/a") + chunk("fxid", "Sparkle") + chunk("fxbd", std::string("\x00\x01\x20", 3)) +
             chunk("fxid", "Blink") + chunk("fxbd", std::string("\x00\x02\x20", 3)) +
             chunk("glbd", std::string("\x82\x05", 2)),
         128, 0, true},
        {"version 101 is kept aside", chunk("vrsn", "101/a") + chunk("fxid", "Blink") + glbdBlink, 128, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = test::TempHome::path() / "ImageFX1Presets";
        write(path, c.bytes);
        // New for each case, so the defaults expected where nothing applies are not values left by
        // the case before.
        OverlayEffectSettings settings;
        std::string why;
        EXPECT_EQ(settings.readFromFile(path.string(), &why), c.readable) << why;
        EXPECT_EQ(settings.variableManager().value(2), c.blinkValue);
        EXPECT_EQ(settings.selectTag(), c.selected);
    }
}

TEST(OverlayEffectSettingsTest, EachEffectKeepsItsOwnValue)
{
    OverlayEffectSettings settings;
    EXPECT_EQ(settings.selectTag(), 0u);
    EXPECT_EQ(settings.value1(), 0.0);
    settings.selectEffect(1);
    // Before anything is set, Scroll starts at 85 and Blink at 128, so the defaults belong to the
    // effects and not to the control.
    EXPECT_DOUBLE_EQ(settings.value1(), 85 / 255.0);
    settings.selectEffect(2);
    EXPECT_DOUBLE_EQ(settings.value1(), 128 / 255.0);
    settings.setValue1(0.498);  // 127.49 + 0.5 keeps 127
    // Leaving Blink and coming back shows that its value is stored with the effect and not lost on
    // a switch.
    settings.selectEffect(1);
    settings.selectEffect(2);
    EXPECT_EQ(settings.variableManager().value(2), 127u);
    // 0.5 x 255 = 127.5 rounds up to 128.
    settings.setValue1(0.5);
    EXPECT_EQ(settings.variableManager().value(2), 128u);
    settings.selectEffect(9);  // unknown: None
    EXPECT_EQ(settings.selectTag(), 0u);
}

}  // namespace
}  // namespace prasket
