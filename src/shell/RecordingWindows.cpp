/*
 * Drives the windows in which a performance recording is set up, watched and stopped, and reads
 * saved recordings back in. The set-up window runs an idle AudioFileRecorder for its meter, and
 * onRecord hands that capture to the RecordingManager. updateRecording is meant to be polled: it
 * refreshes meter and time and returns a message when there is news. openRecording reads on a
 * second thread behind a progress window, then settles missing media files. Device, channels and
 * format persist in two property lists. The widget pointers belong to their windows and are null
 * while these are closed.
 */
#include "shell/RecordingWindows.h"

#include <plist/plist.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "media/RelocationList.h"
#include "panels/recording/AudioCompressionDialog.h"
#include "platform/FileWriting.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "ui/CustomLabel.h"
#include "ui/CustomLevelIndicator.h"
#include "ui/FileDialogFolder.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/NSCustomSlider.h"
#include "ui/RelocateLostFilesDialog.h"

namespace prasket {

namespace {

// Tag of the "None" item. The device items carry their index in _devices as tag, so a negative
// value cannot collide with one.
constexpr int32_t kNoDevice = -1;
constexpr const char* kNoDeviceTitle = "None";
// The titles are also what writeAudioSettings stores under "AudioFormat" and readAudioSettings
// compares with, so a changed title no longer matches settings saved before. The order must follow
// RecordingAudioFormat, since the tag is cast to it.
constexpr const char* kFormatTitles[] = {"Apple Lossless", "Wave"};  // by format tag
// The text button type of the theme.
constexpr uint32_t kTextButtonType = 35;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(plist_t(node)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// A property-list dictionary from a file; none for a missing or unreadable one.
Plist readDictionary(const std::string& path)
{
    // A file that cannot be opened yields no bytes, so missing and empty files both end as a null
    // Plist. The size check is there because plist_from_memory takes a 32-bit length.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    plist_t root = nullptr;
    if (!bytes.empty() && bytes.size() < UINT32_MAX) plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    // Callers look keys up at once, so another kind of root node is freed here and reported as no
    // dictionary.
    if (root && plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        root = nullptr;
    }
    return Plist(root);
}

std::optional<std::string> stringValue(plist_t dictionary, const char* key)
{
    // The item is borrowed from the dictionary and must not be freed. The text that
    // plist_get_string_val hands out is a separate allocation, which is copied and then released
    // with free.
    plist_t item = plist_dict_get_item(dictionary, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(item, &value);
    if (!value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

std::optional<uint32_t> numberValue(plist_t dictionary, const char* key)
{
    plist_t item = plist_dict_get_item(dictionary, key);
    if (!item || plist_get_node_type(item) != PLIST_UINT) return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(item, &value);
    // A number beyond 32 bits counts as absent instead of being cut down: 4294967296 would
    // otherwise turn into 0, a valid channel.
    return value <= UINT32_MAX ? std::optional(uint32_t(value)) : std::nullopt;
}

// A failure is logged and not returned, so callers go on as if the settings were saved. The caller
// keeps ownership of the dictionary.
void writeDictionary(const std::string& path, plist_t dictionary)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dictionary, &xml, &length);
    const bool written = xml && platform::writeFileAtomically(path, std::string(xml, length));
    plist_to_xml_free(xml);
    if (!written) DebugLogger::logMessage("Error: unable to write " + path);
}

NSCustomPopUpButton* popUp(QWidget* parent, const QRect& frame)
{
    return new NSCustomPopUpButton(frame, parent);
}

// Captions stand right-aligned before their controls; values read from the left.
CustomLabel* label(QWidget* parent, const QRect& frame, const QString& text, uint32_t alignment = 1)
{
    auto* item = new CustomLabel(frame, parent);
    item->setString(text);
    item->setTextAlignment(alignment);
    return item;
}

NSCustomButton* textButton(QWidget* parent, const QRect& frame, const QString& title, std::function<void()> action)
{
    auto* button = new NSCustomButton(frame, parent);
    button->setCBType(kTextButtonType);
    button->setTitle(title);
    button->setInstantaneous(true);
    button->setAction(ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    return button;
}

// The window has no parent, so the returned pointer is its owner; widgets created with it as
// parent are deleted along with it.
std::unique_ptr<QWidget> makeWindow(const QString& title, QSize size)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setWindowTitle(title);
    window->setFixedSize(size);
    // The theme's window colour, from the application's palette.
    window->setAutoFillBackground(true);
    return window;
}

}  // namespace

// The options are built from the member because the parameter has already been moved from, which
// requires _settingsFolder to be declared before _audioFileWriterOptions. The dialogs are kept as
// replaceable functions, and each caller checks that one is set before calling it.
RecordingWindows::RecordingWindows(RecordingManager& manager, std::string settingsFolder, bool jack)
    : _manager(manager),
      _settingsFolder(std::move(settingsFolder)),
      _audioFileWriterOptions(_settingsFolder),
      _jack(jack)
{
    _alert = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        box.exec();
    };
    _savePanel = []() -> std::optional<std::string> {
        QFileDialog panel(nullptr, "New Recording", fileDialogFolder(),
                          "Performance recordings (*.PrasketPerformance)");
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setDefaultSuffix("PrasketPerformance");
        panel.selectFile("Recording.PrasketPerformance");
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
        rememberFileDialogChoice(panel.selectedFiles().first());
        return panel.selectedFiles().first().toStdString();
    };
    _loadPanel = []() -> std::optional<std::string> {
        const QString path = QFileDialog::getOpenFileName(nullptr, "Export a Recording", fileDialogFolder(),
                                                          "Performance recordings (*.PrasketPerformance)");
        if (path.isEmpty()) return std::nullopt;
        rememberFileDialogChoice(path);
        return path.toStdString();
    };
    // "No" is the default button, and as the one button with the reject role it also stands for
    // Escape and for closing the box. Just a click on "Yes" or its shortcut therefore returns
    // true.
    _confirm = [](const QString& message, const QString& question) {
        QMessageBox box(QMessageBox::Warning, "Prasket", message, QMessageBox::NoButton);
        box.setInformativeText(question);
        QAbstractButton* no = box.addButton("No", QMessageBox::RejectRole);
        box.addButton("Yes", QMessageBox::AcceptRole)->setShortcut(QKeySequence("y"));
        box.setDefaultButton(static_cast<QPushButton*>(no));
        box.exec();
        return box.clickedButton() != no;
    };
    _relocate = [](const std::vector<std::string>& missing) {
        RelocateLostFilesDialog dialog;
        return dialog.relocateLostFiles(missing);
    };
}

RecordingWindows::~RecordingWindows()
{
    stopLevelDetector();
}

std::string RecordingWindows::audioDeviceSettingsPath() const
{
    return _settingsFolder + "/AudioDevice.Setting";
}

std::string RecordingWindows::audioChannelSettingsPath() const
{
    return _settingsFolder + "/Audio.Setting";
}

// Maps a peak to the meter's 0 to 1 on a logarithmic scale: 1.0 gives 55/55 = 1, 0.1 gives (-10 +
// 55) / 55 = 0.82, and 0.01 gives 35/55 = 0.64. Louder peaks are held at 1 and very faint ones at
// 0.
double RecordingWindows::meterValue(double peak)
{
    // Written as a negated comparison so that NaN also ends here; zero must not reach the
    // logarithm.
    if (!(peak > 0.0)) return 0.0;
    const double value = (10.0 * std::log10(peak) + 55.0) / 55.0;
    return std::clamp(value, 0.0, 1.0);
}

// Fractions of a second are dropped and negative times read as zero: 3725.9 becomes 3725 whole
// seconds, 62 minutes and 5 seconds, shown as "1:02:05". The hours are not padded and may grow
// beyond two digits.
std::string RecordingWindows::elapsedText(double seconds)
{
    const auto whole = int64_t(std::max(0.0, seconds));
    const int64_t minutes = whole / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60), static_cast<long long>(whole % 60));
    return text;
}

