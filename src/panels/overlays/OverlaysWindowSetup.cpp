// The overlays window's widgets: one titled box per overlay, each built by its own function, with
// the knobs' ranges, defaults, styles, user defaults and control keys, the pop-ups' items, the
// labels and the value read-outs that show a knob's value while it moves.
#include <QLineEdit>
#include <QPalette>

#include <cmath>

#include "effects/BlendModeNames.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayStateModel.h"
#include "panels/overlays/ImageSourceView.h"
#include "panels/overlays/NSOverlaysWindowController.h"
#include "panels/overlays/OverlayFXManager.h"
#include "platform/UserDefaults.h"
#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBox.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

// A knob of the window: range, Ctrl-click defaults (the second replaced when given), style,
// user default and control key, its caption and how its read-out shows it.
struct NSOverlaysWindowController::KnobLayout {
    // Address of the window's member that makeKnob fills in, so a table row can name the knob
    // before it exists.
    NSCustomKnob** knob;
    QPoint at;
    double minValue, maxValue;
    // An empty first default leaves the knob's own defaults. The second is applied after the
    // first, so it replaces just the one of the pair.
    std::optional<double> defaultValue, defaultValue2;
    int32_t style;
    // May be null for a knob without a saved value; makeKnob then sets no key.
    const char* userDefault;
    const char* controlKey;
    const char* caption;
    // A plain function pointer, which can be copied into the reporter's action and outlive the
    // table row. Null leaves the caption as fixed text.
    QString (*readOut)(const NSCustomKnob&);
};

// A box's place in the window's content view.
struct NSOverlaysWindowController::Section {
    QRect frame;
};

namespace {

// Side title bar on the left, then two rows of boxes.
constexpr int kTitleBar = 18;
constexpr int kGap = 8;
// Wide enough for the four-knob row: the last knob starts at 14 + 3 * 56 = 182 and ends at 212.
constexpr int kWideBox = 244;
constexpr int kNarrowBox = 120;
constexpr int kTopRowHeight = 156;
// Lower than the top row, whose boxes have an effect row below the knobs.
constexpr int kBottomRowHeight = 128;
constexpr int kKnobSize = 30;
// The knob row of a box: four knobs 52 points apart with captions below.
constexpr int kKnobRowY = 78;
// Captions are 52 wide (kKnobSize + 22), so this step leaves 4 points between neighbouring
// captions.
constexpr int kKnobStep = 56;
constexpr QSize kEnableSize(50, 16);
constexpr QSize kOutputSize(28, 16);

QPoint knobAt(int index, int y = kKnobRowY)
{
    // Indexes 0 to 3 give x = 14, 70, 126 and 182.
    return QPoint(14 + index * kKnobStep, y);
}

QString percentText(double value)
{
    // Halves away from zero, as the read-outs round.
    return QString("%1%").arg(static_cast<long>(std::lround(value)));
}

// The read-outs of the knobs: a place from the middle, a size from a tenth.
QString offsetPercent(const NSCustomKnob& knob)
{
    // Shows the place within the travel, whatever the knob's range: on a knob from -0.8 to 0.8,
    // the value 0.4 is three quarters of the way and reads -50 + 100 * 0.75 = 25%.
    return NSOverlaysWindowController::percentStringForKnob(knob, -50, 50);
}

QString scalePercent(const NSCustomKnob& knob)
{
    // Fits the scale knobs, which run from 0.1 to 1: halfway is the value 0.55 and reads 10 + 90 *
    // 0.5 = 55%.
    return NSOverlaysWindowController::percentStringForKnob(knob, 10, 100);
}

}  // namespace

QString NSOverlaysWindowController::percent0_100StringForKnob(const NSCustomKnob& knob)
{
    // Reads the position in the range, not the value itself: the text size knob runs from 0.2 to
    // 1.4, so its default of 0.5 is at 0.3 / 1.2 = 0.25 and reads 25%.
    return percentText(100.0f * float(knob.normalisedDoubleValue()));
}

