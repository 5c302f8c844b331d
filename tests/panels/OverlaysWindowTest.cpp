// The overlays window with the real overlay state model and control table: its widgets write the
// model and their controls, controls changed by another source (as MIDI changes them) move the
// widgets and the model, and a preset's change of the model moves the widgets back.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QListView>
#include <QMimeData>
#include <QKeyEvent>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "control/ControlManager.h"
#include "media/PIPVideoInput.h"
#include "overlays/BracketedFontFamilies.h"
#include "overlays/OverlayEffectSettings.h"
#include "overlays/OverlayFonts.h"
#include "overlays/OverlayStateModel.h"
#include "panels/overlays/ImageSourceView.h"
#include "panels/overlays/NSOverlaysWindowController.h"
#include "panels/overlays/OverlayFXManager.h"
#include "platform/UserDefaults.h"
#include "support/ControlWriting.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include <QLineEdit>
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {
namespace {

std::vector<std::pair<QString, int32_t>> itemsOf(const NSCustomPopUpButton& popUp)
{
    std::vector<std::pair<QString, int32_t>> items;
    for (const PopUpItem& item : popUp.items())
        if (!item.isSeparator) items.emplace_back(item.title, item.tag);
    return items;
}

class OverlaysWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&controls);
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "Prasket.conf").string());
        defaults->registerDefaults({{"textOverlayHeight", std::string("0.4")},
                                    {"textOverlayOpacity", std::string("1.0")},
                                    {"imageOverlayScale", std::string("1.0")},
                                    {"borderFillOverlayEnabled", std::string("YES")}});
        makeWindow();
    }
    void TearDown() override
    {
        window.reset();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
        freeControlDefinitions();
    }
    void makeWindow()
    {
        window.reset();
        window = std::make_unique<NSOverlaysWindowController>(
            model, *defaults, NSOverlaysWindowController::EdgeEffectItems{{"None", 0}, {"Blur", 1}, {"Reflect", 4}});
        window->registerWithControlManager(controls);
    }
    // A control changed as the MIDI interpreter changes it, then one poll.
    void fromMIDI(ControlEnum number, double value)
    {
        test::writeControl(controls, number, value);
        window->updateControlDefinitions(controls);
        window->updateGUI();
    }
    double controlValue(ControlEnum number)
    {
        controls.lockControlDefinitions();
        const double value = controls.controlDefinition(number)->_doubleValue;
        controls.unlockControlDefinitions();
        return value;
    }

    ControlManager controls;
    std::unique_ptr<platform::UserDefaults> defaults;
    OverlayStateModel model;
    std::unique_ptr<NSOverlaysWindowController> window;
};

TEST_F(OverlaysWindowTest, PopUpsListTheirItemsAndTheEffectControlsStepThroughThemWrapping)
{
    using Items = std::vector<std::pair<QString, int32_t>>;
    EXPECT_EQ(
        itemsOf(*window->textFXSelect()),
        (Items{{"None", 0}, {"Scroll", 1}, {"Blink", 2}, {"Pulse", 5}, {"Rotate", 3}, {"Box", 4}, {"Box Reverse", 6}}));
    EXPECT_EQ(itemsOf(*window->imageFXSelect()), itemsOf(*window->textFXSelect()));
    EXPECT_EQ(itemsOf(*window->imageOutputChannelSelect()), (Items{{"Output", 2}, {"Left", 0}, {"Right", 1}}));
    const Items blendModes = itemsOf(*window->quartzCompositionBlendModeSelect());
    ASSERT_EQ(blendModes.size(), 18u);
    EXPECT_EQ(blendModes[11].second, 11);
    EXPECT_EQ(blendModes[12].second, 16);
    EXPECT_EQ(blendModes.back().second, 21);
    EXPECT_EQ(itemsOf(*window->borderFillSelectPopUpButton()), (Items{{"None", 0}, {"Blur", 1}, {"Reflect", 4}}));
    controls.lockControlDefinitions();
    for (const ControlEnum number : {ControlEnum(144), ControlEnum(153)}) {
        const ControlDefinition* definition = controls.controlDefinition(number);
        EXPECT_EQ(definition->_steps, 7u) << number;
        EXPECT_TRUE(definition->_loopSteps) << number;
    }
    controls.unlockControlDefinitions();
}

