/*
 * Lets the user set up a movie export, runs it and shows its progress. ExportWindow keeps its
 * choices in widgets and partly in the user defaults, and request() turns them into the export's
 * parameters. runMovieExport() ties the parts together: it asks for the file, swaps the set-up
 * window for an ExportingWindow and calls exportRecording() on the same thread. During that call
 * the progress window's pump() keeps the interface alive and reports a cancel, while frameDone()
 * updates the figures.
 */
#include "app/ExportWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "panels/recording/MovieExportOptionsDialog.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "recording/OfflineRenderManager.h"
#include "render/OpenGLRenderer.h"
#include "render/TextureInfo.h"
#include "ui/FileDialogFolder.h"
#include "ui/PreviewView.h"
#include "ui/RoundedDoubleSlider.h"

namespace prasket {

namespace {

// The preview is this wide, and as high as the movie's shape makes it.
constexpr int kPreviewWidth = 320;

// A fixed movie size. The tag is what the user defaults store, so changing one makes the saved
// choice fall back to Custom; 0 is taken by Custom and must not be used here.
struct Dimension {
    const char* title;
    int tag;
    int width;
    int height;
};
const Dimension kDimensions[] = {
    {"640 x 360 (16:9)", 640360, 640, 360},
    {"640 x 480 (4:3)", 640480, 640, 480},
    {"1280 x 720", 1280720, 1280, 720},
    {"1920 x 1080", 19201080, 1920, 1080},
};

// Fills a box whose items carry a tag as their data. Choices are read by tag and not by row, so
// items may be reordered and separators inserted without changing their meaning.
QComboBox* popUp(QWidget* parent, std::initializer_list<std::pair<const char*, int>> items)
{
    auto* box = new QComboBox(parent);
    for (const auto& [title, tag] : items)
        box->addItem(title, tag);
    return box;
}

void selectTag(QComboBox* box, int tag)
{
    // findData() gives -1 for an unknown tag, such as a stored one no longer on offer; the first
    // row is chosen then.
    const int index = box->findData(tag);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

}  // namespace

// Builds the widgets, restores the saved choices, and connects the boxes' handlers after that, so
// that restoring does not run handlers on a half-restored window. The handlers are then called
// once by hand to bring labels and enabled states into line with the choices.
ExportWindow::ExportWindow(platform::UserDefaults& defaults, double duration, int width, int height,
                           int32_t scalingMethod, QWidget* parent, const std::string& settingsFolder)
    : QWidget(parent),
      _defaults(defaults),
      _exportOptions(settingsFolder.empty() ? platform::settingsFolder() : settingsFolder)
{
    setWindowTitle("Export");
    auto* layout = new QGridLayout(this);
    int row = 0;

    _range = new RoundedDoubleSlider(QRect(0, 0, 360, 22), this);
    _range->setMinimumSize(360, 22);
    _range->setMinValue(0.0);
    _range->setMaxValue(duration);
    // Value 0 is the start of the range and value 1 its end; the whole recording is selected at
    // first.
    _range->setDoubleValue(0.0, 0);
    _range->setDoubleValue(duration, 1);
    // The handler writes to the three labels created just below, so the slider gets its starting
    // values before the action is attached.
    _range->setAction(ActionObject<RoundedDoubleSlider>::actionObject(
        [this](RoundedDoubleSlider*) { onExportTimeSelectionSlider(); }));
    layout->addWidget(_range, row++, 0, 1, 3);
    _startTime = new QLabel(this);
    _endTime = new QLabel(this);
    _duration = new QLabel(this);
    layout->addWidget(_startTime, row, 0);
    layout->addWidget(_endTime, row, 1);
    layout->addWidget(_duration, row++, 2);

    _dimensions = popUp(this, {{"Custom", 0}});
    _dimensions->insertSeparator(1);
    for (const Dimension& dimension : kDimensions)
        _dimensions->addItem(dimension.title, dimension.tag);
    _width = new QSpinBox(this);
    _width->setRange(8, 8192);
    _width->setSingleStep(4);
    // The starting width is rounded down, so 1922 becomes 1920. A typed width is rounded to the
    // nearest multiple instead: 1921 becomes 1920, but 1922 / 4 = 480.5 rounds up to 481 and gives
    // 1924. Both stay at 8 or above.
    _width->setValue(std::max(8, width - width % 4));
    // Widths are whole multiples of 4.
    connect(_width, &QSpinBox::editingFinished, this,
            [this] { _width->setValue(std::max(8, int(std::lround(_width->value() / 4.0)) * 4)); });
    _height = new QSpinBox(this);
    _height->setRange(8, 8192);
    _height->setValue(std::max(8, height));
    layout->addWidget(new QLabel("Size:", this), row, 0);
    layout->addWidget(_dimensions, row++, 1, 1, 2);
    layout->addWidget(_width, row, 1);
    layout->addWidget(_height, row++, 2);

    _scaling = popUp(
        this,
        {{"Fit", kScalingFit}, {"Fit Width", kScalingFitWidth}, {"Fill", kScalingFill}, {"Stretch", kScalingStretch}});
    selectTag(_scaling, scalingMethod);
    _arrangement = popUp(this, {{"Mix", int(kOutputArrangementMix)},
                                {"Deck A", int(kOutputArrangementDeckA)},
                                {"Deck B", int(kOutputArrangementDeckB)}});
    _frameBlending = new QCheckBox("Frame blending", this);
    _frameBlending->setChecked(true);
    layout->addWidget(new QLabel("Scaling:", this), row, 0);
    layout->addWidget(_scaling, row++, 1, 1, 2);
    layout->addWidget(new QLabel("Output:", this), row, 0);
    layout->addWidget(_arrangement, row, 1);
    layout->addWidget(_frameBlending, row++, 2);

    _preset = popUp(this, {{"Custom", 0}});
    _preset->insertSeparator(1);
    for (const ExportPreset& preset : exportPresets())
        _preset->addItem(preset.title, preset.tag);
    _presetDescription = new QLabel(this);
    layout->addWidget(new QLabel("Preset:", this), row, 0);
    layout->addWidget(_preset, row++, 1, 1, 2);
    layout->addWidget(_presetDescription, row++, 1, 1, 2);

    _component = new QComboBox(this);
    // Sorts a list of positions and leaves the component table untouched. Each item carries its
    // position in the table as data, which selectedComponent() uses directly, whatever row the
    // title ends up in.
    std::vector<size_t> order(exportComponents().size());
    for (size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    std::sort(order.begin(), order.end(), [](size_t a, size_t b) {
        return QString::fromStdString(exportComponents()[a].title)
                   .compare(QString::fromStdString(exportComponents()[b].title), Qt::CaseInsensitive) < 0;
    });
    for (size_t index : order)
        _component->addItem(QString::fromStdString(exportComponents()[index].title), int(index));
    const ExportComponent* saved = exportComponent(uint32_t(defaults.integerForKey("exportComponentSubType")),
                                                   uint32_t(defaults.integerForKey("exportComponentManufacturer")));
    // The lookup returns a pointer into the component table, so subtracting the table's start
    // gives the position used as item data. With nothing saved the box stays on its first row, the
    // first title in the alphabet.
    if (saved) selectTag(_component, int(saved - exportComponents().data()));
    _componentOptions = new QPushButton("Options...", this);
    connect(_componentOptions, &QPushButton::clicked, this, [this] { onExportOptions(); });
    layout->addWidget(new QLabel("Format:", this), row, 0);
    layout->addWidget(_component, row, 1);
    layout->addWidget(_componentOptions, row++, 2);

    _export = new QPushButton("Export...", this);
    _export->setDefault(true);
    layout->addWidget(_export, row, 2);
    connect(_export, &QPushButton::clicked, this, [this] {
        if (_exportAction) _exportAction();
    });

    // An integer that was never stored reads as 0, which selects Custom in both boxes.
    selectTag(_dimensions, int(defaults.integerForKey("exportDimensionsSelect")));
    selectTag(_preset, int(defaults.integerForKey("exportPresetSelect")));
    connect(_dimensions, &QComboBox::currentIndexChanged, this, [this] { onExportDimensionsSelect(); });
    connect(_preset, &QComboBox::currentIndexChanged, this, [this] { onExportPresetSelect(); });
    connect(_component, &QComboBox::currentIndexChanged, this, [this] { onExporterSelect(); });
    onExporterSelect();
    onExportTimeSelectionSlider();
    onExportDimensionsSelect();
    onExportPresetSelect();
}

void ExportWindow::onExportTimeSelectionSlider()
{
    const double start = _range->doubleValue(0), end = _range->doubleValue(1);
    _startTime->setText(QString::fromStdString("Start: " + stringFromSeconds(start)));
    _endTime->setText(QString::fromStdString("End: " + stringFromSeconds(end)));
    _duration->setText(QString::fromStdString("Duration: " + stringFromSeconds(end - start)));
}

void ExportWindow::onExportDimensionsSelect()
{
    // The size fields can be edited for Custom alone. They are not filled with a fixed size's
    // numbers: they keep the user's own, and request() takes the fixed size from the table.
    const int tag = _dimensions->currentData().toInt();
    _defaults.setInteger(tag, "exportDimensionsSelect");
    _width->setEnabled(tag == 0);
    _height->setEnabled(tag == 0);
}

void ExportWindow::onExportPresetSelect()
{
    const int tag = _preset->currentData().toInt();
    _defaults.setInteger(tag, "exportPresetSelect");
    _presetDescription->setText(QString::fromStdString(exportPresetDescription(tag)));
    // A preset decides the format itself, so the format box is locked while one is chosen. The
    // Options button depends on the preset too, hence the call that follows.
    _component->setEnabled(tag == 0);
    onExporterSelect();
}

void ExportWindow::onExporterSelect()
{
    // Every format has its Options dialog; a preset brings its own settings.
    _componentOptions->setEnabled(!exportPreset(_preset->currentData().toInt()));
}

void ExportWindow::onExportOptions()
{
    const ExportComponent* component = selectedComponent();
    // An empty answer means there was no problem. The dialog works on the same _exportOptions from
    // which request() later restores the settings, which is how the choices made there reach the
    // export.
    if (const std::optional<std::string> problem = showMovieExportOptionsDialog(_exportOptions, *component, this)) {
        DebugLogger::logMessage("Error: export options: " + *problem);
        QMessageBox::warning(this, "Error", QString::fromStdString("The options could not be saved: " + *problem));
    }
}

void ExportWindow::rememberComponent()
{
    // Under a preset the format box is locked and selectedComponent() answers the first component,
    // so storing that would overwrite the format the user last picked.
    if (exportPreset(_preset->currentData().toInt())) return;
    const ExportComponent* component = selectedComponent();
    // Both numbers are needed to find the component again; the constructor looks it up by the
    // pair.
    _defaults.setInteger(int64_t(component->subType), "exportComponentSubType");
    _defaults.setInteger(int64_t(component->manufacturer), "exportComponentManufacturer");
}

const ExportComponent* ExportWindow::selectedComponent() const
{
    // A preset uses the first component, and so does an index outside the table. The table must
    // therefore not be empty, since front() is the last resort.
    if (exportPreset(_preset->currentData().toInt())) return &exportComponents().front();
    const int index = _component->currentData().toInt();
    return index >= 0 && size_t(index) < exportComponents().size() ? &exportComponents()[size_t(index)]
                                                                   : &exportComponents().front();
}

std::string ExportWindow::fileExtension() const
{
    return selectedComponent()->extension;
}

void ExportWindow::stopExport()
{
    // runMovieExport() sets this pointer for the length of an export and clears it afterwards, so
    // a call at another time does nothing.
    if (_exporting) _exporting->cancel();
}

void ExportWindow::keyPressEvent(QKeyEvent* event)
{
    // Handled here so that the quit shortcut reaches the application's own action; without one the
    // key takes Qt's normal path.
    if (event->matches(QKeySequence::Quit) && _quitAction) {
        _quitAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gathers the choices into a request. The recording and movie paths are left for runMovieExport()
// to fill in.
RecordingExportRequest ExportWindow::request() const
{
    RecordingExportRequest request;
    request.startTime = _range->doubleValue(0);
    request.endTime = _range->doubleValue(1);
    const int dimension = _dimensions->currentData().toInt();
    // The typed size is the starting point, and a matching table entry replaces it: tag 1280720
    // gives 1280 x 720. Custom's tag 0 matches no entry, so the typed numbers stand.
    request.width = _width->value();
    request.height = _height->value();
    for (const Dimension& entry : kDimensions)
        if (entry.tag == dimension) {
            request.width = entry.width;
            request.height = entry.height;
        }
    request.scalingMethod = _scaling->currentData().toInt();
    request.outputArrangement = uint32_t(_arrangement->currentData().toInt());
    request.enableFrameBlending = _frameBlending->isChecked();
    // The overlay switches have no widget in this window and come straight from the user defaults.
    request.enableImageOverlay = _defaults.boolForKey("exportEnableImageOverlay");
    request.enableTextOverlay = _defaults.boolForKey("exportEnableTextOverlay");
    request.enableCompositionOverlay = _defaults.boolForKey("exportEnableQuartzCompositionOverlay");
    // Settings are read when the request is made, so they include changes saved in the Options
    // dialog up to then.
    request.settings = _exportOptions.restoreExportSettings(_preset->currentData().toInt(), *selectedComponent());
    return request;
}

// The clock is read on construction, so the elapsed time runs across passes and is not reset by a
// new one.
ExportingWindow::ExportingWindow(QWidget* parent) : QWidget(parent), _startTime(secondsNow())
{
    setWindowTitle("Exporting");
    auto* layout = new QGridLayout(this);
    _preview = new PreviewView(this);
    // A placeholder shape, 320 x 180, until the caller gives the movie's real size.
    setPictureSize(16, 9);
    _elapsed = new QLabel("00:00:00", this);
    _fps = new QLabel("0.0", this);
    _pass = new QLabel("1", this);
    _progress = new QProgressBar(this);
    _progress->setRange(0, 100);
    _progress->setMinimumWidth(320);
    auto* cancel = new QPushButton("Cancel", this);
    // The button just sets a flag. The export learns of it from the next pump(), so it stops
    // between steps and not inside one.
    connect(cancel, &QPushButton::clicked, this, [this] { _cancelled = true; });
    layout->addWidget(_preview, 0, 0, 1, 2, Qt::AlignHCenter);
    layout->addWidget(new QLabel("Elapsed:", this), 1, 0);
    layout->addWidget(_elapsed, 1, 1);
    layout->addWidget(new QLabel("FPS:", this), 2, 0);
    layout->addWidget(_fps, 2, 1);
    layout->addWidget(new QLabel("Pass:", this), 3, 0);
    layout->addWidget(_pass, 3, 1);
    layout->addWidget(_progress, 4, 0, 1, 2);
    layout->addWidget(cancel, 5, 1, Qt::AlignRight);
}

void ExportingWindow::setPictureSize(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    // The height follows the movie's shape within limits: 640 x 480 gives 320 * 480 / 640 = 240. A
    // 1920 x 400 movie would give 66 and is raised to 90, and an upright 1080 x 1920 would give
    // 568 and is cut to 320.
    _preview->setFixedSize(kPreviewWidth, std::clamp(kPreviewWidth * height / width, 90, 320));
}

void ExportingWindow::frameDone(int pass, double progress)
{
    const double now = secondsNow();
    if (pass != _shownPass) {
        // A new pass starts its own count.
        _shownPass = pass;
        // Negative means not shown yet, so both readouts below refresh on the first frame of a
        // pass without waiting two seconds.
        _lastTimeUpdate = -1.0;
        _lastFPSUpdate = -1.0;
        _frameRate.resetFPSTimes();
        _pass->setText(QString::number(pass));
    }
    // Marked for each frame, although the label changes about every two seconds, so the rate rests
    // on the real frame times.
    _frameRate.markFPSTime(now);
    if (_lastTimeUpdate < 0.0 || now - _lastTimeUpdate > 2.0) {
        _lastTimeUpdate = now;
        _elapsed->setText(QString::fromStdString(stringFromSeconds(now - _startTime)));
        // Clamped first and then truncated: 0.456 shows as 45, and 100 appears at a progress of
        // 1.0 or more.
        _progress->setValue(int(std::clamp(progress, 0.0, 1.0) * 100.0));
    }
    // The last test refreshes the label if the clock has gone backwards; otherwise it would stand
    // still until the clock caught up.
    if (_lastFPSUpdate < 0.0 || now - _lastFPSUpdate > 2.0 || _lastFPSUpdate > now) {
        _lastFPSUpdate = now;
        _fps->setText(QString::number(double(_frameRate.calculateFPS()), 'f', 1));
    }
}

void ExportingWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Quit) && _quitAction) {
        _quitAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Lets Qt handle waiting events and says whether to go on. The export occupies the main thread, so
// without these calls the window would neither repaint nor notice a click on Cancel. Handlers run
// inside this call, in the middle of the export.
bool ExportingWindow::pump()
{
    QApplication::processEvents();
    return !_cancelled;
}

MovieExporter::Result runMovieExport(ExportWindow& window, const RecordingExportParts& parts,
                                     const std::string& recordingPath, QOpenGLContext* previewShareContext)
{
    MovieExporter::Result result;
    // Closing the file dialog returns this result as it stands, so the caller sees a cancelled
    // export and no message appears.
    result.outcome = MovieExporter::Outcome::Cancelled;
    // Done before the file dialog, so the chosen format is remembered even if the user backs out
    // there.
    window.rememberComponent();
    const QString extension = QString::fromStdString(window.fileExtension());
    const QString chosen = QFileDialog::getSaveFileName(&window, "Export", fileDialogFolder() + "/MyVideo." + extension,
                                                        QString("Movie (*.%1)").arg(extension));
    if (chosen.isEmpty()) return result;
    rememberFileDialogChoice(chosen);
    QString path = chosen;
    if (!path.endsWith("." + extension)) path += "." + extension;

    // The choices are copied here, before the set-up window is hidden, and the export works from
    // this copy.
    RecordingExportRequest request = window.request();
    request.recordingPath = recordingPath;
    request.moviePath = path.toStdString();
    ExportingWindow exporting;
    // Nothing else of the program takes input while the movie is written.
    exporting.setWindowModality(Qt::ApplicationModal);
    exporting.setPictureSize(request.width, request.height);
    exporting.setQuitAction(window.quitAction());
    window.hide();
    exporting.show();
    // The preview fields are set on a copy, so the caller's parts never point at a window that is
    // gone when this function returns.
    RecordingExportParts withPreview = parts;
    if (previewShareContext) {
        PreviewView* preview = exporting.preview();
        // The preview's context shares with the one passed in, which lets it use textures made
        // there. With no context to share, the export runs with the parts as given and the preview
        // view is not used.
        withPreview.previewContext = preview->openGLContext(previewShareContext, nullptr);
        // The size is asked for at each call and not stored, so it follows the view. The captured
        // pointer is good for as long as `exporting` lives, which is to the end of this function.
        withPreview.previewSize = [preview] {
            const QSize size = preview->previewPixelSize();
            return Size{double(size.width()), double(size.height())};
        };
    }
    // Gives stopExport() something to cancel. `exporting` is a local object, so the pointer has to
    // be cleared before this function returns.
    window.setRunningExport(&exporting);
    // Blocks until the movie is finished, cancelled or failed. The first callback keeps events
    // flowing and asks for a stop by returning false; the second receives the pass and its
    // progress.
    result = exportRecording(
        withPreview, request, [&exporting] { return exporting.pump(); },
        [&exporting](int pass, double progress) { exporting.frameDone(pass, progress); });
    window.setRunningExport(nullptr);
    exporting.hide();
    window.show();
    // A failure shows its error alone. Otherwise a warning is shown if there is one, and an export
    // without either ends with no message.
    if (result.outcome == MovieExporter::Outcome::Failed)
        QMessageBox::warning(&window, "Movie Export Error", QString::fromStdString(result.error));
    else if (!result.warning.empty())
        QMessageBox::warning(&window, "Error", QString::fromStdString(result.warning));
    return result;
}

}  // namespace prasket
