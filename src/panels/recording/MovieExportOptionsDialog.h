// MovieExportOptionsDialog: the Options dialog of a movie format in the Export window: frame
// rate, quality (the ProRes profile for ProRes), encode speed and passes and the key frame
// interval of H.264, and the bit rate of the AAC sound. Rows that the format's codec does not
// use are hidden.
//
// Threads: main thread.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "recording/MovieExportOptions.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QSpinBox;

namespace prasket {

class MovieExportOptionsDialog : public QDialog {
public:
    MovieExportOptionsDialog(const ExportComponent& component, const MovieExportSettings& settings,
                             QWidget* parent = nullptr);

    MovieExportSettings settings() const;

    QComboBox* frameRatePopUp() const { return _frameRate; }
    QComboBox* qualityPopUp() const { return _quality; }
    QComboBox* encodePopUp() const { return _encode; }
    QComboBox* passesPopUp() const { return _passes; }
    QSpinBox* keyFrameField() const { return _keyFrames; }
    QComboBox* audioBitRatePopUp() const { return _audioBitRate; }
    QDialogButtonBox* buttons() const { return _buttons; }

private:
    MovieExportSettings _settings;
    QFormLayout* _form;
    QComboBox* _frameRate;
    QComboBox* _quality;
    QComboBox* _encode;
    QComboBox* _passes;
    QSpinBox* _keyFrames;
    QComboBox* _audioBitRate;
    QDialogButtonBox* _buttons;
};

// Runs the dialog over the format's saved settings (or its defaults) and saves the choice when
// the user confirms it. None when saved or
// cancelled; what failed when the settings could not be saved.
std::optional<std::string> showMovieExportOptionsDialog(const MovieExportOptions& options,
                                                        const ExportComponent& component, QWidget* parent = nullptr);

}  // namespace prasket