TEST_F(OverlaysWindowTest, WidgetsWriteTheModelTheirDefaultsAndTheirControls)
{
    test::clickWidget(*window->textEnableButton());
    OverlayStateModel::TextSnapshot text;
    model.textSnapshot(text);
    EXPECT_EQ(text.attributes._textOverlayEnabled, 1u);
    EXPECT_TRUE(defaults->boolForKey("textOverlayEnabled"));
    EXPECT_EQ(controlValue(145), 1.0);

    for (const QString& key : {QString("H"), QString("i")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(static_cast<QObject*>(window->textField()), &press);
    }
    EXPECT_EQ(model.text(), "Hi");
    EXPECT_EQ(defaults->stringForKey("textOverlayText"), "Hi");

    window->setColor(QColor::fromRgbF(1.0f, 0.5f, 0.0f));
    model.textSnapshot(text);
    EXPECT_NEAR(text.attributes._colorGreen, 0.5, 0.01);
    EXPECT_EQ(defaults->stringForKey("textOverlayTextColor").rfind("1 0.5", 0), 0u);

    // The border fill starts from its defaults: on, the first edge effect.
    BorderFillAttributes border;
    model.borderFillSnapshot(border);
    EXPECT_EQ(border._enabled, 1);
    EXPECT_EQ(border._selectTag, 0);
}

// Each overlay control changed by another source moves its widget and the model, as a click on
// the widget would.
TEST_F(OverlaysWindowTest, ControlsChangedByMIDIMoveTheirWidgetAndTheModel)
{
    OverlayStateModel::ImageSnapshot image;
    OverlayStateModel::TextSnapshot text;
    OverlayStateModel::CompositionSnapshot composition;
    BorderFillAttributes border;
    const struct {
        ControlEnum number;
        double value;
        std::function<double()> widget, modelValue;
        double expected;
    } cases[] = {
        {137, 1.0, [&] { return window->imageEnableButton()->state(); },
         [&] { return image.attributes._imageOverlayEnabled; }, 1},
        {138, 1.0, [&] { return *window->imageOutputChannelSelect()->selectedTag(); },
         [&] { return image.attributes._imageOverlayOutputChannel; }, 1},
        {140, 0.0, [&] { return window->imageScaleSlider()->doubleValue(); },
         [&] { return image.attributes._imageOverlayWidth / 2; }, 0.1},
        {142, 0.25, [&] { return window->imagePositionYSlider()->doubleValue(); },
         [&] { return image.attributes._imageOverlayPositionY; }, 0.25},
        {146, 0.5, [&] { return *window->textOutputChannelSelect()->selectedTag(); },
         [&] { return text.attributes._textOverlayOutputChannel; }, 0},
        {147, 1.0, [&] { return window->textHeightSlider()->doubleValue(); },
         [&] { return text.attributes._textOverlayHeight; }, 1.4},
        {151, 0.0, [&] { return window->textXSlider()->doubleValue(); }, [&] { return text.attributes._textOverlayX; },
         -0.8},
        {154, 1.0, [&] { return window->quartzCompositionEnableButton()->state(); },
         [&] { return composition.attributes._quartzCompositionOverlayEnabled; }, 1},
        {155, 0.5, [&] { return window->quartzCompositionOpacitySlider()->doubleValue(); },
         [&] { return composition.attributes._quartzCompositionOverlayOpacity; }, 0.5},
        {156, 1.0, [&] { return window->videoInputEnableButton()->state(); },
         [&] { return double(model.videoInput().enabled); }, 1},
        {159, 0.75, [&] { return window->videoInputPositionXSlider()->doubleValue(); },
         [&] { return model.videoInput().x; }, 0.75},
        {161, 0.0, [&] { return window->borderFillEnableButton()->state(); }, [&] { return double(border._enabled); },
         0},
        {162, 1.0, [&] { return *window->borderFillSelectPopUpButton()->selectedTag(); },
         [&] { return double(border._selectTag); }, 4},
    };
    for (const auto& c : cases) {
        fromMIDI(c.number, c.value);
        model.imageSnapshot(image);
        model.textSnapshot(text);
        model.compositionSnapshot(composition);
        model.borderFillSnapshot(border);
        EXPECT_NEAR(c.widget(), c.expected, 1e-9) << "control " << c.number;
        EXPECT_NEAR(c.modelValue(), c.expected, 1e-9) << "control " << c.number;
    }
    EXPECT_TRUE(defaults->boolForKey("imageOverlayEnabled"));
    EXPECT_EQ(defaults->integerForKey("borderFillOverlaySelect"), 2);

    // The text rate has no widget here: its change moves nothing.
    const double height = window->textHeightSlider()->doubleValue();
    fromMIDI(149, 0.1);
    EXPECT_EQ(window->textHeightSlider()->doubleValue(), height);
}

TEST_F(OverlaysWindowTest, EffectControlsChooseTheEffectAndItsOwnValue)
{
    OverlayEffectSettings& effect = model.textEffect();
    // Scroll is the second of seven items: 1/6 of the control's range.
    fromMIDI(153, 1.0 / 6.0);
    EXPECT_EQ(effect.selectTag(), 1u);
    EXPECT_EQ(window->textFXSelect()->selectedTag(), 1);
    EXPECT_NEAR(window->textFXValue1()->doubleValue(), 85.0 / 255.0, 1e-9);
    EXPECT_TRUE(window->textFXValue1()->isEnabled());

    fromMIDI(152, 0.5);
    EXPECT_EQ(effect.variableManager().value(1), 128u);
    EXPECT_NEAR(window->textFXValue1()->doubleValue(), 128.0 / 255.0, 1e-9);

    // Pulse through the pop-up, then back to Scroll: Scroll keeps its own value.
    window->textFXSelect()->chooseItemAtIndex(3);
    EXPECT_EQ(effect.selectTag(), 5u);
    window->textFXSelect()->chooseItemAtIndex(1);
    EXPECT_EQ(effect.selectTag(), 1u);
    EXPECT_NEAR(effect.value1(), 128.0 / 255.0, 1e-9);

    // None takes no value: its knob is disabled.
    window->textFXSelect()->chooseItemAtIndex(0);
    EXPECT_FALSE(window->textFXValue1()->isEnabled());
    // The image overlay's effect is its own.
    EXPECT_EQ(model.imageEffect().selectTag(), 0u);
}

// A preset changes the model on the frame thread; the next poll moves the widgets and their
// controls, so a controller's feedback shows the preset's values.
TEST_F(OverlaysWindowTest, APresetsChangeOfTheModelMovesTheWidgets)
{
    model.setImageScale(0.6);
    model.setTextPosition(0.4, -0.4);
    model.setVideoInputOpacity(0.25);
    model.setCompositionBlendMode(16);
    model.setTextEffect(2, 0.2);
    model.setText("From a preset");
    window->updateGUI();
    EXPECT_DOUBLE_EQ(window->imageScaleSlider()->doubleValue(), 0.6);
    EXPECT_NEAR(controlValue(140), (0.6 - 0.1) / 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(window->textXSlider()->doubleValue(), 0.4);
    EXPECT_DOUBLE_EQ(window->textYSlider()->doubleValue(), -0.4);
    EXPECT_DOUBLE_EQ(window->videoInputOpacitySlider()->doubleValue(), 0.25);
    EXPECT_EQ(window->quartzCompositionBlendModeSelect()->selectedTag(), 16);
    EXPECT_EQ(window->textFXSelect()->selectedTag(), 2);
    EXPECT_EQ(window->textField()->text(), "From a preset");
    EXPECT_EQ(defaults->stringForKey("textOverlayText"), "From a preset");
}

// The font panel is one live panel: a face chosen in it is the overlay's font as "Family Style",
// the Font button brings the same panel back on the current face, and a name no installed font
// has (from another machine's preset) keeps the font.
TEST_F(OverlaysWindowTest, TheFontPanelHandsOverTheFaceAndComesBackOnTheCurrentOne)
{
    const auto panels = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QFontDialog*>(widget)) ++count;
        return count;
    };
    const int before = panels();
    test::clickWidget(*window->textFontButton());
    QFontDialog* panel = window->fontPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    panel->setCurrentFont(QFontDatabase::font("DejaVu Serif", "Bold Italic", 12));
    EXPECT_EQ(model.font(), "DejaVu Serif Bold Italic");

    panel->hide();
    model.setFont("DejaVu Sans Mono Oblique");
    const uint32_t count = model.fontCount();
    test::clickWidget(*window->textFontButton());
    EXPECT_EQ(window->fontPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panels(), before + 1);
    EXPECT_EQ(panel->currentFont().family(), "DejaVu Sans Mono");
    EXPECT_EQ(QFontDatabase::styleString(panel->currentFont()), "Oblique");
    // Showing the current font is not a choice: the model is left alone.
    EXPECT_EQ(model.fontCount(), count);
    test::clickWidget(*window->textFontButton());
    EXPECT_EQ(panels(), before + 1);

    window->setFontString("Prasket Missing Face Bold");
    EXPECT_EQ(model.font(), "DejaVu Sans Mono Oblique");
    EXPECT_EQ(model.fontCount(), count);
}

