// The Export window, where the performer chooses what a recording is exported as (range, picture
// size, scaling, arrangement, frame blending, a preset or a movie format), and the Exporting
// window, which shows the elapsed time, frames per second, pass, progress and a preview of the
// picture while the movie is written and has the cancel button. runMovieExport asks for the file
// and runs the export between the two.
//
// The window's choices are kept in the user defaults exportDimensionsSelect, exportPresetSelect,
// exportComponentSubType and exportComponentManufacturer; each movie format's own encoding
// settings (its Options dialog, open for Custom) in its settings file (MovieExportOptions). Only
// the arrangements whose whole picture reaches the movie (the mix, deck A, deck B) are offered.
//
// Threads: main thread; the export runs inside runMovieExport, which keeps both windows
// responsive through the exporter's pump.
#pragma once

#include <QWidget>

#include <functional>

#include <memory>
#include <string>

#include "app/RecordingExport.h"
#include "recording/ExportProgress.h"
#include "recording/MovieExportOptions.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QOpenGLContext;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace prasket {

class ExportingWindow;
class PreviewView;
class RoundedDoubleSlider;

namespace platform {
class UserDefaults;
}

class ExportWindow : public QWidget {
public:
    // The recording's length and the size and scaling it was recorded at; the formats' settings
    // files are in `settingsFolder` (empty: the program's settings folder).
    ExportWindow(platform::UserDefaults& defaults, double duration, int width, int height, int32_t scalingMethod,
                 QWidget* parent = nullptr, const std::string& settingsFolder = {});

    // The choices as an export request (without the two paths).
    RecordingExportRequest request() const;
    // The movie file's extension for the chosen format.
    std::string fileExtension() const;
    void setExportAction(std::function<void()> action) { _exportAction = std::move(action); }
    // The program's Quit command, for Ctrl+Q in this window and in the Exporting window (both
    // modal, so the menus' shortcut does not reach them).
    void setQuitAction(std::function<void()> action) { _quitAction = std::move(action); }
    const std::function<void()>& quitAction() const { return _quitAction; }
    // Whether a movie is being written, and stopping it as the Exporting window's Cancel does.
    bool isExporting() const { return _exporting != nullptr; }
    void stopExport();
    void setRunningExport(ExportingWindow* exporting) { _exporting = exporting; }
    // With Custom: keeps the chosen format in exportComponentSubType and exportComponentManufacturer
    // for the next export.
    void rememberComponent();

    // Control handlers, public for the tests.
    void onExportTimeSelectionSlider();
    void onExportDimensionsSelect();
    void onExportPresetSelect();
    void onExporterSelect();
    // The selected format's Options dialog; the settings are saved when it is confirmed.
    void onExportOptions();
    const MovieExportOptions& exportOptions() const { return _exportOptions; }
    QLabel* startTimeDisplay() const { return _startTime; }
    QComboBox* dimensionsPopUp() const { return _dimensions; }
    QComboBox* presetPopUp() const { return _preset; }
    QComboBox* componentPopUp() const { return _component; }
    QPushButton* optionsButton() const { return _componentOptions; }
    QSpinBox* widthField() const { return _width; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const ExportComponent* selectedComponent() const;

    platform::UserDefaults& _defaults;
    const MovieExportOptions _exportOptions;
    RoundedDoubleSlider* _range;
    QLabel* _startTime;
    QLabel* _endTime;
    QLabel* _duration;
    QComboBox* _dimensions;
    QSpinBox* _width;
    QSpinBox* _height;
    QComboBox* _scaling;
    QComboBox* _arrangement;
    QCheckBox* _frameBlending;
    QComboBox* _preset;
    QLabel* _presetDescription;
    QComboBox* _component;
    QPushButton* _componentOptions;
    QPushButton* _export;
    std::function<void()> _exportAction;
    std::function<void()> _quitAction;
    ExportingWindow* _exporting = nullptr;  // while runMovieExport writes the movie
};

class ExportingWindow : public QWidget {
public:
    explicit ExportingWindow(QWidget* parent = nullptr);

    // Shapes the preview like the movie's picture.
    void setPictureSize(int width, int height);
    // Once per written frame: the frame rate ring, and at most every 2 s the shown texts.
    void frameDone(int pass, double progress);
    // Handles the windows' events; false once the cancel button was pressed.
    bool pump();
    bool cancelled() const { return _cancelled; }
    // Stops the export at its next pump, as the Cancel button does.
    void cancel() { _cancelled = true; }
    void setQuitAction(std::function<void()> action) { _quitAction = std::move(action); }

    QLabel* passView() const { return _pass; }
    // Where the picture being exported is shown.
    PreviewView* preview() const { return _preview; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    double _startTime;
    double _lastTimeUpdate = -1.0;
    double _lastFPSUpdate = -1.0;
    int _shownPass = 0;
    ExportFrameRate _frameRate;
    bool _cancelled = false;
    std::function<void()> _quitAction;
    PreviewView* _preview;
    QLabel* _elapsed;
    QLabel* _fps;
    QLabel* _pass;
    QProgressBar* _progress;
};

// Asks where to write the movie, then exports with the Exporting window shown; failures show an
// alert, a cancel only goes to the log. The Exporting window's preview shows the picture with a
// context sharing `previewShareContext` (the export's context; none: no preview). Answers the
// exporter's result (Cancelled when no file was chosen).
MovieExporter::Result runMovieExport(ExportWindow& window, const RecordingExportParts& parts,
                                     const std::string& recordingPath, QOpenGLContext* previewShareContext = nullptr);

}  // namespace prasket