// Creates the controls without items; showRecordWindow fills the lists afterwards. Both channel
// pop-ups share one handler, which tells them apart by the sender. The actions capture this, so
// the window must not outlive the object.
void RecordingWindows::buildRecordWindow()
{
    _recordWindow = makeWindow("Record", QSize(300, 178));
    QWidget* view = _recordWindow.get();
    label(view, QRect(16, 16, 80, 16), "Audio Input:");
    _devicePopUp = popUp(view, QRect(100, 14, 184, 20));
    _devicePopUp->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([this](NSCustomPopUpButton*) { onRecordAudioDeviceSelect(); }));
    label(view, QRect(16, 46, 80, 16), "Channels:");
    _leftChannelPopUp = popUp(view, QRect(100, 44, 88, 20));
    _rightChannelPopUp = popUp(view, QRect(196, 44, 88, 20));
    for (NSCustomPopUpButton* channels : {_leftChannelPopUp, _rightChannelPopUp})
        channels->setAction(ActionObject<NSCustomPopUpButton>::actionObject(
            [this](NSCustomPopUpButton* sender) { onRecordAudioDeviceChannels(sender); }));
    label(view, QRect(16, 76, 80, 16), "Format:");
    _formatPopUp = popUp(view, QRect(100, 74, 112, 20));
    _formatPopUp->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([this](NSCustomPopUpButton*) { onRecordAudioFormat(); }));
    _audioSettingsButton = textButton(view, QRect(220, 74, 64, 20), "Options", [this] { onRecordAudioSettings(); });
    label(view, QRect(16, 108, 80, 16), "Level:");
    _recordLevel = new CustomLevelIndicator(QRect(100, 110, 184, 12), view);
    _recordButton = textButton(view, QRect(224, 142, 60, 20), "Record", [this] { onRecord(); });
}