// Qt lists a family that two foundries make as "C059 [urw]": a face chosen in it is stored with
// the foundry, and the panel comes back on that family and that face, not on the first style.
TEST_F(OverlaysWindowTest, TheFontPanelComesBackOnAFaceOfAFamilyListedWithItsFoundry)
{
    const QStringList bracketed = test::bracketedFontFamilies();
    const auto family = std::find_if(bracketed.begin(), bracketed.end(),
                                     [](const QString& name) { return QFontDatabase::styles(name).size() > 1; });
    if (family == bracketed.end()) GTEST_SKIP() << "no font family here is listed with its foundry";
    // The panel falls back on a family's first style: the last one tells a face kept from that.
    const QString style = QFontDatabase::styles(*family).last();
    const std::string name = (*family + " " + style).toStdString();

    test::clickWidget(*window->textFontButton());
    QFontDialog* panel = window->fontPanel();
    ASSERT_NE(panel, nullptr);
    panel->setCurrentFont(QFontDatabase::font(*family, style, 12));
    EXPECT_EQ(model.font(), name);
    panel->hide();
    model.setFont("DejaVu Sans Mono Oblique");
    model.setFont(name);
    EXPECT_EQ(model.font(), name);
    test::clickWidget(*window->textFontButton());
    EXPECT_EQ(panel->currentFont().family().toStdString(), family->toStdString());
    EXPECT_EQ(QFontDatabase::styleString(panel->currentFont()).toStdString(), style.toStdString());
}

