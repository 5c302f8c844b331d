// What the Recording window says while a set is not being saved, on a real JACK server with the
// test client: "not saved since" in red only while writing fails, gone once it resumes (the
// messages window keeps what happened), and the LEVEL bar that follows the input on a disk too
// full for the sound file.
#include <gtest/gtest.h>

#include <QApplication>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/RecordingFrameAdapter.h"
#include "core/DebugLogger.h"
#include "recording/RecordingManager.h"
#include "recording/SoundJournal.h"
#include "render/RenderAttributes.h"
#include "shell/RecordingWindows.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/CustomLabel.h"
#include "ui/CustomLevelIndicator.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"
#include "FramesIntoRecording.h"
#include "JackSines.h"
#include "SmallFolder.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

std::string plist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

class RecordingSavedAgainTest : public JackSinesTest {
protected:
    void SetUp() override
    {
        if (!widgetApplicationAvailable()) GTEST_SKIP() << "no DISPLAY";
        if (!UIThemeManager::theme())
            UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
        JackSinesTest::SetUp();
        std::ofstream(folder / "AudioDevice.Setting") << plist("<key>AudioDeviceTitle</key><string>sines</string>");
    }
    void chooseFormat(const std::string& format)
    {
        std::ofstream(folder / "Audio.Setting") << plist("<key>AudioFormat</key><string>" + format +
                                                         "</string><key>AudioChannelLeft</key><integer>0</integer>"
                                                         "<key>AudioChannelRight</key><integer>1</integer>");
    }
    std::unique_ptr<RecordingWindows> windows(RecordingManager& manager)
    {
        auto made = std::make_unique<RecordingWindows>(manager, folder.string(), true);
        made->setAlertFunction([this](const QString&, const QString& text) { alerts.push_back(text); });
        return made;
    }
    // Polls as the application does until `done`, keeping what the poll told the performer.
    bool pollUntil(RecordingWindows& recording, const std::function<bool()>& done, std::chrono::seconds limit)
    {
        const auto started = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - started > limit) return false;
            if (std::optional<std::string> message = recording.updateRecording()) told.push_back(*message);
            QApplication::processEvents();
            std::this_thread::sleep_for(16ms);
        }
        return true;
    }
    bool showsNotSaved(RecordingWindows& recording) const
    {
        return recording.recordingTimeString()->string().contains("not saved since");
    }

    std::filesystem::path folder = TempHome::path();
    std::vector<QString> alerts;
    std::vector<std::string> told;
};

// The sound writer stalls longer than its ring (its journal is a pipe nobody reads at first),
// falls behind, and catches up once the pipe is read: the window says "not saved since" in red
// while sound is lost and the ordinary time once writing resumed; the performer was told once.
TEST_F(RecordingSavedAgainTest, NotSavedIsShownOnlyUntilTheSoundWriterCatchesUp)
{
    chooseFormat("Apple Lossless");
    const std::string path = (folder / "stalled.PrasketPerformance").string();
    const std::string journal = SoundJournal::journalPath(RecordingManager::audioPathForRecording(path, "m4a"));
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    const int stalled = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(stalled, 0);
    RecordingManager manager;
    auto recording = windows(manager);
    recording->showRecordWindow(path);
    recording->onRecord();
    ASSERT_TRUE(manager.hasAudio());
    FramesIntoRecording frames(manager);

    ASSERT_TRUE(pollUntil(
        *recording, [&] { return showsNotSaved(*recording); }, 60s))
        << "the writer did not stall";
    EXPECT_EQ(recording->recordingTimeString()->textColor(), std::optional<QColor>(QColor(Qt::red)));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("fell behind"), std::string::npos) << told[0];

    std::atomic<bool> reading{true};
    std::thread reader([&] {
        char bytes[65536];
        while (reading) {
            pollfd wait{stalled, POLLIN, 0};
            ::poll(&wait, 1, 100);
            (void)::read(stalled, bytes, sizeof bytes);
        }
    });
    const bool cleared = pollUntil(
        *recording, [&] { return !showsNotSaved(*recording); }, 60s);
    EXPECT_TRUE(cleared) << recording->recordingTimeString()->string().toStdString();
    EXPECT_EQ(recording->recordingTimeString()->textColor(), std::nullopt);
    EXPECT_EQ(told.size(), 1u) << "told once; the messages window keeps it";
    EXPECT_NE(manager.status(), std::nullopt);
    // It stays cleared while the writer keeps pace.
    pollUntil(
        *recording, [] { return false; }, 1s);
    EXPECT_FALSE(showsNotSaved(*recording)) << recording->recordingTimeString()->string().toStdString();
    recording->onStopRecording();
    reading = false;
    reader.join();
    ::close(stalled);
}

// A set started on a disk already full: the sound file cannot be made, but the input is still
// captured and the LEVEL bar follows it; the recording file is not saved until room is made,
// and then the window says so no more.
TEST_F(RecordingSavedAgainTest, OnAFullDiskTheLevelFollowsTheInputAndNotSavedEndsWithRoom)
{
    chooseFormat("Wave");
    const std::filesystem::path small = folder / "small";
    if (std::optional<std::string> why = mountSmallFolder(small, "256k")) GTEST_SKIP() << *why;
    struct Unmount {
        std::filesystem::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{small};
    const std::filesystem::path filler = small / "filler";
    {
        // Until not one page is left: tmpfs hands out whole pages.
        const int out = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const std::string block(4096, 'x');
        while (::write(out, block.data(), block.size()) > 0) {
        }
        ::close(out);
    }
    const std::string path = (small / "full.PrasketPerformance").string();
    RecordingManager manager;
    auto recording = windows(manager);
    recording->showRecordWindow(path);
    recording->onRecord();
    ASSERT_TRUE(manager.isRecording());
    ASSERT_EQ(alerts.size(), 1u) << "the sound file that cannot be made is said at once";
    EXPECT_TRUE(recording->recordingLevel()->isEnabled());
    EXPECT_TRUE(pollUntil(
        *recording, [&] { return recording->recordingLevel()->audioLevel() > 0.8; }, 20s))
        << "the LEVEL bar does not follow the input: " << recording->recordingLevel()->audioLevel();

    FramesIntoRecording frames(manager);
    ASSERT_TRUE(pollUntil(
        *recording, [&] { return showsNotSaved(*recording); }, 30s));
    std::filesystem::remove(filler);
    EXPECT_TRUE(pollUntil(
        *recording, [&] { return !showsNotSaved(*recording); }, 30s))
        << recording->recordingTimeString()->string().toStdString();
    EXPECT_EQ(told.size(), 1u);
    recording->onStopRecording();
}

}  // namespace
}  // namespace prasket::test
