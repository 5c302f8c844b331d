// RecordingWindows: the two windows of a performance recording. The Record window picks the
// audio input device, its two channels and the audio file format, and shows the input level
// before the set starts; its Record button starts the recording and swaps in the Recording
// window, which shows the elapsed time and the recording level and stops the recording.
//
// The device name, format and channels are kept in AudioDevice.Setting and Audio.Setting
// (property lists in the settings folder), so the next recording starts where the last left off;
// the format's Options button chooses the compression of its file extension
// (AudioFileWriterOptions), which the recording's audio file is then written with.
// `updateRecording` is the main-thread poll: time, meters, and the first errors of the running
// recording (the first failed write of its file or its sound is the answer, for the messages
// window; the time then says since when the recording is not saved, until writing resumes). Stop
// returns at once even when the disk does not take the last data: the Recording window then says
// that the files are still being written, and then that they are finished (each said once in the
// messages window).
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/AudioFileRecorder.h"

namespace prasket {

class CustomLabel;
class CustomLevelIndicator;
class NSCustomButton;
class NSCustomPopUpButton;
class RecordingManager;

class RecordingWindows {
public:
    // Shows an alert with one "OK" button: title, text.
    using AlertFunction = std::function<void(const QString&, const QString&)>;

    // `jack` lists and opens the JACK interface's devices rather than the default audio system's.
    RecordingWindows(RecordingManager& manager, std::string settingsFolder, bool jack = false);
    ~RecordingWindows();
    RecordingWindows(const RecordingWindows&) = delete;
    RecordingWindows& operator=(const RecordingWindows&) = delete;

    // "New Recording...": stops a running recording, asks where the new one goes and opens the
    // Record window for it; a cancelled panel opens nothing.
    void newRecording();
    // The Record window for a new recording at `path` (a running recording is stopped first).
    void showRecordWindow(const std::string& path);
    // Closes the open window and stops the idle level capture.
    void closeWindow();
    // "Export a Recording..." up to the export settings: stops a running recording, asks for a
    // recording, reads it on a worker thread under the "Importing…" window, and has the user
    // re-point its missing media (kept in the relocation list beside it). False when the panel
    // or the relocation was cancelled or the file could not be read (after an alert); the
    // recording read is then the manager's reader.
    bool openRecording();
    // The recording the last openRecording chose.
    const std::string& readingPath() const { return _readingPath; }

    // Window actions.
    void onRecord();
    void onStopRecording();
    void onRecordAudioDeviceSelect();
    void onRecordAudioDeviceChannels(NSCustomPopUpButton* sender);
    void onRecordAudioFormat();
    // The audio options dialog for the extension of the selected format.
    void onRecordAudioSettings();

    bool isRecording() const;
    // Asked at quit while a recording runs: whether the user still wants to quit.
    bool confirmQuit();
    // The poll; the first audio write error of the running recording once, else none.
    std::optional<std::string> updateRecording();

    // The meter value of a peak (a squared sample): 0..1 on a 55 dB scale.
    static double meterValue(double peak);
    // "h:mm:ss"; the hours are not padded.
    static std::string elapsedText(double seconds);