// Without a font file the overlay is drawn in the default font: the panel opens on that face, and
// a click on a size alone keeps the face the output draws.
TEST_F(OverlaysWindowTest, OnAFreshStartTheFontPanelOpensOnTheDefaultFontInUse)
{
    ASSERT_EQ(model.font(), "");
    // The renderer draws the application's default font for the empty name.
    const QFontInfo drawn{QFont()};
    test::clickWidget(*window->textFontButton());
    QFontDialog* panel = window->fontPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentFont().family().toStdString(), drawn.family().toStdString());
    EXPECT_EQ(QFontDatabase::styleString(panel->currentFont()).toStdString(), drawn.styleName().toStdString());
    EXPECT_EQ(model.font(), "");

    // The size list is the panel's list of numbers.
    QListView* sizes = nullptr;
    for (QListView* list : panel->findChildren<QListView*>())
        if (list->model() && list->model()->rowCount() > 1 && list->model()->index(0, 0).data().toString().toInt() > 0)
            sizes = list;
    ASSERT_NE(sizes, nullptr);
    const QModelIndex other = sizes->model()->index(sizes->currentIndex().row() == 1 ? 2 : 1, 0);
    const QRect place = sizes->visualRect(other);
    ASSERT_FALSE(place.isEmpty());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(place.center()), sizes->viewport()->mapToGlobal(QPointF(place.center())),
                          Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(sizes->viewport(), &event);
    }
    ASSERT_NE(model.font(), "") << "the click on a size reached the panel";
    const std::optional<QFont> font = installedOverlayFont(model.font());
    ASSERT_TRUE(font.has_value());
    const QFontInfo chosen(*font);
    EXPECT_EQ(chosen.family().toStdString(), drawn.family().toStdString());
    EXPECT_EQ(chosen.styleName().toStdString(), drawn.styleName().toStdString());
}

TEST_F(OverlaysWindowTest, TheImageWellTakesOnePictureAndHandsItsPathToTheModel)
{
    const std::string picture = (test::TempHome::path() / "logo.PNG").string();
    std::ofstream(picture) << "x";
    const auto drop = [&](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        return window->imageSourceView()->acceptsDrag(&data) && window->imageSourceView()->performDrop(&data);
    };
    const uint32_t before = model.imageCount();
    EXPECT_FALSE(drop({QString::fromStdString(picture), QString::fromStdString(picture)}));
    EXPECT_FALSE(drop({QString::fromStdString((test::TempHome::path() / "notes.txt").string())}));
    EXPECT_EQ(model.imageCount(), before);
    EXPECT_TRUE(drop({QString::fromStdString(picture)}));
    EXPECT_EQ(model.imagePath(), picture);
    EXPECT_EQ(model.imageCount(), before + 1);
    window->imageSourceView()->onDeleteMenu();
    EXPECT_EQ(model.imagePath(), "");
}