QString NSOverlaysWindowController::percent100_100StringForKnob(const NSCustomKnob& knob)
{
    // Stretches 0..1 to -100..100 with the middle at zero: 0.5 reads 0% and 0.75 reads 50%.
    return percentText(100.0f * (2.0f * float(knob.normalisedDoubleValue()) - 1.0f));
}

QString NSOverlaysWindowController::percentStringForKnob(const NSCustomKnob& knob, double minValue, double maxValue)
{
    const float n = float(knob.normalisedDoubleValue());
    // Interpolates between the two ends given by the caller, which need not match the knob's own
    // minimum and maximum.
    return percentText(float(minValue) + (float(maxValue) - float(minValue)) * n);
}

void NSOverlaysWindowController::addOverlayFXToMenu(NSCustomPopUpButton& menu)
{
    // The list order is the order on screen and differs from the tag order: tag 5 sits at index 3.
    // Code that goes by position, such as a control's steps, follows this list, while the settings
    // keep the tag. A tag without a title gets no item.
    for (const uint32_t tag : {0u, 1u, 2u, 5u, 3u, 4u, 6u})
        if (const std::optional<std::string> title = OverlayEffectUtils::shared().getTitleForTag(tag))
            menu.addItem(QString::fromStdString(*title), int32_t(tag));
}

void NSOverlaysWindowController::addFXBlendModesToMenu(NSCustomPopUpButton& menu)
{
    // Modes 12 to 15 are left out, so from there on the position in the menu and the mode differ:
    // mode 16 would sit at index 12. The mode has to be read from the item's tag, never from its
    // index.
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode)
        if (mode <= 11 || mode >= 16) menu.addItem(QString::fromLatin1(stringForBlendMode(mode)), int32_t(mode));
}

RoundedBox* NSOverlaysWindowController::makeBox(const Section& section, const QString& title)
{
    auto* box = new RoundedBox(section.frame, _overlayWindow->contentView());
    box->setTitle(title);
    return box;
}

NSCustomButton* NSOverlaysWindowController::makeEnableButton(QWidget* parent, QPoint at, const std::string& defaultKey,
                                                             const std::string& controlKey)
{
    auto* button = new NSCustomButton(QRect(at, kEnableSize), parent);
    button->setCBType(43);
    button->setTitle("Enable");
    button->setControlKey(controlKey);
    // The saved state is put on the button before syncState, so that what syncState passes on is
    // the restored state. The callers attach the action after this returns, so restoring cannot
    // run it.
    button->setState(_defaults.boolForKey(defaultKey) ? 1 : 0);
    button->syncState();
    return button;
}

NSCustomPopUpButton* NSOverlaysWindowController::makeOutputPopUp(QWidget* parent, QPoint at,
                                                                 const std::string& controlKey)
{
    auto* popUp = new NSCustomPopUpButton(QRect(at, kOutputSize), parent);
    popUp->setRecessed(true);
    popUp->setAbbreviated(true);
    // Position and tag differ here: a control at 0 picks index 0, which is tag 2, at 0.5 index 1,
    // which is Left with tag 0, and at 1 index 2, which is Right with tag 1. Changing the order
    // would change what the control positions mean.
    popUp->addItem("Output", 2);
    popUp->addItem("Left", 0);
    popUp->addItem("Right", 1);
    popUp->setControlKey(controlKey);
    return popUp;
}

