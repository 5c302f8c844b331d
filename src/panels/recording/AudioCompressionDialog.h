// AudioCompressionDialog: the audio options of the Record window for one file extension: the
// codec the extension allows (linear PCM in a Wave file; Apple Lossless or AAC in an MPEG-4
// audio file), the bit depth of PCM and Apple Lossless, the bit rate of AAC. The sound is always
// the two picked channels at the input's sample rate, so neither is offered.
//
// Threads: main thread.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "recording/AudioFileWriterOptions.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;

namespace prasket {

class AudioCompressionDialog : public QDialog {
public:
    AudioCompressionDialog(const std::string& extension, const AudioFileWriterSettings& settings,
                           QWidget* parent = nullptr);

    AudioFileWriterSettings settings() const;

    QComboBox* codecPopUp() const { return _codec; }
    QComboBox* bitDepthPopUp() const { return _bitDepth; }
    QComboBox* bitRatePopUp() const { return _bitRate; }
    QDialogButtonBox* buttons() const { return _buttons; }

private:
    // Shows the rows that the chosen codec uses.
    void onCodecSelect();

    QFormLayout* _form;
    QComboBox* _codec;
    QComboBox* _bitDepth;
    QComboBox* _bitRate;
    QDialogButtonBox* _buttons;
};

// Runs the dialog over the extension's saved settings and saves the choice when the user
// confirms it. None when saved or cancelled; what failed when the settings could not be saved.
std::optional<std::string> showAudioOptionsDialog(const AudioFileWriterOptions& options, const std::string& extension,
                                                  QWidget* parent = nullptr);

}  // namespace prasket