    QWidget* recordWindow() const { return _recordWindow.get(); }
    QWidget* recordingWindow() const { return _recordingWindow.get(); }
    NSCustomPopUpButton* devicePopUp() const { return _devicePopUp; }
    NSCustomPopUpButton* leftChannelPopUp() const { return _leftChannelPopUp; }
    NSCustomPopUpButton* rightChannelPopUp() const { return _rightChannelPopUp; }
    NSCustomPopUpButton* formatPopUp() const { return _formatPopUp; }
    NSCustomButton* audioSettingsButton() const { return _audioSettingsButton; }
    const AudioFileWriterOptions& audioFileWriterOptions() const { return _audioFileWriterOptions; }
    CustomLevelIndicator* recordLevel() const { return _recordLevel; }
    CustomLevelIndicator* recordingLevel() const { return _recordingLevel; }
    CustomLabel* recordingTimeString() const { return _recordingTimeString; }
    std::string audioDeviceSettingsPath() const;
    std::string audioChannelSettingsPath() const;
    // Tests put their own in place of the message box and the save panel.
    void setAlertFunction(AlertFunction alert) { _alert = std::move(alert); }
    void setSavePanelFunction(std::function<std::optional<std::string>()> panel) { _savePanel = std::move(panel); }
    void setLoadPanelFunction(std::function<std::optional<std::string>()> panel) { _loadPanel = std::move(panel); }
    // Answers the new paths for the missing ones, none when the user cancels.
    using RelocateFunction = std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>;
    void setRelocateFunction(RelocateFunction relocate) { _relocate = std::move(relocate); }
    // Answers whether the user confirmed the question (title, informative text).
    void setConfirmFunction(std::function<bool(const QString&, const QString&)> confirm)
    {
        _confirm = std::move(confirm);
    }
    // Called with the "Importing…" window on every turn of its loop (tests look at it).
    void setImportObserver(std::function<void(QWidget*)> observer) { _importObserver = std::move(observer); }

private:
    // Reads the recording on a worker thread while the "Importing…" window shows its progress.
    std::optional<std::string> readDataFromFile(const std::string& path);
    void buildRecordWindow();
    void buildRecordingWindow();
    void showRecordingWindow();
    // The Recording window after a Stop whose files are still being written, or written.
    void showWritingState(bool writing);
    // The poll while a stopped recording's files are being written.
    std::optional<std::string> updateWriting();
    void stopLevelDetector();
    // The poll's part for failed writes: sets `message` when the performer is to be told.
    void updateWriteFailure(double elapsed, std::optional<std::string>& message);
    void updateDeviceList();
    void setupAudioDeviceChannelSelect();
    bool isSelectedAudioDeviceValid() const;
    const AudioFileRecorder::InputDevice* selectedDevice() const;
    std::string readAudioDevice() const;
    void writeAudioDevice(const std::string& name) const;
    // The extension of the selected format: "wav" or "m4a".
    std::string selectedAudioExtension() const;
    void readAudioSettings();
    void writeAudioSettings() const;

    RecordingManager& _manager;
    const std::string _settingsFolder;
    const AudioFileWriterOptions _audioFileWriterOptions;
    const bool _jack;
    std::string _recordingPath;
    std::string _readingPath;
    std::vector<AudioFileRecorder::InputDevice> _devices;  // the device pop-up's tags index this
    uint32_t _leftChannel = 0;
    uint32_t _rightChannel = 1;
    double _recordingStartTime = 0.0;
    bool _loggedAudioErrors = false;
    std::string _writingPath;  // a stopped recording whose files are still being written
    bool _toldStillWriting = false;
    std::optional<double> _writeFailedAt;        // seconds into the recording since when writes fail
    std::optional<std::string> _toldWriteError;  // the recorders' first write error last told
    std::optional<double> _silentSince;          // seconds into the recording when the input fell silent
    std::unique_ptr<AudioFileRecorder> _audioInputLevelDetector;
    AlertFunction _alert;
    std::function<std::optional<std::string>()> _savePanel;
    std::function<std::optional<std::string>()> _loadPanel;
    RelocateFunction _relocate;
    std::function<bool(const QString&, const QString&)> _confirm;
    std::function<void(QWidget*)> _importObserver;

    std::unique_ptr<QWidget> _recordWindow;
    NSCustomPopUpButton* _devicePopUp = nullptr;
    NSCustomPopUpButton* _leftChannelPopUp = nullptr;
    NSCustomPopUpButton* _rightChannelPopUp = nullptr;
    NSCustomPopUpButton* _formatPopUp = nullptr;
    NSCustomButton* _audioSettingsButton = nullptr;
    CustomLevelIndicator* _recordLevel = nullptr;
    NSCustomButton* _recordButton = nullptr;

    std::unique_ptr<QWidget> _recordingWindow;
    CustomLabel* _recordingTimeString = nullptr;
    CustomLevelIndicator* _recordingLevel = nullptr;
    NSCustomButton* _stopButton = nullptr;
};

}  // namespace prasket