NSCustomKnob* NSOverlaysWindowController::makeKnob(QWidget* parent, const KnobLayout& layout)
{
    auto* knob = new NSCustomKnob(QRect(layout.at, QSize(kKnobSize, kKnobSize)), parent);
    // The range is set before the defaults, the saved-value key and the control, since a
    // normalised position has meaning only against the range.
    knob->setMinValue(layout.minValue);
    knob->setMaxValue(layout.maxValue);
    if (layout.defaultValue) knob->setDefaultValues(*layout.defaultValue);
    if (layout.defaultValue2) knob->setDefaultValue2(*layout.defaultValue2);
    knob->setKnobStyle(layout.style);
    knob->setUserDefaults(&_defaults);
    if (layout.userDefault) knob->setUserDefaultsKey(layout.userDefault);
    knob->setControlKey(layout.controlKey);
    // Done after the range, defaults and user default key are in place, so the control starts from
    // the knob's resulting position. A knob without a control map helper skips it.
    if (ControlMapHelper* helper = knob->controlMapHelper()) helper->syncWithDouble(knob->normalisedDoubleValue());
    *layout.knob = knob;

    // Starts 11 left of the knob and is 22 wider, which puts the caption's middle under the
    // knob's: -11 + 52 / 2 = 15 = 30 / 2. It begins one point below the knob.
    const QRect captionFrame(layout.at.x() - 11, layout.at.y() + kKnobSize + 1, kKnobSize + 22, 14);
    auto* caption = new CustomLabel(captionFrame, parent);
    caption->setString(layout.caption);
    if (layout.readOut) {
        // The reporter is shared by the knob and the window's list. Its action copies the knob
        // pointer and the read-out function instead of referring to the layout, which is a
        // temporary table row gone by the time the knob moves.
        auto reporter = std::make_shared<TitledValueReporter>();
        reporter->setLabel(caption);
        reporter->setActionObject(ActionObject<TitledValueReporter>::actionObject(
            [knob, readOut = layout.readOut](TitledValueReporter* sender) { sender->showValue(readOut(*knob)); }));
        knob->setValueReporter(reporter);
        _valueReporters.push_back(std::move(reporter));
    }
    return knob;
}

void NSOverlaysWindowController::registerForNotifications(const EdgeEffectItems& edgeEffects)
{
    // The top row starts at y = 8 and the bottom row at 8 + 156 + 8 = 172. Boxes start at x = 18 +
    // 8 = 26, clear of the title bar.
    const int topY = kGap, bottomY = kGap + kTopRowHeight + kGap;
    const int left = kTitleBar + kGap;
    buildTextSection({QRect(left, topY, kWideBox, kTopRowHeight)});
    buildImageSection({QRect(left + kWideBox + kGap, topY, kWideBox, kTopRowHeight)});
    buildQuartzCompositionSection({QRect(left, bottomY, kNarrowBox, kBottomRowHeight)});
    buildVideoInputSection({QRect(left + kNarrowBox + kGap, bottomY, kWideBox, kBottomRowHeight)});
    buildBorderFillSection({QRect(left + kNarrowBox + kWideBox + 2 * kGap, bottomY, kNarrowBox, kBottomRowHeight)},
                           edgeEffects);
    // Must follow the text and image sections, which create the effect pop-ups and value knobs
    // that it fills and hands to the managers.
    buildEffects();
}

void NSOverlaysWindowController::addKnobs(QWidget* box, const std::vector<KnobLayout>& layouts,
                                          std::function<void()> action)
{
    // Every knob in a table shares one handler, copied into each knob's action. The handler gets
    // no sender, so it cannot tell which knob moved.
    for (const KnobLayout& layout : layouts)
        makeKnob(box, layout)->setAction(ActionObject<NSCustomKnob>::actionObject([action](NSCustomKnob*) {
            action();
        }));
}

// Creates the widgets and returns them through the references, which are the window's members.
// They have no items, control key or action until buildEffects has run.
void NSOverlaysWindowController::buildEffectRow(QWidget* box, NSCustomPopUpButton*& select, NSCustomKnob*& value1)
{
    auto* fxLabel = new CustomLabel(QRect(8, 128, 22, 14), box);
    fxLabel->setString("FX");
    fxLabel->setTextAlignment(1);
    select = new NSCustomPopUpButton(QRect(36, 126, 120, 18), box);
    value1 = new NSCustomKnob(QRect(166, 120, 26, 26), box);
}

