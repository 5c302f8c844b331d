// The Record and Recording windows on a real JACK server with the test client: the saved
// device and channels come back, the idle and recording meters follow the input, a recording
// started from the window writes its audio file, and a saved device that no longer exists
// records without sound. The windows are rendered to PNGs next to the test binary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>

#include <sndfile.h>
#include <sys/mount.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "OptionsDialogDriver.h"
#include "app/RecordingFrameAdapter.h"
#include "core/DebugLogger.h"
#include "panels/recording/AudioCompressionDialog.h"
#include "shell/RecordingWindows.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "render/RenderAttributes.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/CustomLabel.h"
#include "ui/CustomLevelIndicator.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/NSCustomSlider.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"
#include "FramesIntoRecording.h"
#include "JackSines.h"
#include "SmallFolder.h"
#include "support/FrozenDisk.h"

namespace prasket::test {
namespace {

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::string plist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls as the application does, until `done` or about two seconds.
template <class Done>
void pollUntil(RecordingWindows& windows, Done done)
{
    for (int tick = 0; tick < 120 && !done(); ++tick) {
        windows.updateRecording();
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

class RecordingWindowsTest : public JackSinesTest {
protected:
    void SetUp() override
    {
        if (!widgetApplicationAvailable()) GTEST_SKIP() << "no DISPLAY";
        // The application's theme draws the controls.
        if (!UIThemeManager::theme())
            UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
        JackSinesTest::SetUp();
    }
    std::filesystem::path folder = TempHome::path();
    std::string recording = (TempHome::path() / "set.PrasketPerformance").string();
    std::vector<QString> alerts;

    // The sound file's format, both channels of the test client recorded.
    void chooseAudioFormat(const std::string& format)
    {
        writeText(folder / "Audio.Setting", plist("<key>AudioFormat</key><string>" + format +
                                                  "</string><key>AudioChannelLeft</key><integer>0</integer>"
                                                  "<key>AudioChannelRight</key><integer>1</integer>"));
    }
    std::unique_ptr<RecordingWindows> windows(RecordingManager& manager)
    {
        auto made = std::make_unique<RecordingWindows>(manager, folder.string(), true);
        made->setAlertFunction([this](const QString&, const QString& text) { alerts.push_back(text); });
        return made;
    }
};

TEST_F(RecordingWindowsTest, TheSavedInputRecordsFromTheWindowsWithLiveMeters)
{
    // Channel 6 is more than the test client has: it falls back to the second.
    writeText(folder / "AudioDevice.Setting", plist("<key>AudioDeviceTitle</key><string>sines</string>"));
    writeText(folder / "Audio.Setting", plist("<key>AudioFormat</key><string>Wave</string><key>AudioChannelLeft</key>"
                                              "<integer>1</integer><key>AudioChannelRight</key><integer>5</integer>"));
    RecordingManager manager;
    auto recordingWindows = windows(manager);
    recordingWindows->showRecordWindow(recording);
    ASSERT_NE(recordingWindows->recordWindow(), nullptr);
    EXPECT_EQ(recordingWindows->devicePopUp()->titleOfSelectedItem(), "sines");
    EXPECT_EQ(recordingWindows->devicePopUp()->items().front().title, "None");
    EXPECT_EQ(recordingWindows->leftChannelPopUp()->numberOfItems(), 2);
    EXPECT_EQ(recordingWindows->leftChannelPopUp()->selectedTag(), 1);
    EXPECT_EQ(recordingWindows->rightChannelPopUp()->selectedTag(), 1);
    EXPECT_EQ(recordingWindows->formatPopUp()->titleOfSelectedItem(), "Wave");
    // The idle capture drives the Record window's meter: a sine of amplitude 0.5 is -6 dB.
    pollUntil(*recordingWindows, [&] { return recordingWindows->recordLevel()->audioLevel() > 0.0; });
    EXPECT_NEAR(recordingWindows->recordLevel()->audioLevel(), RecordingWindows::meterValue(0.25), 0.01);
    recordingWindows->recordWindow()->grab().save(PRASKET_TEST_BINARY_DIR "/record-window.png");

    // Picking the first channel on the right is kept for the next time.
    recordingWindows->rightChannelPopUp()->selectItemWithTag(0);
    recordingWindows->onRecordAudioDeviceChannels(recordingWindows->rightChannelPopUp());
    EXPECT_NE(readText(folder / "Audio.Setting").find("<key>AudioChannelRight</key>\n\t<integer>0</integer>"),
              std::string::npos)
        << readText(folder / "Audio.Setting");

    recordingWindows->onRecord();
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(manager.isRecording());
    EXPECT_EQ(recordingWindows->recordWindow(), nullptr);
    ASSERT_NE(recordingWindows->recordingWindow(), nullptr);
    EXPECT_TRUE(recordingWindows->recordingLevel()->isEnabled());
    pollUntil(*recordingWindows, [&] { return recordingWindows->recordingLevel()->audioLevel() > 0.0; });
    EXPECT_GT(recordingWindows->recordingLevel()->audioLevel(), 0.8);
    EXPECT_EQ(recordingWindows->recordingTimeString()->string(), "0:00:00");
    recordingWindows->recordingWindow()->grab().save(PRASKET_TEST_BINARY_DIR "/recording-window.png");
    // Quitting asks first while the set is recorded.
    std::vector<QString> asked;
    recordingWindows->setConfirmFunction([&](const QString& message, const QString&) {
        asked.push_back(message);
        return false;
    });
    EXPECT_FALSE(recordingWindows->confirmQuit());
    EXPECT_EQ(asked, std::vector<QString>{"You are currently recording"});
    recordingWindows->onStopRecording();
    EXPECT_TRUE(recordingWindows->confirmQuit());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(manager.isRecording());
    EXPECT_EQ(recordingWindows->recordingWindow(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_GT(std::filesystem::file_size(RecordingManager::audioPathForRecording(recording, "wav")), 44u);
}

// A source that joins the audio system after launch (with a JACK server started after it) is
// offered the next time the Record window opens, through the audio system the program itself
// asks (the default interface).
TEST_F(RecordingWindowsTest, ASourceStartedLaterIsOfferedWhenTheWindowOpens)
{
    sines.reset();
    server.stop();
    RecordingManager manager;
    RecordingWindows recordingWindows(manager, folder.string());
    const auto offered = [&] {
        std::vector<QString> titles;
        for (const PopUpItem& item : recordingWindows.devicePopUp()->items())
            if (!item.isSeparator) titles.push_back(item.title);
        return titles;
    };
    recordingWindows.showRecordWindow(recording);
    const std::vector<QString> before = offered();
    EXPECT_EQ(std::count(before.begin(), before.end(), "sines"), 0);
    recordingWindows.closeWindow();

    ASSERT_TRUE(server.start());
    sines = std::make_unique<SineClient>();
    ASSERT_TRUE(sines->open());
    recordingWindows.showRecordWindow(recording);
    const std::vector<QString> titles = offered();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "sines"), 1);
}

TEST_F(RecordingWindowsTest, AVanishedDeviceRecordsWithoutSound)
{
    writeText(folder / "AudioDevice.Setting", plist("<key>AudioDeviceTitle</key><string>gone</string>"));
    RecordingManager manager;
    auto recordingWindows = windows(manager);
    recordingWindows->showRecordWindow(recording);
    EXPECT_EQ(recordingWindows->devicePopUp()->titleOfSelectedItem(), "None");
    EXPECT_EQ(recordingWindows->leftChannelPopUp()->numberOfItems(), 0);
    pollUntil(*recordingWindows, [] { return false; });
    EXPECT_EQ(recordingWindows->recordLevel()->audioLevel(), 0.0);
    recordingWindows->onRecord();
    ASSERT_TRUE(manager.isRecording());
    EXPECT_FALSE(recordingWindows->recordingLevel()->isEnabled());
    recordingWindows->onStopRecording();
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_FALSE(std::filesystem::exists(RecordingManager::audioPathForRecording(recording, "m4a")));
    EXPECT_TRUE(alerts.empty());
}

// Stereo frames ffmpeg (not ours) decodes from a sound file, -1 when it reports any error.
long long framesThatPlay(const std::string& path)
{
    const std::string decoded = (TempHome::path() / "decoded.wav").string();
    if (runProgram({"ffmpeg", "-y", "-v", "error", "-xerror", "-i", path, "-c:a", "pcm_s16le", decoded}) != 0)
        return -1;
    SF_INFO info{};
    SNDFILE* file = sf_open(decoded.c_str(), SFM_READ, &info);
    if (!file) return -1;
    sf_close(file);
    return info.frames;
}

// A recording onto a folder whose disk fills: the performer is told at once (the answer of the
// poll goes to the messages window) with the file and the reason, the Recording window says since
// when the set is not saved, the log says it once, and the sound up to the fill plays, as does
// the recording file.
TEST_F(RecordingWindowsTest, ARecordingOntoADiskThatFillsSaysSoAtOnceAndKeepsWhatWasWritten)
{
    writeText(folder / "AudioDevice.Setting", plist("<key>AudioDeviceTitle</key><string>sines</string>"));
    for (const char* format : {"Apple Lossless", "Wave"}) {
        SCOPED_TRACE(format);
        const std::filesystem::path small = folder / (std::string("small-") + format);
        if (std::optional<std::string> why = mountSmallFolder(small, "384k")) GTEST_SKIP() << *why;
        const std::string path = (small / "set.PrasketPerformance").string();
        const std::string audioPath =
            RecordingManager::audioPathForRecording(path, std::string(format) == "Wave" ? "wav" : "m4a");
        chooseAudioFormat(format);
        DebugLogger::cleanUpDebugLogger();  // a log of this case's own
        std::filesystem::remove(folder / "Prasket.log");
        RecordingManager manager;
        auto recordingWindows = windows(manager);
        recordingWindows->showRecordWindow(path);
        recordingWindows->onRecord();
        ASSERT_TRUE(manager.isRecording());
        ASSERT_TRUE(manager.hasAudio());
        // The frame loop's part, until the set ends.
        FramesIntoRecording frameLoop(manager);
        struct Ends {
            std::function<void()> end;
            ~Ends() { end(); }
        } ends{[&] {
            frameLoop.stop();
            ::umount2(small.c_str(), MNT_DETACH);
        }};
        std::optional<std::string> told;
        const auto started = std::chrono::steady_clock::now();
        while (!told && std::chrono::steady_clock::now() - started < std::chrono::seconds(90)) {
            told = recordingWindows->updateRecording();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        ASSERT_TRUE(told) << "the disk filled without a word";
        EXPECT_NE(told->find(small.string()), std::string::npos) << *told;
        EXPECT_NE(told->find("No space left on device"), std::string::npos) << *told;
        // Told once; the window goes on showing it while the set goes on.
        pollUntil(*recordingWindows, [] { return false; });
        EXPECT_EQ(recordingWindows->updateRecording(), std::nullopt);
        EXPECT_NE(recordingWindows->recordingTimeString()->string().indexOf("not saved since"), -1)
            << recordingWindows->recordingTimeString()->string().toStdString();
        recordingWindows->recordingWindow()->grab().save(
            QString(PRASKET_TEST_BINARY_DIR "/recording-window-full-%1.png").arg(format[0]));
        const long long framesWritten = (long long)manager.audioFramesWritten();
        frameLoop.stop();
        recordingWindows->onStopRecording();

        // The sound up to the fill plays, at most its last second and a half lost to the fill.
        const long long frames = framesThatPlay(audioPath);
        EXPECT_GE(frames, 48000) << "less than a second of sound";
        EXPECT_GE(frames, framesWritten - 3 * 48000 / 2);
        EXPECT_LE(frames, framesWritten + 4096);
        // So does the recording file: no record cut short in the middle.
        OutputDataReader reader;
        EXPECT_EQ(reader.readFile(path), std::nullopt);
        EXPECT_GT(reader.duration(), 1.0);
        // The log has each failing file once, not once per lost record.
        std::ifstream in(DebugLogger::sharedDebugLogger()->logPath());
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            lines += line.find("No space left on device") != std::string::npos &&
                     line.find(audioPath) != std::string::npos && line.find(".unfinished") == std::string::npos;
        EXPECT_EQ(lines, 1);
    }
}

// Stop while the recording's disk hangs (frozen, as a network or USB disk hangs): Stop returns at
// once, the Recording window says that the files are still being written (and the messages window
// once, with the file), then that they are finished once the disk answers again; both files are
// whole, and the window's button then closes it.
TEST_F(RecordingWindowsTest, StopOnAFrozenDiskReturnsAtOnceAndTheWindowSaysWhenTheFilesAreWritten)
{
    writeText(folder / "AudioDevice.Setting", plist("<key>AudioDeviceTitle</key><string>sines</string>"));
    const struct {
        const char* format;
        const char* extension;
    } formats[] = {{"Apple Lossless", "m4a"}, {"Wave", "wav"}};
    for (const auto& entry : formats) {
        SCOPED_TRACE(entry.format);
        FrozenDisk disk(std::chrono::seconds(20));
        if (std::optional<std::string> why = disk.mount(folder / (std::string("frozen-") + entry.extension)))
            GTEST_SKIP() << *why;
        const std::string path =
            (folder / (std::string("frozen-") + entry.extension) / "set.PrasketPerformance").string();
        const std::string audioPath = RecordingManager::audioPathForRecording(path, entry.extension);
        chooseAudioFormat(entry.format);
        RecordingManager manager;
        auto recordingWindows = windows(manager);
        recordingWindows->showRecordWindow(path);
        recordingWindows->onRecord();
        ASSERT_TRUE(manager.isRecording());
        ASSERT_TRUE(manager.hasAudio());
        FramesIntoRecording frames(manager);
        // A second of the set reaches the disk before it hangs.
        ASSERT_TRUE(waitForEvents(
            [&] {
                recordingWindows->updateRecording();
                return manager.audioFramesWritten() > 48000 && std::filesystem::file_size(path) > 1000;
            },
            std::chrono::seconds(30)));
        ASSERT_TRUE(disk.freeze());

        const auto pressed = std::chrono::steady_clock::now();
        recordingWindows->onStopRecording();
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(1)) << "Stop waited for the disk";
        EXPECT_FALSE(manager.isRecording());
        EXPECT_TRUE(manager.isBeingWritten(path));
        ASSERT_NE(recordingWindows->recordingWindow(), nullptr) << "the window closed as if the files were written";
        EXPECT_EQ(recordingWindows->recordingTimeString()->string(), "Still being written...");
        const std::optional<std::string> told = recordingWindows->updateRecording();
        ASSERT_TRUE(told);
        EXPECT_NE(told->find(path + " is still being written"), std::string::npos) << *told;
        EXPECT_EQ(recordingWindows->updateRecording(), std::nullopt) << "said once";
        recordingWindows->recordingWindow()->grab().save(
            QString(PRASKET_TEST_BINARY_DIR "/recording-window-writing-%1.png").arg(entry.extension));

        disk.thaw();
        std::optional<std::string> finished;
        ASSERT_TRUE(waitForEvents(
            [&] {
                if (!finished) finished = recordingWindows->updateRecording();
                return finished.has_value();
            },
            std::chrono::seconds(30)));
        EXPECT_NE(finished->find(path + " is finished"), std::string::npos) << *finished;
        EXPECT_EQ(recordingWindows->recordingTimeString()->string(), "Written");
        EXPECT_FALSE(manager.isBeingWritten(path));
        EXPECT_FALSE(disk.thawedByWatchdog());
        frames.stop();
        // Both files are whole: the sound plays to the stop, the recording reads to its end.
        EXPECT_GE(framesThatPlay(audioPath), 48000);
        OutputDataReader reader;
        EXPECT_EQ(reader.readFile(path), std::nullopt);
        EXPECT_GT(reader.duration(), 0.5);
        // The button now closes the window.
        recordingWindows->onStopRecording();
        EXPECT_EQ(recordingWindows->recordingWindow(), nullptr);
    }
}

// The Options button opens the audio options of the selected format's extension; what the user
// confirms there is what the recording's sound file is written with, and a cancelled dialog
// changes nothing.
TEST_F(RecordingWindowsTest, TheAudioOptionsChooseHowTheSoundFileIsWritten)
{
    writeText(folder / "AudioDevice.Setting", plist("<key>AudioDeviceTitle</key><string>sines</string>"));
    writeText(folder / "Audio.Setting", plist("<key>AudioFormat</key><string>Apple Lossless</string>"));
    RecordingManager manager;
    auto recordingWindows = windows(manager);
    recordingWindows->showRecordWindow(recording);
    ASSERT_NE(recordingWindows->audioSettingsButton(), nullptr);
    QStringList offered;
    answerNextDialog<AudioCompressionDialog>([&](AudioCompressionDialog& dialog) {
        for (int index = 0; index < dialog.codecPopUp()->count(); ++index)
            offered << dialog.codecPopUp()->itemText(index);
        dialog.codecPopUp()->setCurrentIndex(dialog.codecPopUp()->findText("AAC"));
        dialog.bitRatePopUp()->setCurrentIndex(dialog.bitRatePopUp()->findData(128000));
        dialog.grab().save(PRASKET_TEST_BINARY_DIR "/audio-options-m4a.png");
    });
    clickWidget(*recordingWindows->audioSettingsButton());
    EXPECT_EQ(offered, (QStringList{"Apple Lossless", "AAC"}));
    const AudioFileWriterSettings aac{AudioFileCodec::AAC, 16, 128000};
    EXPECT_EQ(recordingWindows->audioFileWriterOptions().readSettings("m4a"), aac);

    answerNextDialog<AudioCompressionDialog>(
        [](AudioCompressionDialog& dialog) { dialog.codecPopUp()->setCurrentIndex(0); }, false);
    recordingWindows->onRecordAudioSettings();
    EXPECT_EQ(recordingWindows->audioFileWriterOptions().readSettings("m4a"), aac);
    EXPECT_FALSE(std::filesystem::exists(folder / "AudioCompressionSettingswav"));

    recordingWindows->onRecord();
    ASSERT_TRUE(manager.isRecording());
    EXPECT_TRUE(alerts.empty());
    for (int wait = 0; wait < 2000 && manager.audioFramesWritten() < 24000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    recordingWindows->onStopRecording();
    const std::string audioPath = RecordingManager::audioPathForRecording(recording, "m4a");
    const std::string probed = audioPath + ".probe";
    ASSERT_EQ(runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=codec_name,channels", "-of", "csv=p=0", "-o", probed, audioPath}),
              0);
    EXPECT_EQ(readText(probed), "aac,2\n");
}

TEST(RecordingImportTest, MissingMediaIsRelocatedOnceAndUnreadableFilesAlert)
{
    PRASKET_REQUIRE_WIDGETS();
    const std::filesystem::path folder = TempHome::path();
    const std::string recording = (folder / "gig.PrasketPerformance").string();
    {
        OutputDataRecorder recorder;
        recorder.beginRecordingToFile(recording);
        auto session = std::make_shared<RecordingSessionGlobalData>();
        session->numChannels = 2;
        recorder.addObjectToQueue(session);
        for (int frame = 0; frame < 40; ++frame) {
            std::shared_ptr<RenderAttributes> state = defaultRenderAttributes(session.get());
            state->transitionAttributes()->renderTime = 5.0 + frame / 60.0;
            recorder.addObjectToQueue(state);
            recorder.setMediaPath(std::string("/gone/clip.mov"), 0, 5.0 + frame / 60.0);
        }
        recorder.finishRecording();
    }
    const std::string moved = (folder / "clip.mov").string();
    writeText(moved, "not really a movie");

    RecordingManager manager;
    RecordingWindows windows(manager, folder.string());
    std::optional<std::string> chosen = recording;
    windows.setLoadPanelFunction([&] { return chosen; });
    std::vector<std::vector<std::string>> asked;
    windows.setRelocateFunction([&](const std::vector<std::string>& missing) {
        asked.push_back(missing);
        return std::optional<std::vector<std::string>>(std::vector<std::string>{moved});
    });
    std::vector<QString> alerts;
    windows.setAlertFunction([&](const QString&, const QString& text) { alerts.push_back(text); });
    bool pictured = false;
    windows.setImportObserver([&](QWidget* window) {
        // The window is pictured at every poll while the file is read; the last picture kept shows
        // the furthest progress. A quick read may be over before a later poll pictures it again.
        if (window->grab().save(PRASKET_TEST_BINARY_DIR "/importing-window.png")) pictured = true;
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Importing\u2026"));
    });

    ASSERT_TRUE(windows.openRecording());
    EXPECT_TRUE(pictured);
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"/gone/clip.mov"}}));
    ASSERT_NE(manager.reader(), nullptr);
    EXPECT_EQ(manager.reader()->mediaPathForTime(0.1, 0), moved);
    // Opened again, the relocation list answers without asking.
    ASSERT_TRUE(windows.openRecording());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(manager.reader()->mediaPathForTime(0.1, 0), moved);

