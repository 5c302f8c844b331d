// The recording's JACK input as a performer patches it: a source connected to the Record
// window's input ports while its meter shows the level is what the recording records, and an
// input that loses its connections during the recording is told as a full disk is (the poll's
// answer goes to the messages window, the Recording window's time turns red). The sound is
// measured with ffmpeg's volumedetect.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/DebugLogger.h"
#include "recording/RecordingManager.h"
#include "shell/RecordingWindows.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/CustomLabel.h"
#include "ui/CustomLevelIndicator.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"
#include "JackSines.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// A JACK client of the test's own that connects and disconnects ports, as jack_connect or a
// patchbay would.
class Patchbay {
public:
    Patchbay() : _client(jack_client_open("patchbay", JackNoStartServer, nullptr)) {}
    ~Patchbay()
    {
        if (_client) jack_client_close(_client);
    }
    bool open() const { return _client != nullptr; }
    bool connect(const std::string& from, const std::string& to)
    {
        return jack_connect(_client, from.c_str(), to.c_str()) == 0;
    }
    void disconnectAll(const std::string& port)
    {
        if (jack_port_t* found = jack_port_by_name(_client, port.c_str())) jack_port_disconnect(_client, found);
    }
    std::vector<std::string> connections(const std::string& port) const
    {
        std::vector<std::string> names;
        jack_port_t* found = jack_port_by_name(_client, port.c_str());
        if (!found) return names;
        if (const char** peers = jack_port_get_all_connections(_client, found)) {
            for (const char** peer = peers; *peer; ++peer)
                names.emplace_back(*peer);
            jack_free(peers);
        }
        return names;
    }

private:
    jack_client_t* _client;
};

const std::string kInputs[2] = {"Prasket recording:inport 0", "Prasket recording:inport 1"};
const std::string kSines[2] = {"sines:out_1", "sines:out_2"};

// The loudest sample of the file as ffmpeg (not ours) decodes it, in dBFS; -1000 when unreadable.
double maxVolume(const std::string& path)
{
    const std::string told = processOutput(
        {"/bin/sh", "-c", "ffmpeg -hide_banner -nostats -i \"$1\" -af volumedetect -f null - 2>&1", "sh", path});
    const size_t at = told.find("max_volume:");
    return at == std::string::npos ? -1000.0 : std::strtod(told.c_str() + at + 11, nullptr);
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class RecordingInputTest : public JackSinesTest {
protected:
    void SetUp() override
    {
        if (!widgetApplicationAvailable()) GTEST_SKIP() << "no DISPLAY";
        DebugLogger::cleanUpDebugLogger();  // a log in this test's own home
        if (!UIThemeManager::theme())
            UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
        JackSinesTest::SetUp();
    }

    // Polls as the application does until `done` or `limit`; the last answer of the poll that was
    // not none is kept in `told`.
    template <class Done>
    void pollUntil(Done done, std::chrono::seconds limit = 10s)
    {
        const auto started = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - started < limit) {
            if (std::optional<std::string> answer = windows->updateRecording()) told.push_back(*answer);
            QApplication::processEvents();
            std::this_thread::sleep_for(16ms);
        }
    }

    // The Record window on the dummy driver's silent capture ports ("system"), with the test
    // client's sines connected to its input ports by hand before RECORD, as a performer patches a
    // player in; then RECORD.
    void recordWithSinesPatchedIn()
    {
        std::ofstream(folder / "AudioDevice.Setting")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>AudioDeviceTitle</key>"
               "<string>system</string></dict></plist>\n";
        windows = std::make_unique<RecordingWindows>(manager, folder.string(), true);
        windows->setAlertFunction([this](const QString&, const QString& text) { alerts.push_back(text); });
        windows->showRecordWindow(recording);
        patchbay = std::make_unique<Patchbay>();
        ASSERT_TRUE(patchbay->open());
        ASSERT_FALSE(patchbay->connections(kInputs[0]).empty()) << "the Record window opened no input ports";
        for (int port = 0; port < 2; ++port)
            ASSERT_TRUE(patchbay->connect(kSines[port], kInputs[port]));
        pollUntil([&] { return windows->recordLevel()->audioLevel() > 0.0; });
        ASSERT_GT(windows->recordLevel()->audioLevel(), 0.8) << "the meter shows no level before RECORD";

        windows->onRecord();
        ASSERT_TRUE(alerts.empty());
        ASSERT_TRUE(manager.isRecording());
        ASSERT_TRUE(manager.hasAudio());
        for (int port = 0; port < 2; ++port)
            EXPECT_TRUE(contains(patchbay->connections(kInputs[port]), kSines[port])) << kInputs[port];
    }

    std::filesystem::path folder = TempHome::path();
    std::string recording = (TempHome::path() / "set.PrasketPerformance").string();
    std::string audioPath = RecordingManager::audioPathForRecording(recording, "m4a");
    RecordingManager manager;
    std::unique_ptr<RecordingWindows> windows;
    std::unique_ptr<Patchbay> patchbay;  // made once the server runs
    std::vector<QString> alerts;
    std::vector<std::string> told;
};

TEST_F(RecordingInputTest, ASourcePatchedInBeforeRecordIsRecorded)
{
    recordWithSinesPatchedIn();
    pollUntil([&] { return manager.audioFramesWritten() >= 2 * 48000; }, 60s);
    EXPECT_GT(windows->recordingLevel()->audioLevel(), 0.8);
    EXPECT_EQ(windows->recordingTimeString()->textColor(), std::nullopt);
    EXPECT_TRUE(told.empty()) << told.front();
    windows->onStopRecording();
    // A sine of amplitude 0.5 is -6 dBFS; the silent capture ports alone give nothing.
    const double loudest = maxVolume(audioPath);
    EXPECT_GT(loudest, -40.0);
    EXPECT_LT(loudest, -5.0);
}

TEST_F(RecordingInputTest, AnInputThatLosesItsConnectionsIsTold)
{
    recordWithSinesPatchedIn();
    pollUntil([&] { return manager.audioFramesWritten() >= 48000; }, 60s);
    ASSERT_TRUE(told.empty()) << told.front();
    for (const std::string& input : kInputs)
        patchbay->disconnectAll(input);
    pollUntil([&] { return !told.empty(); }, 60s);
    ASSERT_EQ(told.size(), 1u) << "the input went silent without a word";
    EXPECT_NE(told[0].find("no longer connected"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(recording), std::string::npos) << told[0];
    // Told once; the window shows it while it lasts.
    pollUntil([] { return false; }, 1s);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(windows->recordingTimeString()->textColor(), QColor(Qt::red));
    EXPECT_NE(windows->recordingTimeString()->string().indexOf("no sound since 0:0"), -1)
        << windows->recordingTimeString()->string().toStdString();
    windows->recordingWindow()->grab().save(PRASKET_TEST_BINARY_DIR "/recording-window-silent.png");

    // Patched in again, the window is as before.
    for (int port = 0; port < 2; ++port)
        ASSERT_TRUE(patchbay->connect(kSines[port], kInputs[port]));
    pollUntil([&] { return windows->recordingTimeString()->textColor() == std::nullopt; });
    EXPECT_EQ(windows->recordingTimeString()->textColor(), std::nullopt);
    EXPECT_EQ(windows->recordingTimeString()->string().indexOf("no sound"), -1);
    windows->onStopRecording();
}

}  // namespace
}  // namespace prasket::test