void NSOverlaysWindowController::buildTextSection(const Section& section)
{
    RoundedBox* box = makeBox(section, "Text");
    // One handler serves the enable button, the output pop-up and the four knobs of this box; the
    // font, colour and text entries have their own.
    const auto action = [this] { onTextControls(); };
    _textEnabled = makeEnableButton(box, {8, 24}, "textOverlayEnabled", "TextOverlayEnable");
    _textEnabled->setAction(ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    _textOutputChannel = makeOutputPopUp(box, {64, 24}, "TextOverlayOutput");
    _textOutputChannel->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([action](NSCustomPopUpButton*) { action(); }));
    _textFontButton = new NSCustomButton(QRect(104, 22, 56, 20), box);
    _textFontButton->setCBType(35);
    _textFontButton->setInstantaneous(true);
    _textFontButton->setTitle("Font");
    _textFontButton->setAction(ActionObject<NSCustomButton>::actionObject([this](NSCustomButton*) { onFontSelect(); }));
    _textColorWell = new NSCustomColorWell(QRect(168, 22, 66, 20), box);
    _textColorWell->setAction(
        ActionObject<NSCustomColorWell>::actionObject([this](NSCustomColorWell* well) { onTextColor(well->color()); }));

    // A plain Qt widget, owned and deleted by the box as its parent.
    _text = new QLineEdit(box);
    _text->setGeometry(8, 48, kWideBox - 16, 22);
    _text->setFrame(false);
    _text->setPlaceholderText("Overlay text");
    QPalette palette = _text->palette();
    palette.setColor(QPalette::Base, ColorManager::getColor(6));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    _text->setPalette(palette);
    // textEdited is sent for the user's typing but not for setText, so text put in by the program
    // does not come back through onTextChanged.
    QObject::connect(_text, &QLineEdit::textEdited, [this] { onTextChanged(); });

    // clang-format off
    addKnobs(box, {
        {&_textOpacity, knobAt(0), 0, 1, 1, 0, 2, "textOverlayOpacity", "TextOverlayOpacity", "Mix",
         percent0_100StringForKnob},
        {&_textHeight, knobAt(1), 0.2, 1.4, 0.5, {}, 1, "textOverlayHeight", "TextOverlayHeight", "Size",
         percent0_100StringForKnob},
        {&_textX, knobAt(2), -0.8, 0.8, 0, {}, 0, "textOverlayPositionX", "TextOverlayPositionX", "X", offsetPercent},
        {&_textY, knobAt(3), -0.8, 0.8, 0, {}, 0, "textOverlayPosition", "TextOverlayPosition", "Y", offsetPercent},
    }, action);
    // clang-format on
    buildEffectRow(box, _textFXSelect, _textFXValue1);
}

void NSOverlaysWindowController::buildImageSection(const Section& section)
{
    RoundedBox* box = makeBox(section, "Image");
    const auto action = [this] { onImageControls(); };
    _imageEnable = makeEnableButton(box, {8, 24}, "imageOverlayEnabled", "ImageOverlayEnable");
    _imageEnable->setAction(ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    _imageOutputChannel = makeOutputPopUp(box, {64, 24}, "ImageOverlayOutput");
    _imageOutputChannel->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([action](NSCustomPopUpButton*) { action(); }));
    _imageSourceView = new ImageSourceView(box);
    _imageSourceView->setGeometry(120, 22, 116, 50);
    // The source has its own handler, so turning a knob does not go through the handler for a
    // newly chosen image.
    _imageSourceView->setAction([this](MediaSourceView*) { onImageSource(); });

    // clang-format off
    addKnobs(box, {
        {&_imageOpacity, knobAt(0), 0, 1, 1, 0, 2, "imageOverlayOpacity", "ImageOverlayOpacity", "Mix",
         percent0_100StringForKnob},
        {&_imageScale, knobAt(1), 0.1, 1, 1, {}, 1, "imageOverlayScale", "ImageOverlayScale", "Scale", scalePercent},
        {&_imagePositionX, knobAt(2), 0, 1, 0.5, {}, 0, "imageOverlayX", "ImageOverlayPositionX", "X", offsetPercent},
        {&_imagePositionY, knobAt(3), 0, 1, 0.5, {}, 0, "imageOverlayY", "ImageOverlayPositionY", "Y", offsetPercent},
    }, action);
    // clang-format on
    buildEffectRow(box, _imageFXSelect, _imageFXValue1);
}

