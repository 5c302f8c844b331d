/*
 * Carries overlay settings between the window's widgets, the overlay state model and the user
 * defaults. The on... handlers read the widgets, write the model and store part of the values; in
 * the other direction updateGUI runs followModel, which reads model snapshots and moves the
 * widgets that differ. The _shown... counters hold the model change last shown, so the text and
 * the source wells are reloaded only after a change made elsewhere. At creation the widgets must
 * be built first, then filled, and only then pushed to the model.
 */
#include "panels/overlays/NSOverlaysWindowController.h"

#include <QFontDialog>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>
#include <sstream>

#include "effects/BlendModeNames.h"
#include "overlays/OverlayFonts.h"
#include "overlays/OverlayStateModel.h"
#include "panels/overlays/ImageSourceView.h"
#include "panels/overlays/OverlayFXManager.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

namespace {

// Two rows of boxes right of the side title bar.
constexpr QSize kWindowSize(530, 8 + 156 + 8 + 128 + 8);

// "red green blue alpha" in 0..1; white when the text does not read.
QColor colorFromDefault(const platform::UserDefaults& defaults, const std::string& key)
{
    // Red, green and blue must all read, and each is clamped: "0.2 2 -1" gives 0.2, 1 and 0 with
    // alpha 1.
    std::istringstream text(defaults.stringForKey(key));
    double red = 1, green = 1, blue = 1, alpha = 1;
    if (!(text >> red >> green >> blue)) return Qt::white;
    // A failed read can leave 0 in alpha, which would make the colour transparent, so it is set
    // back to 1.
    if (!(text >> alpha)) alpha = 1;
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(float(unit(red)), float(unit(green)), float(unit(blue)), float(unit(alpha)));
}

// Every store rewrites the preferences file, and what equals the registered value is not the
// user's change: only a different text is stored.
void store(platform::UserDefaults& defaults, const std::string& key, const std::string& text)
{
    if (defaults.stringForKey(key) != text) defaults.setString(text, key);
}

// A string literal as the third argument would pick this overload, because pointer to bool beats
// the conversion to std::string. Pass text as a std::string.
void store(platform::UserDefaults& defaults, const std::string& key, bool on)
{
    if (defaults.boolForKey(key) != on) defaults.setBool(on, key);
}

void store(platform::UserDefaults& defaults, const std::string& key, int number)
{
    if (defaults.integerForKey(key) != number) defaults.setInteger(number, key);
}

void saveColor(platform::UserDefaults& defaults, const QColor& color, const std::string& key)
{
    // What this colour reads back as: unchanged colours are not stored again.
    if (colorFromDefault(defaults, key).rgba() == color.rgba()) return;
    // The check above compares 8-bit channels, so the stream's six digits are enough: 128/255 is
    // written as 0.501961 and reads back as 128. White is not written over unreadable text, since
    // that already reads back as white.
    std::ostringstream text;
    text << color.redF() << ' ' << color.greenF() << ' ' << color.blueF() << ' ' << color.alphaF();
    defaults.setString(text.str(), key);
}

// The knob moves to a value set behind its back (clamped to its range) and its control follows.
void followKnob(NSCustomKnob* knob, double value)
{
    // The clamp comes before the comparison. With a range of 0 to 1 and a model value of 1.4, a
    // knob already at 1 counts as up to date; comparing the raw 1.4 would move the knob and sync
    // its control on every poll.
    const double shown = std::clamp(value, knob->minValue(), knob->maxValue());
    if (shown == knob->doubleValue()) return;
    knob->setDoubleValue(shown);
    if (ControlMapHelper* helper = knob->controlMapHelper()) helper->syncWithDouble(knob->normalisedDoubleValue());
}

// The fallback is used when the pop-up has no selected tag: the callers pass 2 for output channels
// and 0 for the blend mode and border fill. A negative tag wraps to a large unsigned number, and
// onBorderFill casts it back.
uint32_t selectedTag(const NSCustomPopUpButton* popUp, int32_t otherwise)
{
    return uint32_t(popUp->selectedTag().value_or(otherwise));
}

}  // namespace