void RecordingWindows::buildRecordingWindow()
{
    _recordingWindow = makeWindow("Recording", QSize(300, 108));
    QWidget* view = _recordingWindow.get();
    label(view, QRect(16, 16, 80, 16), "Time:");
    _recordingTimeString = label(view, QRect(100, 16, 184, 16), QString::fromStdString(elapsedText(0.0)), 0);
    label(view, QRect(16, 44, 80, 16), "Level:");
    _recordingLevel = new CustomLevelIndicator(QRect(100, 46, 184, 12), view);
    _stopButton = textButton(view, QRect(224, 72, 60, 20), "Stop", [this] { onStopRecording(); });
}

// A running recording is stopped before the panel opens, so cancelling the panel does not bring it
// back.
void RecordingWindows::newRecording()
{
    if (_manager.isRecording()) _manager.stopRecording();
    const std::optional<std::string> path = _savePanel ? _savePanel() : std::nullopt;
    if (!path) return;
    showRecordWindow(*path);
}

// The order matters. The format items must exist before onRecordAudioDeviceSelect, which restores
// the saved format by selecting one of them, and the device list must be filled first because the
// same call opens the selected device for the level meter.
void RecordingWindows::showRecordWindow(const std::string& path)
{
    if (_manager.isRecording()) _manager.stopRecording();
    closeWindow();
    _recordingPath = path;
    buildRecordWindow();
    for (int32_t tag = 0; tag < 2; ++tag)
        _formatPopUp->addItem(kFormatTitles[tag], tag);
    updateDeviceList();
    onRecordAudioDeviceSelect();
    _recordWindow->show();
    _recordWindow->raise();
}

void RecordingWindows::showRecordingWindow()
{
    closeWindow();
    buildRecordingWindow();
    _recordingWindow->show();
    _recordingWindow->raise();
}

// Deleting a window deletes its controls, so every pointer to them is cleared with it; the polling
// methods rely on null to skip a closed window. _writingPath is left alone, so updateRecording
// still reports when a stopped recording has been written, even after its window is gone.
void RecordingWindows::closeWindow()
{
    stopLevelDetector();
    _recordWindow.reset();
    _devicePopUp = _leftChannelPopUp = _rightChannelPopUp = _formatPopUp = nullptr;
    _audioSettingsButton = nullptr;
    _recordLevel = nullptr;
    _recordButton = nullptr;
    _recordingWindow.reset();
    _recordingTimeString = nullptr;
    _recordingLevel = nullptr;
    _stopButton = nullptr;
}