void NSOverlaysWindowController::buildQuartzCompositionSection(const Section& section)
{
    RoundedBox* box = makeBox(section, "Composition");
    const auto action = [this] { onQuartzCompositionControls(); };
    _quartzCompositionEnable =
        makeEnableButton(box, {8, 24}, "quartzCompositionOverlayEnabled", "QuartzCompositionOverlayEnable");
    _quartzCompositionEnable->setAction(
        ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    _quartzCompositionBlendMode = new NSCustomPopUpButton(QRect(QPoint(64, 24), kOutputSize), box);
    _quartzCompositionBlendMode->setAbbreviated(true);
    addFXBlendModesToMenu(*_quartzCompositionBlendMode);
    // The saved number is a position in the menu, not a blend mode; the two differ beyond the
    // modes that addFXBlendModesToMenu leaves out.
    const long blendIndex = _defaults.integerForKey("quartzCompositionOverlayBlendMode");
    // A saved position outside the menu, as after the list got shorter, is ignored and leaves the
    // pop-up as it was built. The action is attached afterwards, so restoring does not run the
    // handler.
    if (blendIndex >= 0 && blendIndex < _quartzCompositionBlendMode->numberOfItems())
        _quartzCompositionBlendMode->selectItemAtIndex(int(blendIndex));
    _quartzCompositionBlendMode->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([action](NSCustomPopUpButton*) { action(); }));
    // Compositions are ISF shaders here.
    _quartzCompositionSourceView = new MediaSourceView(box);
    _quartzCompositionSourceView->setGeometry(8, 48, 62, 62);
    // The extension without its dot; it is the single one this source view is given.
    _quartzCompositionSourceView->setMediaExtensions({"fs"});
    _quartzCompositionSourceView->setAction([this](MediaSourceView*) { onQuartzCompositionSource(); });
    // clang-format off
    addKnobs(box, {
        {&_quartzCompositionOpacity, QPoint(80, 60), 0, 1, 1, 0, 2, "quartzCompositionOverlayOpacity",
         "QuartzCompositionOverlayOpacity", "Mix", percent0_100StringForKnob},
    }, action);
    // clang-format on
}

void NSOverlaysWindowController::buildVideoInputSection(const Section& section)
{
    RoundedBox* box = makeBox(section, "Camera");
    const auto action = [this] { onVideoInputControls(); };
    _videoInputEnabled = makeEnableButton(box, {8, 24}, "videoInputOverlayEnabled", "VideoInputOverlayEnable");
    _videoInputEnabled->setAction(ActionObject<NSCustomButton>::actionObject([action](NSCustomButton*) { action(); }));
    // Left empty here, like the quality pop-up below. updateVideoInputDeviceSelect fills both once
    // there is a camera input, and again whenever the devices change.
    _videoInputDeviceSelect = new NSCustomPopUpButton(QRect(64, 23, kWideBox - 72, 18), box);
    _videoInputDeviceSelect->setAction(ActionObject<NSCustomPopUpButton>::actionObject(
        [this](NSCustomPopUpButton*) { onPIPVideoInputDevicePopUpButton(); }));
    auto* qualityLabel = new CustomLabel(QRect(8, 48, 22, 14), box);
    qualityLabel->setString("Q.");
    qualityLabel->setTextAlignment(1);
    _videoInputQualitySelect = new NSCustomPopUpButton(QRect(36, 46, 80, 18), box);
    _videoInputQualitySelect->setAction(ActionObject<NSCustomPopUpButton>::actionObject(
        [this](NSCustomPopUpButton*) { onPIPVideoInputQualityPopUpButton(); }));

    // Raised by 6 because this box is 128 high: the knobs start at 72 and their captions end at 72
    // + 30 + 1 + 14 = 117.
    const int y = kKnobRowY - 6;
    // clang-format off
    addKnobs(box, {
        {&_videoInputOpacity, knobAt(0, y), 0, 1, 1, 0, 2, "videoInputOverlayOpacity", "VideoInputOverlayOpacity",
         "Mix",
         percent0_100StringForKnob},
        {&_videoInputScale, knobAt(1, y), 0.1, 1, 1, {}, 1, "videoInputOverlayScale", "VideoInputOverlayScale", "Scale",
         scalePercent},
        {&_videoInputPositionX, knobAt(2, y), 0, 1, 0.5, {}, 0, "videoInputOverlayX", "VideoInputOverlayPositionX", "X",
         percent100_100StringForKnob},
        {&_videoInputPositionY, knobAt(3, y), 0, 1, 0.5, {}, 0, "videoInputOverlayY", "VideoInputOverlayPositionY", "Y",
         percent100_100StringForKnob},
    }, action);
    // clang-format on
}

