// The movie format and audio options dialogs: each shows only the rows its codec uses, a saved
// value that none of its items names still shows and comes back unchanged, and the settings
// read from the controls are what the user picked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "panels/recording/AudioCompressionDialog.h"
#include "panels/recording/MovieExportOptionsDialog.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

// Asks the form layout for the row's own state. The dialogs in these tests are never shown, and
// QWidget::isVisible is false for a child of a hidden window, so it could not tell a hidden row
// from a shown one.
bool rowShown(QWidget* field)
{
    // The cast is unchecked: the field has to be a direct child of the widget whose layout is the
    // form. A field that the layout does not hold leaves the row at -1 and counts as not shown.
    auto* form = static_cast<QFormLayout*>(field->parentWidget()->layout());
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(field, &row, &role);
    return row >= 0 && form->isRowVisible(row);
}

// Gives an empty string when the row has no label or its label is not a QLabel, so a comparison
// with the expected text fails instead of crashing.
QString rowLabel(QWidget* field)
{
    auto* form = static_cast<QFormLayout*>(field->parentWidget()->layout());
    auto* label = qobject_cast<QLabel*>(form->labelForField(field));
    return label ? label->text() : QString();
}

TEST(OptionsDialogs, EachMovieFormatShowsTheRowsItsCodecUses)
{
    PRASKET_REQUIRE_WIDGETS();
    struct Case {
        // Index 2 is the ProRes entry, whose quality pop-up lists profiles instead of qualities.
        // Index 3 shows the ordinary qualities but none of the encoder rows, so the two traits are
        // checked apart from each other.
        size_t component;  // index in the list of formats
        bool encoderRows;  // speed, passes, key frames
        const char* qualityLabel;
        QStringList qualities;
    } cases[] = {
        {0, true, "Quality:", {"Low", "Medium", "High", "Best"}},
        {2, false, "Profile:", {"Proxy", "LT", "Standard", "HQ"}},
        {3, false, "Quality:", {"Low", "Medium", "High", "Best"}},
    };
    for (const Case& entry : cases) {
        const ExportComponent& component = exportComponents()[entry.component];
        // Adds the format's title to each failure message of this round; without it the line
        // number alone would not tell which format failed.
        SCOPED_TRACE(component.title);
        MovieExportOptionsDialog dialog(component, MovieExportOptions::defaultSettings(component));
        EXPECT_EQ(dialog.windowTitle(), QString::fromStdString(component.title) + " Options");
        EXPECT_EQ(rowShown(dialog.encodePopUp()), entry.encoderRows);
        EXPECT_EQ(rowShown(dialog.passesPopUp()), entry.encoderRows);
        EXPECT_EQ(rowShown(dialog.keyFrameField()), entry.encoderRows);
        EXPECT_TRUE(rowShown(dialog.frameRatePopUp()) && rowShown(dialog.audioBitRatePopUp()));
        EXPECT_EQ(rowLabel(dialog.qualityPopUp()), entry.qualityLabel);
        QStringList titles;
        // The whole list is compared, in order. Default settings match an item of the list, so an
        // extra "Custom" item would fail here as well.
        for (int index = 0; index < dialog.qualityPopUp()->count(); ++index)
            titles << dialog.qualityPopUp()->itemText(index);
        EXPECT_EQ(titles, entry.qualities);
    }
}

