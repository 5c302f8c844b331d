/*
 * Tests how MIDI ports are identified and how the list of known sources and destinations is kept
 * in an XML file. A listed port name is split into name and model, and those strings, with the
 * manufacturer, decide whether two points are the same. Loading fills the control's points and
 * saving writes them back in a fixed layout. A file that cannot be read is moved aside and
 * reported, so that a later save cannot overwrite it. The controls are created without a MIDI
 * backend, so the points come from the file alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "control/MIDIControl.h"
#include "control/MIDIPoint.h"
#include "support/TempHome.h"

using namespace prasket;
namespace fs = std::filesystem;

namespace {

std::string settingsPath()
{
    return (test::TempHome::path() / "MIDIDeviceSettings.xml").string();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(MIDIEndpointIdentity, ListedPortNamesBecomeNameAndModel)
{
    struct Case {
        const char* listed;
        const char* name;
        const char* model;
    };
    // The text before the first colon is the model and the rest is the name. A client and port
    // number at the very end is dropped, so 20:0 and 24:0 give the same identity and saved
    // settings still match when the numbers change. In "Port 1:2 extra" the digits are not at the
    // end and stay.
    const Case cases[] = {
        {"Launchpad Mini:Launchpad Mini MIDI 1 20:0", "Launchpad Mini MIDI 1", "Launchpad Mini"},
        {"Launchpad Mini:Launchpad Mini MIDI 1 24:0", "Launchpad Mini MIDI 1", "Launchpad Mini"},
        {"Peer:Controller Out", "Controller Out", "Peer"},
        {"a2j:nanoKONTROL2 [28] (capture): nanoKONTROL2 _ CTRL", "nanoKONTROL2 [28] (capture): nanoKONTROL2 _ CTRL",
         "a2j"},
        {"Synth:Port 1:2 extra", "Port 1:2 extra", "Synth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        const MIDIEndpointIdentity identity = midiEndpointIdentity(c.listed);
        EXPECT_EQ(identity.name, c.name);
        EXPECT_EQ(identity.model, c.model);
        EXPECT_FALSE(identity.manufacturer);
    }
    // Without a colon the whole text is the name and the model stays unset.
    EXPECT_EQ(midiEndpointIdentity("Lonely").name, "Lonely");
    EXPECT_FALSE(midiEndpointIdentity("Lonely").model);
}

TEST(MIDIPoint, IdentityTreatsMissingAndEmptyStringsAlike)
{
    MIDIPoint point(MIDIPoint::Source);
    // Set but empty, which must match both an absent name and an empty one. A name asked for that
    // the point lacks does not match, and case matters.
    point.setName(std::string());
    point.setModel("Pads");
    EXPECT_TRUE(point.matchesName(std::nullopt, std::nullopt, "Pads"));
    EXPECT_TRUE(point.matchesName("", "", "Pads"));
    EXPECT_FALSE(point.matchesName("Pads", std::nullopt, "Pads"));
    EXPECT_FALSE(point.matchesName(std::nullopt, std::nullopt, "pads"));
    point.setName("Out 1");
    point.setManufacturer("Maker");
    // Manufacturer, model and name are joined in that order; a point with none of them gives an
    // empty text, without stray dashes.
    EXPECT_EQ(point.humanReadableString(), "Maker - Pads - Out 1");
    EXPECT_EQ(MIDIPoint(MIDIPoint::Source).humanReadableString(), "");
}

TEST(MIDIDeviceSettings, RoundTripKeepsOrderStringsAndFlags)
{
    const std::string path = settingsPath();
    // The source stands before the destination, and an unknown element and an unknown child are
    // mixed in. Loading has to skip both without losing the points around them.
    writeFile(path,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<devices>\n"
              "  <source><name>Prasket In</name><enabled>0</enabled></source>\n"
              "  <destination><name>Lights</name><manufacturer>Maker</manufacturer><model>Box</model>"
              "<enabled>1</enabled></destination>\n"
              "  <unknown><name>skipped</name></unknown>\n"
              "  <source><name>Pads</name><model>Box</model><enabled>1</enabled><colour>red</colour></source>\n"
              "</devices>\n");
    MIDIControl first{MIDIControl::Backend::None};
    ASSERT_TRUE(first.loadDeviceSettings(path));
    ASSERT_EQ(first.sources().size(), 2u);
    ASSERT_EQ(first.destinations().size(), 1u);
    EXPECT_FALSE(first.sources()[0]->selected());
    EXPECT_TRUE(first.sources()[1]->selected());
    // Enabled in the file is only the user's choice; the point is unavailable until a real port
    // matches it.
    EXPECT_FALSE(first.sources()[1]->isAvailable());
    EXPECT_EQ(first.destinations()[0]->manufacturer(), "Maker");

    const std::string copy = (test::TempHome::path() / "copy.xml").string();
    ASSERT_TRUE(first.saveDeviceSettings(copy));
    const std::string text = readFile(copy);
    // Destinations first; strings only when known; every point has its flag.
    EXPECT_LT(text.find("<destination>"), text.find("<source>"));
    // Only the known strings are written, but the flag is there even when it is 0, so a
    // switched-off point stays off after reloading.
    EXPECT_NE(text.find("<source>\n\t\t<name>Prasket In</name>\n\t\t<enabled>0</enabled>\n\t</source>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<name>Pads</name>\n\t\t<model>Box</model>\n\t\t<enabled>1</enabled>"), std::string::npos);
    EXPECT_EQ(text.find("skipped"), std::string::npos);

    MIDIControl second{MIDIControl::Backend::None};
    ASSERT_TRUE(second.loadDeviceSettings(copy));
    ASSERT_TRUE(second.saveDeviceSettings(path));
    // Loading a saved file and saving it again must give the same bytes, so repeated sessions do
    // not alter the settings.
    EXPECT_EQ(readFile(path), text);
}

TEST(MIDIDeviceSettings, AMissingFileIsAFirstRun)
{
    MIDIControl midi{MIDIControl::Backend::None};
    // Success, not failure: with no file there is nothing to report and nothing to set aside.
    EXPECT_TRUE(midi.loadDeviceSettings(settingsPath()));
    EXPECT_TRUE(midi.sources().empty());
    EXPECT_FALSE(fs::exists(settingsPath() + ".unreadable"));
}

TEST(MIDIDeviceSettings, AnUnreadableFileIsKeptAsideAndReported)
{
    const std::string path = settingsPath();
    const std::string aside = path + ".unreadable";
    // One file is cut off in the middle, the other is valid XML of another kind; both count as
    // unreadable.
    for (const char* content : {"<devices><source><name>Pads</name>", "<mapping version=\"1.1\"><midi/></mapping>"}) {
        SCOPED_TRACE(content);
        fs::remove(aside);
        writeFile(path, content);
        MIDIControl midi{MIDIControl::Backend::None};
        EXPECT_FALSE(midi.loadDeviceSettings(path));
        EXPECT_TRUE(midi.sources().empty());
        EXPECT_EQ(readFile(aside), content);

        // The status lines say so, and saving now cannot lose the old file.
        midi.lock();
        std::string status;
        while (std::optional<std::string> line = midi.takeNextMIDIStatusMessage())
            status += *line;
        midi.unlock();
        EXPECT_NE(status.find("Can't read the MIDI device settings"), std::string::npos);
        ASSERT_TRUE(midi.saveDeviceSettings(path));
        EXPECT_EQ(readFile(aside), content);
    }
    // Moved, not copied: the next launch reads the file saved since and says nothing.
    writeFile(path, "garbage");
    MIDIControl damaged{MIDIControl::Backend::None};
    EXPECT_FALSE(damaged.loadDeviceSettings(path));
    EXPECT_FALSE(fs::exists(path));
    // The aside file left by the loop above is replaced by the newer unreadable one.
    EXPECT_EQ(readFile(aside), "garbage");
    MIDIControl next{MIDIControl::Backend::None};
    // Nothing is left at the path, so this load is a first run and succeeds.
    EXPECT_TRUE(next.loadDeviceSettings(path));
}