    // A cancelled panel opens nothing; a file that is no recording alerts.
    chosen.reset();
    EXPECT_FALSE(windows.openRecording());
    chosen = moved;
    EXPECT_FALSE(windows.openRecording());
    EXPECT_EQ(alerts, std::vector<QString>{"An error was encountered while importing the file."});
}

// A recording long enough that its reading is seen part way through.
void writeLongRecording(const std::string& path, int frames)
{
    OutputDataRecorder recorder;
    recorder.beginRecordingToFile(path);
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = 2;
    recorder.addObjectToQueue(session);
    for (int frame = 0; frame < frames; ++frame) {
        std::shared_ptr<RenderAttributes> state = defaultRenderAttributes(session.get());
        state->transitionAttributes()->renderTime = frame / 60.0;
        recorder.addObjectToQueue(state);
    }
    recorder.finishRecording();
}

// A left press and release at `point` of the window, routed by Qt to the widget under it.
void clickWindowAt(QWidget& window, QPoint point)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(point), QPointF(point), QPointF(window.mapToGlobal(point)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &event);
    }
}

TEST(RecordingImportTest, TheImportingBarFillsAsTheFileIsReadAndIgnoresClicks)
{
    PRASKET_REQUIRE_WIDGETS();
    if (!UIThemeManager::theme()) UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
    const std::string recording = (TempHome::path() / "long.PrasketPerformance").string();
    writeLongRecording(recording, 60000);

    RecordingManager manager;
    RecordingWindows windows(manager, TempHome::path().string());
    windows.setLoadPanelFunction([&] { return std::optional<std::string>(recording); });
    int pictured = 0;
    windows.setImportObserver([&](QWidget* window) {
        auto* bar = window->findChild<NSCustomProgressSlider*>();
        ASSERT_NE(bar, nullptr);
        const double value = bar->doubleValue();
        if (value <= 0.05 || value >= 0.95) return;
        // A click far right of the progress would move a bar that seeks.
        clickWindowAt(*window, bar->geometry().topLeft() + QPoint(bar->width() - 3, bar->height() / 2));
        EXPECT_EQ(bar->doubleValue(), value);
        const QImage picture = window->grab().toImage();
        // The inner area starts 1 right of the bar's edge and 4 below its top (a frame inside 3 of margin).
        const QRect inner = bar->geometry().adjusted(1, 4, -1, -4);
        const int y = inner.center().y();
        const int elapsed = int(value * inner.width());
        const QColor fill = picture.pixelColor(inner.left() + elapsed / 2, y);
        const QColor rest = picture.pixelColor(inner.left() + elapsed + (inner.width() - elapsed) / 2, y);
        EXPECT_NEAR(fill.red(), 51, 2) << value;
        EXPECT_NEAR(fill.green(), 51, 2) << value;
        EXPECT_EQ(rest, QColor(Qt::black)) << value;
        if (pictured++ == 0) picture.save(PRASKET_TEST_BINARY_DIR "/importing-window-part-way.png");
    });
    ASSERT_TRUE(windows.openRecording());
    if (pictured == 0) GTEST_SKIP() << "the recording was read before the window could picture it part way";
}

TEST(RecordingWindowsText, MetersAndElapsedTimeRead)
{
    struct MeterCase {
        double peak, value;
    };
    for (const MeterCase& c :
         {MeterCase{0.0, 0.0}, MeterCase{1.0, 1.0}, MeterCase{4.0, 1.0}, MeterCase{std::pow(10.0, -5.5), 0.0},
          MeterCase{std::pow(10.0, -8.0), 0.0}, MeterCase{std::pow(10.0, -2.75), 0.5}})
        EXPECT_NEAR(RecordingWindows::meterValue(c.peak), c.value, 1e-9) << c.peak;
    EXPECT_EQ(RecordingWindows::elapsedText(0.4), "0:00:00");
    EXPECT_EQ(RecordingWindows::elapsedText(3 * 3600 + 4 * 60 + 5.9), "3:04:05");
    EXPECT_EQ(RecordingWindows::elapsedText(125 * 3600.0), "125:00:00");
}

}  // namespace
}  // namespace prasket::test