void NSOverlaysWindowController::buildBorderFillSection(const Section& section, const EdgeEffectItems& edgeEffects)
{
    RoundedBox* box = makeBox(section, "Border Fill");
    _borderFillEnabled = makeEnableButton(box, {8, 24}, "borderFillOverlayEnabled", "BorderFillOverlayEnableKey");
    _borderFillEnabled->setAction(
        ActionObject<NSCustomButton>::actionObject([this](NSCustomButton*) { onBorderFill(); }));
    _borderFillSelect = new NSCustomPopUpButton(QRect(8, 48, kNarrowBox - 16, 18), box);
    // Titles and tags come from the caller, in the caller's order. The saved choice and the
    // control's steps both go by position, so reordering this list changes what an earlier saved
    // number selects.
    for (const auto& [title, tag] : edgeEffects)
        _borderFillSelect->addItem(QString::fromStdString(title), tag);
    const long index = _defaults.integerForKey("borderFillOverlaySelect");
    if (index >= 0 && index < _borderFillSelect->numberOfItems()) _borderFillSelect->selectItemAtIndex(int(index));
    _borderFillSelect->setControlKey("BorderFillOverlaySelectKey");
    // The control is told the restored position after the key is set and the items are in, since
    // the normalised value depends on how many items there are.
    if (ControlMapHelper* helper = _borderFillSelect->controlMapHelper())
        helper->syncWithDouble(_borderFillSelect->normalisedValue());
    _borderFillSelect->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([this](NSCustomPopUpButton*) { onBorderFill(); }));
}

void NSOverlaysWindowController::buildEffects()
{
    // The settings and the manager pointers are held by reference, so the loop below stores the
    // new managers in the window's members and not in copies.
    const struct {
        NSCustomPopUpButton* select;
        NSCustomKnob* value1;
        const char *selectKey, *valueKey;
        OverlayEffectSettings& settings;
        std::unique_ptr<OverlayFXManager>& manager;
    } overlays[] = {
        {_textFXSelect, _textFXValue1, "TextOverlayFXSelect", "TextOverlayFXValue1", _model.textEffect(),
         _textFXManager},
        {_imageFXSelect, _imageFXValue1, "ImageOverlayFXSelect", "ImageOverlayFXValue1", _model.imageEffect(),
         _imageFXManager},
    };
    for (const auto& overlay : overlays) {
        overlay.value1->setKnobStyle(0);
        overlay.value1->setControlKey(overlay.valueKey);
        // The items and both control keys go in before the manager gets the widgets:
        // setGUIControls mirrors the pop-up's items, selects the settings' effect by its tag and
        // syncs the control maps, so what is missing then would be passed over.
        addOverlayFXToMenu(*overlay.select);
        overlay.select->setControlKey(overlay.selectKey);
        // Each manager keeps a reference to its overlay's settings in the model, so the model has
        // to outlive the manager.
        overlay.manager = std::make_unique<OverlayFXManager>(overlay.settings);
        overlay.manager->setGUIControls(overlay.select, overlay.value1);
    }
}

}  // namespace prasket