// Returns true when the recording was read and has no missing media, or when all of it was
// relocated. A cancelled panel, a read error or a cancelled relocation returns false; in the last
// case the manager has already read the file.
bool RecordingWindows::openRecording()
{
    if (_manager.isRecording()) _manager.stopRecording();
    closeWindow();
    const std::optional<std::string> path = _loadPanel ? _loadPanel() : std::nullopt;
    if (!path) return false;
    _readingPath = *path;
    if (const std::optional<std::string> error = readDataFromFile(*path)) {
        if (_alert) _alert("Error", QString::fromStdString(*error));
        return false;
    }
    OutputDataReader* reader = _manager.reader();
    const std::vector<std::string> missing = reader->missingFilesArray();
    if (missing.empty()) return true;
    const std::optional<std::vector<std::string>> relocated = _relocate ? _relocate(missing) : std::nullopt;
    DebugLogger::logMessage(relocated ? "Relocated " + std::to_string(relocated->size()) + " missing media files"
                                      : std::string("Relocation of missing media files cancelled"));
    // Old and new paths are paired by index, so a list of another length cannot be matched up and
    // is treated like a cancelled dialog.
    if (!relocated || relocated->size() != missing.size()) return false;
    reader->relocateMissingFiles(missing, *relocated);
    // Pairs already in the list stay: a file relocated once is not asked for again.
    RelocatedFiles list = readRelocatedFiles(relocationListPathForRecording(*path)).value_or(RelocatedFiles{});
    // Both lists grow by the same number of entries in the same order, which keeps the pairs
    // aligned: two stored pairs and one newly found file give three entries in each.
    list.original.insert(list.original.end(), missing.begin(), missing.end());
    list.relocated.insert(list.relocated.end(), relocated->begin(), relocated->end());
    writeRelocatedFiles(relocationListPathForRecording(*path), list.original, list.relocated);
    return true;
}