NSOverlaysWindowController::NSOverlaysWindowController(OverlayStateModel& model, platform::UserDefaults& defaults,
                                                       const EdgeEffectItems& edgeEffects)
    : _model(model), _defaults(defaults)
{
    _overlayWindow = std::make_unique<HUDWindowHorizontal>(QRect(QPoint(), kWindowSize));
    _overlayWindow->setHasDoubleTitleBar(false);
    _overlayWindow->setTitle("Overlays");
    _overlayWindow->setWindowTitle("Overlays");
    // Only the saved position is restored; the size stays kWindowSize. A frame that lies on no
    // present screen is dropped and the window is centred instead.
    if (const std::optional<QRect> frame = platform::savedWindowFrame(_defaults, kFrameName);
        frame && platform::frameIsOnAScreen(*frame))
        _overlayWindow->move(frame->topLeft());
    else if (const QScreen* screen = _overlayWindow->screen())
        _overlayWindow->move(screen->availableGeometry().center() - _overlayWindow->rect().center());

    // The widget pointers are null until this call, so it has to precede every line below that
    // uses them.
    registerForNotifications(edgeEffects);
    _textColorWell->setColor(colorFromDefault(_defaults, "textOverlayTextColor"));
    _text->setText(QString::fromStdString(_defaults.stringForKey("textOverlayText")));
    // The wells show the sources the state files brought back.
    _imageSourceView->setImageSourceWithFile(_model.imagePath());
    _quartzCompositionSourceView->setMediaSourceWithFile(_model.compositionPath());
    // Must follow the filling of the widgets: the handlers also store what they read, so an empty
    // text field here would overwrite the saved text.
    pushWidgetsToModel();
    if (_defaults.boolForKey("overlaysWindowVisible")) showWindow();
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the complete types.
NSOverlaysWindowController::~NSOverlaysWindowController() = default;

void NSOverlaysWindowController::showWindow()
{
    _overlayWindow->show();
    _overlayWindow->raise();
}

void NSOverlaysWindowController::setWindowVisible(bool visible)
{
    if (visible != _overlayWindow->isVisible()) {
        if (visible)
            showWindow();
        else
            _overlayWindow->hide();
    }
    // Runs even when the visibility did not change, so the current frame is stored as well.
    saveWindowState();
}

void NSOverlaysWindowController::toggleWindow()
{
    setWindowVisible(!_overlayWindow->isVisible());
}

void NSOverlaysWindowController::saveWindowState()
{
    _defaults.setBool(_overlayWindow->isVisible(), "overlaysWindowVisible");
    platform::saveWindowFrame(_defaults, kFrameName, _overlayWindow->geometry());
}

// Everything the widgets hold goes to the model once at creation, so the frame draws what the
// window shows from the first frame on.
void NSOverlaysWindowController::pushWidgetsToModel()
{
    onTextChanged();
    onTextControls();
    onTextColor(_textColorWell->color());
    onImageControls();
    onQuartzCompositionControls();
    onVideoInputControls();
    onBorderFill();
    // The image and composition paths are not pushed, because the constructor has just taken them
    // from the model. Adopting the counters last keeps the first followModel from treating the
    // changes made so far as someone else's.
    _shownTextCount = _model.textCount();
    _shownImageCount = _model.imageCount();
    _shownCompositionCount = _model.compositionCount();
}

void NSOverlaysWindowController::onTextChanged()
{
    const std::string text = _text->text().toStdString();
    _model.setText(text);
    store(_defaults, "textOverlayText", text);
    // Taking over the counter marks this text as already shown, so followModel does not write it
    // back into the field.
    _shownTextCount = _model.textCount();
}

void NSOverlaysWindowController::setText(const std::string& text)
{
    _text->setText(QString::fromStdString(text));
    onTextChanged();
}

void NSOverlaysWindowController::onTextControls()
{
    // Any control of the group resends the whole group. Of these values only the on/off state is
    // stored in the defaults here; the others go to the model alone.
    _model.setTextEnabled(_textEnabled->state() == 1);
    store(_defaults, "textOverlayEnabled", _textEnabled->state() == 1);
    _model.setTextOutputChannel(selectedTag(_textOutputChannel, 2));
    _model.setTextHeight(_textHeight->doubleValue());
    _model.setTextPosition(_textX->doubleValue(), _textY->doubleValue());
    _model.setTextOpacity(_textOpacity->doubleValue());
}

void NSOverlaysWindowController::onTextColor(const QColor& color)
{
    // The model takes no alpha, while the stored default keeps it as a fourth number.
    const QColor rgb = color.toRgb();
    _model.setTextColour(rgb.redF(), rgb.greenF(), rgb.blueF());
    saveColor(_defaults, rgb, "textOverlayTextColor");
}

void NSOverlaysWindowController::setColor(const QColor& color)
{
    _textColorWell->setColor(color);
    onTextColor(color);
}

// One live panel, as the desktop's font panel: every choice in it is the overlay's font at once
// (the face too), and the Font button brings it back to the front on the current font.
void NSOverlaysWindowController::onFontSelect()
{
    // The overlay window is the dialog's parent and deletes it. The QPointer then turns null, so a
    // later call would build a new panel rather than use a dead one.
    if (!_fontPanel) {
        _fontPanel = new QFontDialog(_overlayWindow.get());
        _fontPanel->setOption(QFontDialog::NoButtons);
        _fontPanel->setWindowTitle("Fonts");
        // With no buttons in the dialog there is no accept step, so this signal is what delivers a
        // choice. The lambda captures this, and the connection ends with the dialog, which the
        // controller's own window deletes.
        QObject::connect(_fontPanel, &QFontDialog::currentFontChanged,
                         [this](const QFont& font) { setFontString(overlayFontName(font)); });
    }
    {
        // The panel opens on the face the output draws, the default font too (no font chosen
        // yet): opened on its first entries, a click on a size alone would choose those. Showing
        // the current font is no choice of the user's.
        const QSignalBlocker quiet(_fontPanel.data());
        _fontPanel->setCurrentFont(listedOverlayFace(overlayFont(_model.font())));
    }
    // The blocker ended with the block above, so choices made from here on reach setFontString.
    _fontPanel->show();
    _fontPanel->raise();
    _fontPanel->activateWindow();
}

void NSOverlaysWindowController::setFontString(const std::string& font)
{
    _model.setFont(font);
}

void NSOverlaysWindowController::onImageControls()
{
    _model.setImageEnabled(_imageEnable->state() == 1);
    store(_defaults, "imageOverlayEnabled", _imageEnable->state() == 1);
    _model.setImageOutputChannel(selectedTag(_imageOutputChannel, 2));
    _model.setImageOpacity(_imageOpacity->doubleValue());
    _model.setImageScale(_imageScale->doubleValue());
    _model.setImagePosition(_imagePositionX->doubleValue(), _imagePositionY->doubleValue());
}

void NSOverlaysWindowController::onImageSource()
{
    // A well that was never set and one that was cleared both send an empty path. Adopting the
    // counter afterwards stops followModel from reloading the well with its own path.
    _model.setImagePath(_imageSourceView->imagePath().value_or(""));
    _shownImageCount = _model.imageCount();
}

void NSOverlaysWindowController::setImagePath(const std::string& path)
{
    // Changes only the well; writing the path to the model is the work of onImageSource.
    _imageSourceView->setImageSourceWithFile(path);
}

void NSOverlaysWindowController::onQuartzCompositionControls()
{
    _model.setCompositionEnabled(_quartzCompositionEnable->state() == 1);
    store(_defaults, "quartzCompositionOverlayEnabled", _quartzCompositionEnable->state() == 1);
    _model.setCompositionOpacity(_quartzCompositionOpacity->doubleValue());
    _model.setCompositionBlendMode(selectedTag(_quartzCompositionBlendMode, 0));
    // The default keeps the item's index while the model gets its tag, so the two numbers may
    // differ. A negative index is stored as 0.
    store(_defaults, "quartzCompositionOverlayBlendMode",
          std::max(0, _quartzCompositionBlendMode->indexOfSelectedItem()));
}

void NSOverlaysWindowController::onQuartzCompositionSource()
{
    _model.setCompositionPath(_quartzCompositionSourceView->mediaPath().value_or(""));
    _shownCompositionCount = _model.compositionCount();
}

void NSOverlaysWindowController::setQuartzCompositionPath(const std::string& path)
{
    _quartzCompositionSourceView->setMediaSourceWithFile(path);
}

void NSOverlaysWindowController::setQuartzCompositionBlendMode(const std::string& name)
{
    if (name.empty()) return;
    // The handler runs only if the menu holds an item with this tag, and it then resends the
    // enabled state and opacity too.
    if (_quartzCompositionBlendMode->selectItemWithTag(int32_t(blendModeForString(name))))
        onQuartzCompositionControls();
}

void NSOverlaysWindowController::onVideoInputControls()
{
    _model.setVideoInputEnabled(_videoInputEnabled->state() == 1);
    store(_defaults, "videoInputOverlayEnabled", _videoInputEnabled->state() == 1);
    _model.setVideoInputOpacity(_videoInputOpacity->doubleValue());
    _model.setVideoInputScale(_videoInputScale->doubleValue());
    _model.setVideoInputPosition(_videoInputPositionX->doubleValue(), _videoInputPositionY->doubleValue());
}

void NSOverlaysWindowController::onBorderFill()
{
    const bool enabled = _borderFillEnabled->state() == 1;
    // The switch and the effect go to the model in one call. The tag is passed here, whereas the
    // default below stores the item's index.
    _model.setBorderFill(enabled, int32_t(selectedTag(_borderFillSelect, 0)));
    store(_defaults, "borderFillOverlayEnabled", enabled);
    store(_defaults, "borderFillOverlaySelect", std::max(0, _borderFillSelect->indexOfSelectedItem()));
}

void NSOverlaysWindowController::updateGUI()
{
    _textFXManager->updateGUI();
    _imageFXManager->updateGUI();
    followModel();
    watchDevices();
}

// Presets and replays change the model on the frame thread; the widgets, their controls and
// their user defaults follow here.
void NSOverlaysWindowController::followModel()
{
    // Moves the knobs, text, colour, blend mode and source wells. The on/off buttons, output
    // channels, font and border fill are not touched here.
    OverlayStateModel::TextSnapshot text;
    _model.textSnapshot(text);
    const TextOverlayAttributes& t = text.attributes;
    followKnob(_textHeight, t._textOverlayHeight);
    followKnob(_textX, t._textOverlayX);
    followKnob(_textY, t._textOverlayY);
    followKnob(_textOpacity, t._textOverlayOpacity);
    const QColor colour = QColor::fromRgbF(float(t._colorRed), float(t._colorGreen), float(t._colorBlue));
    // rgb() leaves alpha out on both sides. The model's colour is always opaque, so comparing
    // alpha would replace a translucent colour in the well although its red, green and blue match.
    if (colour.rgb() != _textColorWell->color().rgb()) {
        _textColorWell->setColor(colour);
        saveColor(_defaults, colour, "textOverlayTextColor");
    }
    if (text.textCount != _shownTextCount) {
        const std::string value = _model.text();
        // QLineEdit::setText moves the cursor and drops the selection and undo history, so equal
        // text is left alone.
        if (_text->text().toStdString() != value) _text->setText(QString::fromStdString(value));
        store(_defaults, "textOverlayText", value);
        // The snapshot's count is kept, not the model's current one: a change that lands between
        // the snapshot and the text() call still shows as a difference on the next poll.
        _shownTextCount = text.textCount;
    }

    OverlayStateModel::ImageSnapshot image;
    _model.imageSnapshot(image);
    const GraphicOverlayAttributes& g = image.attributes;
    followKnob(_imageOpacity, g._imageOverlayOpacity);
    // The knob shows half the overlay's width, so a width of 2.0 puts it at 1.0, subject to the
    // knob's range.
    followKnob(_imageScale, g._imageOverlayWidth / 2.0);
    followKnob(_imagePositionX, g._imageOverlayPositionX);
    followKnob(_imagePositionY, g._imageOverlayPositionY);
    if (image.imageCount != _shownImageCount) {
        // Set before the well is touched: if that runs onImageSource, the newer count it records
        // must not be overwritten with this older one.
        _shownImageCount = image.imageCount;
        const std::string path = _model.imagePath();
        // A well that was never set holds no value, which differs from an empty path, so it is
        // still given the empty path.
        if (_imageSourceView->imagePath() != std::optional(path)) _imageSourceView->setImageSourceWithFile(path);
    }

    OverlayStateModel::CompositionSnapshot composition;
    _model.compositionSnapshot(composition);
    followKnob(_quartzCompositionOpacity, composition.attributes._quartzCompositionOverlayOpacity);
    const int32_t blendMode = composition.attributes._quartzCompositionBlendMode;
    // The default is written only when the tag differs and the menu could select it; a tag the
    // menu lacks stores nothing.
    if (_quartzCompositionBlendMode->selectedTag() != std::optional(blendMode) &&
        _quartzCompositionBlendMode->selectItemWithTag(blendMode))
        store(_defaults, "quartzCompositionOverlayBlendMode", _quartzCompositionBlendMode->indexOfSelectedItem());
    if (composition.compositionCount != _shownCompositionCount) {
        // Recorded before the well changes, for the same reason as the image count.
        _shownCompositionCount = composition.compositionCount;
        const std::string path = _model.compositionPath();
        if (_quartzCompositionSourceView->mediaPath() != std::optional(path))
            _quartzCompositionSourceView->setMediaSourceWithFile(path);
    }

    // The camera overlay has no source path to follow here, so there is no counter and followKnob
    // alone decides what moves.
    const OverlayStateModel::VideoInputSnapshot video = _model.videoInput();
    followKnob(_videoInputOpacity, video.opacity);
    followKnob(_videoInputScale, video.scale);
    followKnob(_videoInputPositionX, video.x);
    followKnob(_videoInputPositionY, video.y);
}

}  // namespace prasket