TEST(OptionsDialogs, MovieSettingsAreWhatWasPickedAndUnknownValuesSurvive)
{
    PRASKET_REQUIRE_WIDGETS();
    const ExportComponent& quickTime = exportComponents().front();
    MovieExportSettings saved = MovieExportOptions::defaultSettings(quickTime);
    // Neither 23.5 nor the quality 19 below belongs to an item, so each pop-up has to add a
    // "Custom" entry to show it. The rest of the settings stay at their defaults.
    saved.framesPerSecond = 23.5;  // not an item of the pop-up
    saved.quality = 19;
    MovieExportOptionsDialog untouched(quickTime, saved);
    EXPECT_EQ(untouched.frameRatePopUp()->currentText(), "Custom (23.5)");
    EXPECT_EQ(untouched.qualityPopUp()->currentText(), "Custom (19)");
    EXPECT_EQ(untouched.keyFrameField()->text(), "Automatic");
    // Compares the whole settings: reading the controls of an untouched dialog must not round 23.5
    // or 19 to the nearest item.
    EXPECT_EQ(untouched.settings(), saved);

    // Starts from the same odd values, so the picks also have to replace a "Custom" entry.
    MovieExportOptionsDialog picked(quickTime, saved);
    // Items are found by their text, not by position. A missing title gives -1, which clears the
    // selection, and the check of the value below then fails.
    picked.frameRatePopUp()->setCurrentIndex(picked.frameRatePopUp()->findText("59.94 FPS"));
    picked.qualityPopUp()->setCurrentIndex(picked.qualityPopUp()->findText("High"));
    picked.encodePopUp()->setCurrentIndex(1);
    picked.passesPopUp()->setCurrentIndex(picked.passesPopUp()->findText("Multi-pass"));
    picked.keyFrameField()->setValue(60);
    picked.audioBitRatePopUp()->setCurrentIndex(picked.audioBitRatePopUp()->findText("320 kbps"));
    const MovieExportSettings settings = picked.settings();
    EXPECT_DOUBLE_EQ(settings.framesPerSecond, 59.94);
    // "High" stands for 21 in this format, close to the saved 19, so the check tells a real pick
    // from a value left as it was.
    EXPECT_EQ(settings.quality, 21);
    EXPECT_FALSE(settings.fastEncode);
    EXPECT_EQ(settings.passes, 2);
    EXPECT_EQ(settings.keyFrameInterval, 60);
    // The pop-up words the rate in kbps while the setting counts bits per second: 320 kbps is
    // 320000.
    EXPECT_EQ(settings.audioBitRate, 320000);

    // ProRes picks a profile and leaves the quality of the H.264 settings alone.
    const ExportComponent& proRes = exportComponents()[2];
    MovieExportSettings proResSaved = MovieExportOptions::defaultSettings(proRes);
    MovieExportOptionsDialog profile(proRes, proResSaved);
    EXPECT_EQ(profile.qualityPopUp()->currentText(), "Standard");
    profile.qualityPopUp()->setCurrentIndex(profile.qualityPopUp()->findText("Proxy"));
    // "Proxy" is the first profile and is stored as 0; the default shown above was "Standard".
    EXPECT_EQ(profile.settings().proResProfile, 0);
    EXPECT_EQ(profile.settings().quality, proResSaved.quality);
}

TEST(OptionsDialogs, AudioOptionsOfferWhatTheExtensionHolds)
{
    PRASKET_REQUIRE_WIDGETS();
    AudioCompressionDialog wave("wav", AudioFileWriterOptions::defaultSettings("wav"));
    EXPECT_EQ(wave.codecPopUp()->count(), 1);
    EXPECT_EQ(wave.codecPopUp()->currentText(), "Linear PCM");
    EXPECT_TRUE(rowShown(wave.bitDepthPopUp()));
    EXPECT_FALSE(rowShown(wave.bitRatePopUp()));
    wave.bitDepthPopUp()->setCurrentIndex(wave.bitDepthPopUp()->findText("24-bit"));
    // The bit rate row is hidden for this codec, yet its value of 256000 still comes back with the
    // settings; only the bit depth has changed.
    EXPECT_EQ(wave.settings(), (AudioFileWriterSettings{AudioFileCodec::LinearPCM, 24, 256000}));

    AudioCompressionDialog mpeg4("m4a", {AudioFileCodec::AAC, 16, 192000});
    EXPECT_EQ(mpeg4.codecPopUp()->currentText(), "AAC");
    EXPECT_EQ(mpeg4.bitRatePopUp()->currentText(), "192 kbps");
    EXPECT_FALSE(rowShown(mpeg4.bitDepthPopUp()));
    EXPECT_TRUE(rowShown(mpeg4.bitRatePopUp()));
    // Changing the codec in the open dialog must swap the two rows at once: bit rate goes and bit
    // depth comes, the reverse of what AAC showed.
    mpeg4.codecPopUp()->setCurrentIndex(mpeg4.codecPopUp()->findText("Apple Lossless"));
    EXPECT_TRUE(rowShown(mpeg4.bitDepthPopUp()));
    EXPECT_FALSE(rowShown(mpeg4.bitRatePopUp()));
    EXPECT_EQ(mpeg4.settings().codec, AudioFileCodec::AppleLossless);
}

}  // namespace
}  // namespace prasket
