/*
 * Builds one form for the movie formats, hides the rows the codec has no use for, and turns the
 * widgets back into settings. The constructor puts the saved values into the widgets and keeps a
 * copy in _settings; settings() starts from that copy and overwrites just what the visible rows
 * edit. showMovieExportOptionsDialog() restores the settings, runs the dialog modally and writes
 * the result only after OK.
 */
#include "panels/recording/MovieExportOptionsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "panels/recording/OptionsPopUp.h"

namespace prasket {

namespace {

QComboBox* qualityChoices(QWidget* parent, ExportVideoCodec codec)
{
    auto* box = new QComboBox(parent);
    for (const ExportQualityLevel& level : MovieExportOptions::qualityLevels(codec))
        box->addItem(level.title, level.value);
    return box;
}

}  // namespace

// The rows follow component.codec but settings() follows the codec in the given settings, so the
// two must agree.
MovieExportOptionsDialog::MovieExportOptionsDialog(const ExportComponent& component,
                                                   const MovieExportSettings& settings, QWidget* parent)
    : QDialog(parent), _settings(settings)
{
    setWindowTitle(QString::fromStdString(component.title) + " Options");
    _form = new QFormLayout(this);
    const bool h264 = component.codec == ExportVideoCodec::H264;
    const bool proRes = component.codec == ExportVideoCodec::ProRes;

    _frameRate = optionsPopUp(this, {{"24 FPS", 24.0},
                                     {"25 FPS", 25.0},
                                     {"29.97 FPS", 29.97},
                                     {"30 FPS", 30.0},
                                     {"50 FPS", 50.0},
                                     {"59.94 FPS", 59.94},
                                     {"60 FPS", 60.0}});
    // The match is by value: 29.97 selects its item, while 48 matches none and is added as "Custom
    // (48)".
    selectOptionValue(_frameRate, settings.framesPerSecond);
    _quality = qualityChoices(this, component.codec);
    // One box serves two fields: for ProRes its values are profiles, otherwise quality levels.
    // settings() makes the same choice when it reads the box back.
    selectOptionValue(_quality, proRes ? settings.proResProfile : settings.quality);
    _encode = optionsPopUp(this, {{"Fast", true}, {"Slow, smaller file", false}});
    _encode->setCurrentIndex(settings.fastEncode ? 0 : 1);
    _passes = optionsPopUp(this, {{"Single-pass", 1}, {"Multi-pass", 2}});
    // Any count above 1 selects Multi-pass and the rest Single-pass, so for H.264 a saved 3 comes
    // back from settings() as 2, and a 0 as 1.
    _passes->setCurrentIndex(settings.passes > 1 ? 1 : 0);
    _keyFrames = new QSpinBox(this);
    // The special text replaces the minimum, so 0 reads "Automatic" without the suffix. The range
    // also clamps what is loaded: 900 becomes 600.
    _keyFrames->setRange(0, 600);
    _keyFrames->setSpecialValueText("Automatic");
    _keyFrames->setSuffix(" frames");
    _keyFrames->setValue(settings.keyFrameInterval);
    _audioBitRate =
        optionsPopUp(this, {{"128 kbps", 128000}, {"192 kbps", 192000}, {"256 kbps", 256000}, {"320 kbps", 320000}});
    selectOptionValue(_audioBitRate, settings.audioBitRate);

    _form->addRow("Frame rate:", _frameRate);
    _form->addRow(proRes ? "Profile:" : "Quality:", _quality);
    _form->addRow("Encode:", _encode);
    _form->addRow("Passes:", _passes);
    _form->addRow("Key frame every:", _keyFrames);
    _form->addRow("Sound (AAC):", _audioBitRate);
    // Motion JPEG and ProRes pictures are all key frames and have one fixed speed.
    for (QWidget* row :
         {static_cast<QWidget*>(_encode), static_cast<QWidget*>(_passes), static_cast<QWidget*>(_keyFrames)})
        _form->setRowVisible(row, h264);
    _buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _form->addRow(_buttons);
    connect(_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

MovieExportSettings MovieExportOptionsDialog::settings() const
{
    // Starting from the copy carries over the codec and the fields this format does not edit, such
    // as the ProRes profile when the format is not ProRes.
    MovieExportSettings settings = _settings;
    settings.framesPerSecond = _frameRate->currentData().toDouble();
    if (settings.codec == ExportVideoCodec::ProRes)
        settings.proResProfile = _quality->currentData().toInt();
    else
        settings.quality = _quality->currentData().toInt();
    // For other codecs these rows are hidden and their widgets may hold adjusted values, such as
    // the clamped key frame interval, so the saved values stay as they were.
    if (settings.codec == ExportVideoCodec::H264) {
        settings.fastEncode = _encode->currentData().toBool();
        settings.passes = _passes->currentData().toInt();
        settings.keyFrameInterval = _keyFrames->value();
    }
    settings.audioBitRate = _audioBitRate->currentData().toInt();
    return settings;
}

std::optional<std::string> showMovieExportOptionsDialog(const MovieExportOptions& options,
                                                        const ExportComponent& component, QWidget* parent)
{
    // The dialog edits its own copy of the restored settings, so Cancel leaves the saved ones
    // untouched.
    MovieExportOptionsDialog dialog(component, options.restoreExportSettings(0, component), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (!options.writeSettings(component, dialog.settings()))
        return "could not save " + options.movieCompressionSettingsPath(component);
    return std::nullopt;
}

}  // namespace prasket
