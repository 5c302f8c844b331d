/*
 * Fills a form of combo boxes from saved audio settings, shows the rows the chosen codec uses, and
 * reads the choice back from the items' data. One round runs through showAudioOptionsDialog(),
 * which loads the extension's settings, runs the dialog modally and writes the result only after
 * OK. The dialog keeps no copy of the settings: settings() builds them from the boxes at each
 * call, and onCodecSelect() relies on it too.
 */
#include "panels/recording/AudioCompressionDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

#include "panels/recording/OptionsPopUp.h"

namespace prasket {

namespace {

QString codecTitle(AudioFileCodec codec)
{
    switch (codec) {
        case AudioFileCodec::AppleLossless:
            return "Apple Lossless";
        case AudioFileCodec::AAC:
            return "AAC";
        case AudioFileCodec::LinearPCM:
            break;
    }
    return "Linear PCM";
}

}  // namespace

AudioCompressionDialog::AudioCompressionDialog(const std::string& extension, const AudioFileWriterSettings& settings,
                                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(extension == "m4a" ? "MPEG-4 Audio Options" : "Wave Audio Options");
    _form = new QFormLayout(this);
    _codec = new QComboBox(this);
    for (AudioFileCodec codec : AudioFileWriterOptions::codecsForExtension(extension))
        _codec->addItem(codecTitle(codec), int(codec));
    // findData() gives -1 for a codec the extension does not allow; the first allowed one is then
    // chosen, with no "Custom" item as for the numbers below.
    _codec->setCurrentIndex(std::max(0, _codec->findData(int(settings.codec))));
    _bitDepth = new QComboBox(this);
    for (int bits : AudioFileWriterOptions::bitDepths())
        _bitDepth->addItem(QString("%1-bit").arg(bits), bits);
    selectOptionValue(_bitDepth, settings.bitsPerChannel);
    _bitRate = new QComboBox(this);
    for (int rate : AudioFileWriterOptions::aacBitRates())
        _bitRate->addItem(QString("%1 kbps").arg(rate / 1000), rate);
    // A listed 128000 would show as "128 kbps", while an unlisted 111000 is added as "Custom
    // (111000)".
    selectOptionValue(_bitRate, settings.bitRate);
    _form->addRow("Format:", _codec);
    _form->addRow("Bit depth:", _bitDepth);
    _form->addRow("Bit rate:", _bitRate);
    _form->addRow("Channels:", new QLabel("Stereo, the two picked inputs", this));
    _buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _form->addRow(_buttons);
    connect(_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only once all three boxes exist, because the slot reads them through settings().
    // The selection made above therefore sent no signal to it, and the direct call sets the first
    // row visibility.
    connect(_codec, &QComboBox::currentIndexChanged, this, [this] { onCodecSelect(); });
    onCodecSelect();
}

void AudioCompressionDialog::onCodecSelect()
{
    const bool aac = settings().codec == AudioFileCodec::AAC;
    _form->setRowVisible(_bitDepth, !aac);
    _form->setRowVisible(_bitRate, aac);
}

// Hidden rows are read as well, so the bit rate survives a switch from AAC to another codec and
// back.
AudioFileWriterSettings AudioCompressionDialog::settings() const
{
    AudioFileWriterSettings settings;
    settings.codec = AudioFileCodec(_codec->currentData().toInt());
    settings.bitsPerChannel = _bitDepth->currentData().toInt();
    settings.bitRate = _bitRate->currentData().toInt();
    return settings;
}

std::optional<std::string> showAudioOptionsDialog(const AudioFileWriterOptions& options, const std::string& extension,
                                                  QWidget* parent)
{
    // Without a codec the box would be empty and settings() would turn its missing data into codec
    // 0, so the dialog is not opened.
    if (AudioFileWriterOptions::codecsForExtension(extension).empty())
        return "no audio options for files of type " + extension;
    AudioCompressionDialog dialog(extension, options.settingsForExtension(extension), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (!options.writeSettings(extension, dialog.settings()))
        return "could not save " + options.settingsPath(extension);
    return std::nullopt;
}

}  // namespace prasket
