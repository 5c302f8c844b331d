// The export formats' and the audio capture's compression settings files: what is saved comes
// back, each file has its own name, presets and formats decide what an export writes, and a
// damaged file is kept aside while the defaults apply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "recording/AudioFileWriterOptions.h"
#include "recording/MovieExportOptions.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so comparing the result
// with non-empty content also proves that the file exists.
std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both option objects work on the same folder, so the audio and movie files lie side by side there
// and must differ by name alone.
class CompressionSettingsTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the folder has to stay above the
    // two objects built from it.
    fs::path folder = test::TempHome::path() / "settings";
    AudioFileWriterOptions audio{folder.string()};
    MovieExportOptions movies{folder.string()};
};

TEST_F(CompressionSettingsTest, AudioSettingsComeBackPerExtension)
{
    // The two m4a rows share one file, so the third row also checks that a later save replaces an
    // earlier one.
    struct Case {
        const char* extension;
        AudioFileWriterSettings settings;
        const char* file;
    } cases[] = {
        {"wav", {AudioFileCodec::LinearPCM, 24, 256000}, "AudioCompressionSettingswav"},
        {"m4a", {AudioFileCodec::AppleLossless, 24, 256000}, "AudioCompressionSettingsm4a"},
        {"m4a", {AudioFileCodec::AAC, 16, 128000}, "AudioCompressionSettingsm4a"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.file);
        EXPECT_EQ(audio.settingsPath(entry.extension), (folder / entry.file).string());
        // This is an assertion because the checks after it would say nothing about a file that was
        // never written.
        ASSERT_TRUE(audio.writeSettings(entry.extension, entry.settings));
        EXPECT_EQ(audio.readSettings(entry.extension), entry.settings);
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means "begins with the XML declaration"; anything else gives npos.
        EXPECT_EQ(readText(folder / entry.file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    }
    // Each extension keeps its own file.
    EXPECT_EQ(audio.settingsForExtension("wav").bitsPerChannel, 24);

    // Only what the extension's file can hold is saved, and only the two extensions have files.
    EXPECT_FALSE(audio.writeSettings("wav", {AudioFileCodec::AAC, 16, 128000}));
    // This differs from the accepted third row only in its bit rate, 100000 instead of 128000, so
    // the refusal must come from that value. Likewise the next line asks for 20 bits where Apple
    // Lossless was accepted with 24.
    EXPECT_FALSE(audio.writeSettings("m4a", {AudioFileCodec::AAC, 16, 100000}));
    EXPECT_FALSE(audio.writeSettings("m4a", {AudioFileCodec::AppleLossless, 20, 128000}));
    // The last two would lead elsewhere if simply appended to the file name:
    // "AudioCompressionSettingsm4a/../../x" resolves to an x beside the settings folder. The last
    // also starts with a valid extension, so matching the beginning is not enough.
    for (const char* other : {"mp3", "", "/../m4a", "m4a/../../x"}) {
        EXPECT_EQ(audio.settingsPath(other), "") << other;
        EXPECT_FALSE(audio.writeSettings(other, AudioFileWriterSettings{})) << other;
    }
    // The third row's AAC settings must still be there. Had the refused Apple Lossless write
    // reached the file, the codec would have changed.
    EXPECT_EQ(audio.readSettings("m4a")->codec, AudioFileCodec::AAC);
}

TEST_F(CompressionSettingsTest, WithoutSavedSettingsTheExtensionsDefaultsApply)
{
    // readSettings() tells that nothing is saved, while settingsForExtension() fills the gap with
    // defaults. The test needs a folder without saved audio settings.
    EXPECT_EQ(audio.readSettings("wav"), std::nullopt);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // the commas inside would split the macro's arguments.
    EXPECT_EQ(audio.settingsForExtension("wav"), (AudioFileWriterSettings{AudioFileCodec::LinearPCM, 16, 256000}));
    EXPECT_EQ(audio.settingsForExtension("m4a").codec, AudioFileCodec::AppleLossless);
    EXPECT_EQ(audio.settingsForExtension("m4a").bitsPerChannel, 16);
}

TEST_F(CompressionSettingsTest, MovieSettingsComeBackPerFormatUnderTheirCodes)
{
    // The names stand in the order of exportComponents(), as the loop pairs them by index.
    const char* files[] = {"MovieCompression.MooV.appl.Setting", "MovieCompression.mpg4.appl.Setting",
                           "MovieCompression.apcn.prsk.Setting", "MovieCompression.mjpa.prsk.Setting"};
    // Stops the test before files[index] could run past the array, and fails when a format is
    // added without its expected name.
    ASSERT_EQ(exportComponents().size(), std::size(files));
    for (size_t index = 0; index < exportComponents().size(); ++index) {
        const ExportComponent& component = exportComponents()[index];
        SCOPED_TRACE(component.title);
        EXPECT_EQ(movies.movieCompressionSettingsPath(component), (folder / files[index]).string());
        // Nothing may be found yet, although the formats before this one have been saved: no
        // format reads another's file.
        EXPECT_EQ(movies.readSettings(component), std::nullopt);
        MovieExportSettings settings = MovieExportOptions::defaultSettings(component);
        settings.framesPerSecond = 29.97;
        // The quality runs from 17 to 20 over the four formats, so settings that ended up in the
        // wrong file would not compare equal.
        settings.quality = 17 + int(index);
        settings.fastEncode = false;
        settings.passes = 2;
        settings.keyFrameInterval = 12;
        settings.audioBitRate = 320000;
        settings.proResProfile = 3;
        ASSERT_TRUE(movies.writeSettings(component, settings));
        EXPECT_EQ(movies.readSettings(component), settings);
        // Preset 0 is Custom, which must return exactly what was saved for the format.
        EXPECT_EQ(movies.restoreExportSettings(0, component), settings);
    }
}

TEST_F(CompressionSettingsTest, APresetBringsItsOwnSettingsAndTheFormatItsCodec)
{
    const ExportComponent& quickTime = exportComponents().front();
    MovieExportSettings saved = MovieExportOptions::defaultSettings(quickTime);
    // The saved 60 frames per second differ from the preset's 25, so the checks below can tell
    // which source was used.
    saved.framesPerSecond = 60.0;
    ASSERT_TRUE(movies.writeSettings(quickTime, saved));

    MovieExportSettings preset = movies.restoreExportSettings(3, quickTime);
    EXPECT_EQ(preset, exportPreset(3)->settings);
    // The line above compares the result with the preset table itself; this literal also notices a
    // change in the table.
    EXPECT_DOUBLE_EQ(preset.framesPerSecond, 25.0);
    // Custom reads the format's file; a format without one gets the defaults with its codec.
    EXPECT_DOUBLE_EQ(movies.restoreExportSettings(0, quickTime).framesPerSecond, 60.0);
    // Index 2 is the format filed under apcn in the test above. Nothing is saved for it here, so
    // its defaults must apply.
    const ExportComponent& proRes = exportComponents()[2];
    const MovieExportSettings fresh = movies.restoreExportSettings(0, proRes);
    EXPECT_EQ(fresh.codec, ExportVideoCodec::ProRes);
    EXPECT_EQ(fresh.muxer, "mov");
    EXPECT_DOUBLE_EQ(fresh.framesPerSecond, 30.0);
    EXPECT_EQ(fourCharText(quickTime.subType), "MooV");
}

TEST_F(CompressionSettingsTest, ADamagedFileIsKeptAsideAndTheDefaultsApply)
{
    // The rows that begin with this valid declaration are rejected for what follows it, not for
    // lacking it.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const ExportComponent& quickTime = exportComponents().front();
    struct Case {
        const char* name;
        bool movie;  // else the m4a audio settings
        std::string content;
    } cases[] = {
        {"not XML", true, "\x01\x02 atom container bytes"},
        {"another document", true, header + "<plist><dict/></plist>"},
        {"frame rate of 0", true,
         header + "<MovieCompressionSettings><FramesPerSecond>0</FramesPerSecond>"
                  "</MovieCompressionSettings>"},
        {"three passes", true, header + "<MovieCompressionSettings><Passes>3</Passes></MovieCompressionSettings>"},
        {"words for a number", true,
         header + "<MovieCompressionSettings><Quality>best</Quality></MovieCompressionSettings>"},
        {"cut short", false, header + "<AudioCompressionSettings><Codec>alac</Co"},
        {"unknown codec", false, header + "<AudioCompressionSettings><Codec>mp3</Codec></AudioCompressionSettings>"},
        {"a codec the extension cannot hold", false,
         header + "<AudioCompressionSettings><Codec>lpcm</Codec></AudioCompressionSettings>"},
        {"20 bits", false,
         header + "<AudioCompressionSettings><Codec>alac</Codec><BitsPerChannel>20</BitsPerChannel>"
                  "</AudioCompressionSettings>"},
    };
    // An ofstream does not create missing directories, and without the folder the damaged files
    // would silently not be written.
    fs::create_directories(folder);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path =
            entry.movie ? movies.movieCompressionSettingsPath(quickTime) : audio.settingsPath("m4a");
        // Clears the copy left by an earlier row with the same path, so the final check can only
        // be met by this row's file. Removing a file that does not exist is no error.
        fs::remove(path + ".unreadable");
        // The temporary stream is closed at the end of this statement, so the content is complete
        // before the settings are read.
        std::ofstream(path, std::ios::binary) << entry.content;
        if (entry.movie) {
            // This first read moves the file aside, so the restore after it already runs without a
            // file. In the audio branch one call does both: it sets the file aside and returns the
            // defaults.
            EXPECT_EQ(movies.readSettings(quickTime), std::nullopt);
            EXPECT_EQ(movies.restoreExportSettings(0, quickTime), MovieExportOptions::defaultSettings(quickTime));
        } else {
            EXPECT_EQ(audio.settingsForExtension("m4a"), AudioFileWriterOptions::defaultSettings("m4a"));
        }
        EXPECT_FALSE(fs::exists(path));
        // The set-aside copy must hold the original bytes, so that nothing of the user's file is
        // lost.
        EXPECT_EQ(readText(path + ".unreadable"), entry.content);
    }

    // An empty file only means "nothing saved": it stays where it is.
    const std::string empty = audio.settingsPath("wav");
    // Opening and closing the stream without writing leaves a file of zero bytes.
    std::ofstream(empty).close();
    EXPECT_EQ(audio.readSettings("wav"), std::nullopt);
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_FALSE(fs::exists(empty + ".unreadable"));
}

}  // namespace
}  // namespace prasket