// Blocks its caller until the file is read, but keeps processing events so that the progress
// window repaints. That window is application-modal, which keeps the user out of the other windows
// meanwhile. Returns the reader's error, or nothing on success.
std::optional<std::string> RecordingWindows::readDataFromFile(const std::string& path)
{
    // A determinate bar inside a 152 x 49 window, 12 points from every edge.
    auto window = makeWindow(QString::fromUtf8("Importing\u2026"), QSize(152, 49));
    window->setWindowModality(Qt::ApplicationModal);
    // The panels' progress bar, shown only: it does not seek here. It stays enabled, since a
    // disabled bar draws only its frame; the mouse passes through it instead.
    auto* bar = new NSCustomProgressSlider(QRect(12, 12, 128, 25), window.get());
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->show();
    std::atomic<float> progress{0.0f};
    std::atomic<bool> finished{false};
    std::optional<std::string> error;
    // The thread works on this function's locals by reference, so it has to be joined before they
    // go. It stores the error before it sets finished, and the error is read here after the join,
    // so the plain optional needs no lock.
    std::thread reader([&] {
        error = _manager.readDataFromFile(path, &progress);
        finished = true;
    });
    while (!finished) {
        // Zero means that the reader has not reported progress yet, and the bar is left as it is
        // until then.
        if (const float done = progress.load(); done != 0.0f) bar->setDoubleValue(done);
        QApplication::processEvents();
        if (_importObserver) _importObserver(window.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reader.join();
    return error;
}

void RecordingWindows::stopLevelDetector()
{
    if (!_audioInputLevelDetector) return;
    _audioInputLevelDetector->stop();
    _audioInputLevelDetector.reset();
}

// Everything taken from the set-up window, that is device, channels and format, is read before
// showRecordingWindow, which closes that window and clears its pointers. Without a selected device
// the audio stays empty and the performance is recorded without sound.
void RecordingWindows::onRecord()
{
    if (_manager.isRecording()) _manager.stopRecording();
    // Its name is still being written by a stopped recording: starting would wait for that disk.
    if (_manager.isBeingWritten(_recordingPath)) {
        if (_alert)
            _alert("Error",
                   QString::fromStdString(_recordingPath + " is still being written by the recording stopped before: "
                                                           "choose another name, or record once it is finished."));
        return;
    }
    // These belong to the previous recording. Left set, they would hide the first error of the new
    // one or show a "not saved since" time taken from the old one.
    _loggedAudioErrors = false;
    _writeFailedAt.reset();
    _toldWriteError.reset();
    _silentSince.reset();
    std::optional<RecordingAudioInput> audio;
    if (const AudioFileRecorder::InputDevice* device = selectedDevice()) {
        audio = RecordingAudioInput{device->name, _leftChannel, _rightChannel, _jack};
        const std::optional<int32_t> format = _formatPopUp ? _formatPopUp->selectedTag() : std::nullopt;
        audio->format = RecordingAudioFormat(format.value_or(int32_t(RecordingAudioFormat::AppleLossless)));
        audio->fileSettings = _audioFileWriterOptions.settingsForExtension(selectedAudioExtension());
    }
    // The idle capture goes on as the recording's (it gives the device up first when it captures
    // another input): its JACK ports stay, with what the performer connected to them while the
    // meter showed the level.
    const std::optional<std::string> audioProblem =
        _manager.startRecording(_recordingPath, audio, std::move(_audioInputLevelDetector));
    // A problem with the audio is shown but does not end the method: the recording window opens
    // all the same, and its meter is enabled according to hasAudio.
    if (audioProblem && _alert)
        _alert("Error",
               "An error occurred while configuring audio recording: " + QString::fromStdString(*audioProblem));
    // Must follow startRecording: closing the set-up window stops any level detector still held
    // here, and by now the capture has been passed on.
    showRecordingWindow();
    _recordingLevel->setEnabled(_manager.hasAudio());
    _recordingStartTime = secondsNow();
}

void RecordingWindows::onStopRecording()
{
    // After a Stop whose files were still being written the button reads "Close".
    if (!_manager.isRecording()) {
        closeWindow();
        return;
    }
    _manager.stopRecording();
    // The writing state needs a window to show it and a file still in progress; without either
    // there is nothing to wait for and the window closes.
    if (!_recordingWindow || !_manager.isBeingWritten(_recordingPath)) {
        closeWindow();
        return;
    }
    // The disk does not take the last data (frozen, or a network or USB disk that hangs): the
    // window stays and says so until the files are written; everything else goes on meanwhile.
    _writingPath = _recordingPath;
    _toldStillWriting = false;
    showWritingState(true);
}

// The path is shown as the tooltip, so _writingPath must still be set when this is called. Each
// control is tested because the user may have closed the window while the files were being
// written.
void RecordingWindows::showWritingState(bool writing)
{
    if (_recordingTimeString) {
        _recordingTimeString->setString(writing ? "Still being written..." : "Written");
        _recordingTimeString->setTextColor(writing ? std::optional<QColor>(QColor(Qt::red)) : std::nullopt);
        _recordingTimeString->setToolTip(QString::fromStdString(_writingPath));
    }
    if (_recordingLevel) _recordingLevel->setAudioLevel(0.0);
    if (_stopButton) _stopButton->setTitle("Close");
}

// Called on each poll while _writingPath is set. The warning is returned on the first poll that
// finds the files unfinished, later polls return nothing, and the closing message comes once they
// are written. If they are done before the first poll, just the closing message appears.
std::optional<std::string> RecordingWindows::updateWriting()
{
    if (_manager.isBeingWritten(_writingPath)) {
        if (_toldStillWriting) return std::nullopt;
        _toldStillWriting = true;
        const std::string warning = "Recording stopped, but " + _writingPath +
                                    " is still being written: its disk does not take the data. The recording is "
                                    "finished once it does.";
        DebugLogger::logMessage("Warning: " + warning);
        return "Warning: " + warning;
    }
    const std::string finished = "The recording " + _writingPath + " is finished: its files are written.";
    DebugLogger::logMessage(finished);
    showWritingState(false);
    // Cleared last, after showWritingState has used it; an empty path ends the polling and sends
    // updateRecording back to the idle meter.
    _writingPath.clear();
    return finished;
}

// Restarts the idle capture for the current selection and remembers the device name. The old
// detector is stopped first so that two captures do not run side by side. A device that cannot be
// opened is logged and leaves the meter at zero, while the window stays usable.
void RecordingWindows::onRecordAudioDeviceSelect()
{
    stopLevelDetector();
    if (const AudioFileRecorder::InputDevice* device = selectedDevice()) {
        // Comes before configureInput because it loads the saved channels and brings them into the
        // range of this device.
        setupAudioDeviceChannelSelect();
        auto detector = std::make_unique<AudioFileRecorder>();
        std::optional<std::string> problem = detector->configureInput(device->name, _leftChannel, _rightChannel, _jack);
        if (!problem) problem = detector->start();
        if (problem)
            DebugLogger::logMessage("Error: input level of " + device->name + ": " + *problem);
        else
            _audioInputLevelDetector = std::move(detector);
    } else {
        setupAudioDeviceChannelSelect();
    }
    if (_recordLevel) _recordLevel->setAudioLevel(0.0);
    if (_devicePopUp && _devicePopUp->indexOfSelectedItem() >= 0)
        writeAudioDevice(_devicePopUp->titleOfSelectedItem().toStdString());
}

void RecordingWindows::onRecordAudioDeviceChannels(NSCustomPopUpButton* sender)
{
    const std::optional<int32_t> tag = sender ? sender->selectedTag() : std::nullopt;
    if (tag && *tag >= 0) (sender == _leftChannelPopUp ? _leftChannel : _rightChannel) = uint32_t(*tag);
    // Saved before the device is selected again, since that reads the channels back from the file
    // and would otherwise undo the choice just made.
    writeAudioSettings();
    onRecordAudioDeviceSelect();
}

void RecordingWindows::onRecordAudioFormat()
{
    writeAudioSettings();
}

// The options belong to the file extension of the selected format, and onRecord fetches them by
// the same extension.
void RecordingWindows::onRecordAudioSettings()
{
    if (const std::optional<std::string> problem =
            showAudioOptionsDialog(_audioFileWriterOptions, selectedAudioExtension(), _recordWindow.get()))
        DebugLogger::logMessage("Error: showOptionsDialog error: " + *problem + ".");
}

std::string RecordingWindows::selectedAudioExtension() const
{
    const std::optional<int32_t> format = _formatPopUp ? _formatPopUp->selectedTag() : std::nullopt;
    return RecordingManager::audioExtensionForFormat(
        RecordingAudioFormat(format.value_or(int32_t(RecordingAudioFormat::AppleLossless))));
}

bool RecordingWindows::isRecording() const
{
    return _manager.isRecording();
}

// True means that the program may quit: when nothing is being recorded, when no question can be
// asked, or when the user agrees.
bool RecordingWindows::confirmQuit()
{
    if (!_manager.isRecording() || !_confirm) return true;
    return _confirm("You are currently recording", "Are you sure you want to Quit?");
}

// Returns at most one message per poll. A write failure is looked at before a silent input and so
// wins; the silence is not marked as told in that case and gets its turn on a later poll.
std::optional<std::string> RecordingWindows::updateRecording()
{
    if (!_manager.isRecording()) {
        if (!_writingPath.empty()) return updateWriting();
        if (_recordLevel && _audioInputLevelDetector)
            _recordLevel->setAudioLevel(meterValue(_audioInputLevelDetector->peakLevel()));
        return std::nullopt;
    }
    const double elapsed = secondsNow() - _recordingStartTime;
    const bool hasAudio = _manager.hasAudio();
    if (_recordingLevel && hasAudio) _recordingLevel->setAudioLevel(meterValue(_manager.audioPeakLevel()));
    std::optional<std::string> message;
    // Logged once per recording: the flag is set here and cleared in onRecord, so an error that
    // persists does not fill the log at every poll.
    if (std::optional<std::string> error =
            hasAudio && !_loggedAudioErrors ? _manager.audioRenderError() : std::nullopt) {
        DebugLogger::logMessage("Error: " + *error);
        _loggedAudioErrors = true;
    }
    updateWriteFailure(elapsed, message);
    // An input that fell silent (a JACK input that lost its connections reads as silence, and so
    // does one whose audio system stopped) is told the same way, once each time it falls silent;
    // the window shows it while it lasts.
    const double silent = hasAudio ? _manager.audioSecondsWithoutSound() : 0.0;
    if (silent < AudioFileRecorder::kSilentInputSeconds) {
        _silentSince.reset();
    } else if (!_silentSince && !message) {
        // Dates the silence back to its beginning, not to the moment it was noticed: at 100
        // seconds elapsed with 12 of them silent, and 12 being enough to count, it reads
        // "0:01:28". The lower bound covers a silence measured as longer than the recording.
        _silentSince = std::max(0.0, elapsed - silent);
        const std::string warning = "The audio input of " + _recordingPath + " has had no sound since " +
                                    elapsedText(*_silentSince) + ": it is silent or no longer connected";
        DebugLogger::logMessage("Warning: " + warning);
        message = "Warning: " + warning;
        // The tooltip of a write failure is not overwritten, as lost data matters more than a
        // silent input.
        if (_recordingTimeString && !_writeFailedAt) _recordingTimeString->setToolTip(QString::fromStdString(warning));
    }
    if (_recordingTimeString) {
        std::string text = elapsedText(elapsed);
        // Both notes can stand together, as in "0:02:10  not saved since 0:01:05  no sound since
        // 0:01:28".
        if (_writeFailedAt) text += "  not saved since " + elapsedText(*_writeFailedAt);
        if (_silentSince) text += "  no sound since " + elapsedText(*_silentSince);
        _recordingTimeString->setString(QString::fromStdString(text));
        _recordingTimeString->setTextColor(_writeFailedAt || _silentSince ? std::optional<QColor>(QColor(Qt::red))
                                                                          : std::nullopt);
        if (!_writeFailedAt && !_silentSince && !_recordingTimeString->toolTip().isEmpty())
            _recordingTimeString->setToolTip(QString());
    }
    return message;
}

// Follows the failure through three changes: a new error text, writing that resumes, and the same
// error coming back. _writeFailedAt is set while the failure is shown, and _toldWriteError keeps
// the last text told, so an unchanged state produces no further message.
void RecordingWindows::updateWriteFailure(double elapsed, std::optional<std::string>& message)
{
    // Asked before the first error: a failure that has already passed still shows until the next
    // poll rather than not at all.
    const bool failing = _manager.isFailingToSave();
    const std::optional<std::string> error = _manager.status();
    // The recording file's or its sound's first failed write (a full disk, a sound writer that
    // fell behind), which the recorders have logged: the performer is told at once, whatever the
    // input did before, and the window shows since when the set is not saved.
    if (error && error != _toldWriteError) {
        message = "Error: " + *error;
        _toldWriteError = error;
        // A second, different error during the same failure is told too, but the time stays that
        // of the first, since nothing has been reported as saved in between.
        if (!_writeFailedAt) _writeFailedAt = elapsed;
        if (_recordingTimeString) _recordingTimeString->setToolTip(QString::fromStdString(*error));
        return;
    }
    if (_writeFailedAt && !failing) {
        // Writing resumed (room made on the disk, the writer caught up): the set is saved again,
        // and the Messages window keeps what was lost.
        DebugLogger::logMessage("The recording " + _recordingPath + " is saved again since " + elapsedText(elapsed) +
                                "; it was not saved from " + elapsedText(*_writeFailedAt));
        _writeFailedAt.reset();
    } else if (!_writeFailedAt && failing && _toldWriteError) {
        // It fails again after it had resumed: told again, as the first time.
        _writeFailedAt = elapsed;
        message = "Error: " + *_toldWriteError + " (again at " + elapsedText(elapsed) + ")";
        DebugLogger::logMessage(*message);
        if (_recordingTimeString) _recordingTimeString->setToolTip(QString::fromStdString(*_toldWriteError));
    }
}

void RecordingWindows::updateDeviceList()
{
    if (!_devicePopUp) return;
    _devicePopUp->removeAllItems();
    _devicePopUp->addItem(kNoDeviceTitle, kNoDevice);
    // One item per name, the later device of a name winning; sorted without regard to case.
    std::map<std::string, AudioFileRecorder::InputDevice> byName;
    for (const AudioFileRecorder::InputDevice& device : AudioFileRecorder::inputDevices(_jack))
        byName[device.name] = device;
    _devices.clear();
    for (auto& [name, device] : byName)
        _devices.push_back(device);
    // The map has already ordered the names, but by bytes, which puts "Zoom" before "aux". Sorting
    // has to be finished before the items are added, because their tags are indexes into _devices.
    std::sort(_devices.begin(), _devices.end(), [](const auto& a, const auto& b) {
        return QString::fromStdString(a.name).compare(QString::fromStdString(b.name), Qt::CaseInsensitive) < 0;
    });
    if (!_devices.empty()) _devicePopUp->addSeparator();
    for (size_t index = 0; index < _devices.size(); ++index)
        _devicePopUp->addItem(QString::fromStdString(_devices[index].name), int32_t(index));
    const QString saved = QString::fromStdString(readAudioDevice());
    // "None" is selected first and stays selected when the saved device is not present. The search
    // goes by item position and not by tag: with "None" at 0 and the separator at 1, the first
    // device sits at position 2 but has tag 0.
    _devicePopUp->selectItemWithTag(kNoDevice);
    for (int index = 0; index < _devicePopUp->numberOfItems(); ++index) {
        const PopUpItem& item = _devicePopUp->items()[size_t(index)];
        if (!item.isSeparator && item.title == saved) _devicePopUp->selectItemAtIndex(index);
    }
}

bool RecordingWindows::isSelectedAudioDeviceValid() const
{
    return selectedDevice() != nullptr;
}

// Null when the window is closed, "None" is selected or the tag lies outside the list. The pointer
// leads into _devices and is valid until updateDeviceList rebuilds that list.
const AudioFileRecorder::InputDevice* RecordingWindows::selectedDevice() const
{
    const std::optional<int32_t> tag = _devicePopUp ? _devicePopUp->selectedTag() : std::nullopt;
    if (!tag || *tag == kNoDevice || *tag < 0 || size_t(*tag) >= _devices.size()) return nullptr;
    return &_devices[size_t(*tag)];
}

// Reloads the saved settings, the format included, then fills both channel lists for the selected
// device. Without a device the lists stay empty and the channel numbers remain as loaded.
void RecordingWindows::setupAudioDeviceChannelSelect()
{
    readAudioSettings();
    if (!_leftChannelPopUp || !_rightChannelPopUp) return;
    _leftChannelPopUp->removeAllItems();
    _rightChannelPopUp->removeAllItems();
    const AudioFileRecorder::InputDevice* device = selectedDevice();
    if (!device) return;
    const uint32_t channels = device->channels;
    for (NSCustomPopUpButton* list : {_leftChannelPopUp, _rightChannelPopUp})
        for (uint32_t channel = 0; channel < channels; ++channel)
            list->addItem(QString::number(channel + 1), int32_t(channel));
    // Saved channels may come from a larger device. With left 6 and right 7 saved, a stereo input
    // gets 0 and 1, and a mono input gets 0 for both. The file is not changed here, so the saved
    // pair applies again when the larger device is selected, unless settings were written in
    // between.
    if (_leftChannel >= channels) _leftChannel = 0;
    if (_rightChannel >= channels) _rightChannel = channels > 1 ? 1 : 0;
    _leftChannelPopUp->selectItemWithTag(int32_t(_leftChannel));
    _rightChannelPopUp->selectItemWithTag(int32_t(_rightChannel));
}

// A missing file, a missing key and an empty name all give "None", which is also the title of the
// first item, so updateDeviceList can look it up like any other.
std::string RecordingWindows::readAudioDevice() const
{
    const Plist settings = readDictionary(audioDeviceSettingsPath());
    std::optional<std::string> name = settings ? stringValue(settings.get(), "AudioDeviceTitle") : std::nullopt;
    return name && !name->empty() ? *name : kNoDeviceTitle;
}

void RecordingWindows::writeAudioDevice(const std::string& name) const
{
    if (name.empty()) return;
    Plist dictionary(plist_new_dict());
    // The dictionary takes ownership of the new string node, so freeing the dictionary is enough.
    plist_dict_set_item(dictionary.get(), "AudioDeviceTitle", plist_new_string(name.c_str()));
    writeDictionary(audioDeviceSettingsPath(), dictionary.get());
}

// A key that is missing or of the wrong type leaves its field as it was, and an unknown format
// title leaves the selection alone. The channels are taken without a range check, which
// setupAudioDeviceChannelSelect makes up for.
void RecordingWindows::readAudioSettings()
{
    const Plist settings = readDictionary(audioChannelSettingsPath());
    if (!settings) return;
    if (const std::optional<std::string> format = stringValue(settings.get(), "AudioFormat"); format && _formatPopUp)
        for (int32_t tag = 0; tag < 2; ++tag)
            if (*format == kFormatTitles[tag]) _formatPopUp->selectItemWithTag(tag);
    if (const std::optional<uint32_t> left = numberValue(settings.get(), "AudioChannelLeft")) _leftChannel = *left;
    if (const std::optional<uint32_t> right = numberValue(settings.get(), "AudioChannelRight")) _rightChannel = *right;
}

// Replaces the whole file rather than one key, so the current format and both channels go in
// together whichever of them changed.
void RecordingWindows::writeAudioSettings() const
{
    Plist dictionary(plist_new_dict());
    if (_formatPopUp)
        plist_dict_set_item(dictionary.get(), "AudioFormat",
                            plist_new_string(_formatPopUp->titleOfSelectedItem().toStdString().c_str()));
    plist_dict_set_item(dictionary.get(), "AudioChannelLeft", plist_new_uint(_leftChannel));
    plist_dict_set_item(dictionary.get(), "AudioChannelRight", plist_new_uint(_rightChannel));
    writeDictionary(audioChannelSettingsPath(), dictionary.get());
}

}  // namespace prasket