// Cameras come and go while the program runs: the window looks at the cameras present about once
// a second, and a change gives a notice that rebuilds the pop-ups.
TEST_F(OverlaysWindowTest, CamerasThatComeAndGoGiveANoticeAndThePopUpsChooseForTheInput)
{
    auto input = std::make_shared<PIPVideoInput>();
    std::vector<std::string> present = {"Camera A"};
    window->setDeviceScanner([&] { return present; });
    window->setPIPVideoInput(input);
    EXPECT_EQ(itemsOf(*window->videoInputDeviceSelect()).front(), (std::pair<QString, int32_t>{"Default", -1}));
    EXPECT_EQ(window->videoInputDeviceSelect()->selectedTag(), -1);
    using Items = std::vector<std::pair<QString, int32_t>>;
    EXPECT_EQ(itemsOf(*window->videoInputQualitySelect()), (Items{{"High", 0}, {"Medium", 1}, {"Low", 2}}));

    const auto aSecond = [&] {
        for (int tick = 0; tick < 60; ++tick)
            window->updateGUI();
    };
    aSecond();
    EXPECT_EQ(window->deviceNotices(), 0) << "nothing changed";
    present = {"Camera A", "Camera B"};
    aSecond();
    EXPECT_EQ(window->deviceNotices(), 1) << "one came";
    present = {"Camera B"};
    aSecond();
    EXPECT_EQ(window->deviceNotices(), 2) << "one went";

    window->videoInputQualitySelect()->chooseItemAtIndex(2);
    EXPECT_EQ(input->quality(), PIPVideoInput::kQualityLow);
    window->videoInputDeviceSelect()->chooseItemAtIndex(0);
    EXPECT_EQ(input->selectedDevice(), -1);
    window->setPIPVideoInput(nullptr);
}

TEST_F(OverlaysWindowTest, ReadOutsShowTheKnobsInPercent)
{
    NSCustomKnob knob(QRect(0, 0, 30, 30));
    const struct {
        double min, max, value;
        std::function<QString(const NSCustomKnob&)> format;
        QString expected;
    } cases[] = {
        {0, 1, 0, &NSOverlaysWindowController::percent100_100StringForKnob, "-100%"},
        {0, 1, 0.5, &NSOverlaysWindowController::percent100_100StringForKnob, "0%"},
        {-0.8, 0.8, -0.4,
         [](const NSCustomKnob& k) { return NSOverlaysWindowController::percentStringForKnob(k, -50, 50); }, "-25%"},
        {0.1, 1, 0.55,
         [](const NSCustomKnob& k) { return NSOverlaysWindowController::percentStringForKnob(k, 10, 100); }, "55%"},
        {0, 1, 0.125, &NSOverlaysWindowController::percent0_100StringForKnob, "13%"},
    };
    for (const auto& c : cases) {
        knob.setMinValue(c.min);
        knob.setMaxValue(c.max);
        knob.setDoubleValue(c.value);
        EXPECT_EQ(c.format(knob), c.expected) << c.value;
    }
}

// Every widget comes back from the user defaults, so a relaunch shows and draws what was set.
TEST_F(OverlaysWindowTest, ANewWindowComesBackFromTheUserDefaults)
{
    fromMIDI(145, 1.0);
    fromMIDI(155, 0.3);
    window->quartzCompositionBlendModeSelect()->chooseItemAtIndex(13);
    window->setText("Again");
    window->setColor(Qt::red);
    OverlayStateModel relaunched;
    NSOverlaysWindowController again(relaunched, *defaults, {{"None", 0}});
    OverlayStateModel::TextSnapshot text;
    relaunched.textSnapshot(text);
    EXPECT_EQ(again.textEnableButton()->state(), 1);
    EXPECT_EQ(text.attributes._textOverlayEnabled, 1u);
    EXPECT_EQ(relaunched.text(), "Again");
    EXPECT_DOUBLE_EQ(text.attributes._colorRed, 1.0);
    EXPECT_DOUBLE_EQ(text.attributes._colorGreen, 0.0);
    OverlayStateModel::CompositionSnapshot composition;
    relaunched.compositionSnapshot(composition);
    EXPECT_NEAR(composition.attributes._quartzCompositionOverlayOpacity, 0.3, 1e-6);
    EXPECT_EQ(composition.attributes._quartzCompositionBlendMode, 17);
}

}  // namespace
}  // namespace prasket
