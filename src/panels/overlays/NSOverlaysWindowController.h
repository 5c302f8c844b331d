// NSOverlaysWindowController: the overlays window, the floating panel in which the performer sets
// up the five overlays drawn over the output: the text overlay, the image overlay, the
// composition overlay, the picture-in-picture camera and the border fill. Every widget writes
// the overlay state model (the one place the frame reads), its user default and its control of
// the control table, so the mouse, MIDI and presets move the same values:
// - a widget's action writes the model and the user default;
// - the control table's overlay controls (137-162) move the widget and run that same action
//   (updateControlDefinitions, from the main-thread poll);
// - presets change the model on the frame thread; updateGUI (every poll) moves the widgets to
//   the model and keeps their controls in step.
// The on/off buttons, knobs, text, colour and pop-up choices come back from the user defaults at
// launch; the picture, composition and font come from the state files through the model.
//
// The camera pop-ups list the cameras of the picture-in-picture input and choose its camera and
// quality; the cameras present are looked at about once a second, so one that comes or goes
// rebuilds the list (and one that goes closes the input).
//
// Main thread only. The frame thread never touches the window: it reads the model.
#pragma once

#include <QColor>
#include <QFontDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/ControlKeyUtils.h"

class QLineEdit;
class QWidget;

namespace prasket {

namespace platform {
class UserDefaults;
}

class ControlManager;
class CustomLabel;
class HUDWindowHorizontal;
class ImageSourceView;
class MediaSourceView;
class NSCustomButton;
class NSCustomColorWell;
class NSCustomKnob;
class NSCustomPopUpButton;
class OverlayFXManager;
class OverlayStateModel;
class PIPVideoInput;
class RoundedBox;
class TitledValueReporter;

class NSOverlaysWindowController {
public:
    static constexpr ControlEnum kFirstControl = 137;  // ImageOverlayEnable
    static constexpr ControlEnum kLastControl = 162;   // BorderFillOverlaySelectKey
    static constexpr const char* kFrameName = "OverlaysWindowBeta";

    // The edge effects the border fill offers, by title and tag (the registry's, at launch).
    using EdgeEffectItems = std::vector<std::pair<std::string, int32_t>>;

    NSOverlaysWindowController(OverlayStateModel& model, platform::UserDefaults& defaults,
                               const EdgeEffectItems& edgeEffects);
    ~NSOverlaysWindowController();
    NSOverlaysWindowController(const NSOverlaysWindowController&) = delete;
    NSOverlaysWindowController& operator=(const NSOverlaysWindowController&) = delete;

    // The top-level window (handed to the shell, which shows and hides it).
    HUDWindowHorizontal* window() const { return _overlayWindow.get(); }
    void showWindow();
    // Shows or hides the window when it differs, then stores its visibility.
    void setWindowVisible(bool visible);
    void toggleWindow();
    // Stores the visibility in "overlaysWindowVisible" and the frame under kFrameName.
    void saveWindowState();

    // At launch: the effect controls get one step per effect, wrapping.
    void registerWithControlManager(ControlManager& controls);
    // Main-thread poll: the overlay controls another source changed since the window last
    // looked move their widget and run its action. Takes the control-definition lock.
    void updateControlDefinitions(ControlManager& controls);
    // Main-thread poll: the widgets follow the model (presets, replays), the effect managers
    // follow their settings, and the camera list follows the cameras present.
    void updateGUI();

    // The picture-in-picture input (null at quit); its cameras fill the device pop-up.
    void setPIPVideoInput(std::shared_ptr<PIPVideoInput> input);
    void deviceWasConnected();
    // Closes the input when its camera is gone and rebuilds the device list.
    void deviceWasDisconnected();
    void updateVideoInputDeviceSelect();
    // A camera preset: the camera of that name among those present, and the quality.
    void setPIPVideoInputDeviceName(const std::string& name, int quality);
    // How the window looks for cameras; the default scans the video devices.
    void setDeviceScanner(std::function<std::vector<std::string>()> scanner) { _deviceScanner = std::move(scanner); }
    int deviceNotices() const { return _deviceNotices; }

    // Text, font and colour as the window's own widgets set them.
    void setText(const std::string& text);
    void setFontString(const std::string& font);
    void setColor(const QColor& color);
    // The composition well and the image well, as a drop sets them.
    void setImagePath(const std::string& path);
    void setQuartzCompositionPath(const std::string& path);
    // Selects the blend mode of that name; nothing for an empty name.
    void setQuartzCompositionBlendMode(const std::string& name);

    // The read-outs' texts: "%d%%" of 100n, 100(2n - 1) and min + (max - min)n, n the knob's
    // normalised value.
    static QString percent0_100StringForKnob(const NSCustomKnob& knob);
    static QString percent100_100StringForKnob(const NSCustomKnob& knob);
    static QString percentStringForKnob(const NSCustomKnob& knob, double minValue, double maxValue);

    // The widgets, for the shell, tests and the gallery.
    NSCustomButton* textEnableButton() const { return _textEnabled; }
    NSCustomPopUpButton* textOutputChannelSelect() const { return _textOutputChannel; }
    NSCustomKnob* textHeightSlider() const { return _textHeight; }
    NSCustomKnob* textXSlider() const { return _textX; }
    NSCustomKnob* textYSlider() const { return _textY; }
    NSCustomKnob* textOpacitySlider() const { return _textOpacity; }
    QLineEdit* textField() const { return _text; }
    NSCustomColorWell* textColorWell() const { return _textColorWell; }
    NSCustomButton* textFontButton() const { return _textFontButton; }
    // The one font panel, once the Font button has opened it.
    QFontDialog* fontPanel() const { return _fontPanel; }
    NSCustomPopUpButton* textFXSelect() const { return _textFXSelect; }
    NSCustomKnob* textFXValue1() const { return _textFXValue1; }
    NSCustomButton* imageEnableButton() const { return _imageEnable; }
    NSCustomPopUpButton* imageOutputChannelSelect() const { return _imageOutputChannel; }
    NSCustomKnob* imageOpacitySlider() const { return _imageOpacity; }
    NSCustomKnob* imageScaleSlider() const { return _imageScale; }
    NSCustomKnob* imagePositionXSlider() const { return _imagePositionX; }
    NSCustomKnob* imagePositionYSlider() const { return _imagePositionY; }
    ImageSourceView* imageSourceView() const { return _imageSourceView; }
    NSCustomPopUpButton* imageFXSelect() const { return _imageFXSelect; }
    NSCustomKnob* imageFXValue1() const { return _imageFXValue1; }
    NSCustomButton* quartzCompositionEnableButton() const { return _quartzCompositionEnable; }
    NSCustomKnob* quartzCompositionOpacitySlider() const { return _quartzCompositionOpacity; }
    NSCustomPopUpButton* quartzCompositionBlendModeSelect() const { return _quartzCompositionBlendMode; }
    MediaSourceView* quartzCompositionSourceView() const { return _quartzCompositionSourceView; }
    NSCustomButton* videoInputEnableButton() const { return _videoInputEnabled; }
    NSCustomKnob* videoInputOpacitySlider() const { return _videoInputOpacity; }
    NSCustomKnob* videoInputScaleSlider() const { return _videoInputScale; }
    NSCustomKnob* videoInputPositionXSlider() const { return _videoInputPositionX; }
    NSCustomKnob* videoInputPositionYSlider() const { return _videoInputPositionY; }
    NSCustomPopUpButton* videoInputDeviceSelect() const { return _videoInputDeviceSelect; }
    NSCustomPopUpButton* videoInputQualitySelect() const { return _videoInputQualitySelect; }
    NSCustomButton* borderFillEnableButton() const { return _borderFillEnabled; }
    NSCustomPopUpButton* borderFillSelectPopUpButton() const { return _borderFillSelect; }
    OverlayFXManager& textFXManager() const { return *_textFXManager; }
    OverlayFXManager& imageFXManager() const { return *_imageFXManager; }

private:
    struct KnobLayout;
    struct Section;

    // Widget set-up, one group at a time (OverlaysWindowSetup.cpp).
    void registerForNotifications(const EdgeEffectItems& edgeEffects);
    void buildTextSection(const Section& section);
    void buildImageSection(const Section& section);
    void buildQuartzCompositionSection(const Section& section);
    void buildVideoInputSection(const Section& section);
    void buildBorderFillSection(const Section& section, const EdgeEffectItems& edgeEffects);
    void buildEffects();
    RoundedBox* makeBox(const Section& section, const QString& title);
    NSCustomButton* makeEnableButton(QWidget* parent, QPoint at, const std::string& defaultKey,
                                     const std::string& controlKey);
    NSCustomPopUpButton* makeOutputPopUp(QWidget* parent, QPoint at, const std::string& controlKey);
    NSCustomKnob* makeKnob(QWidget* parent, const KnobLayout& layout);
    void addKnobs(QWidget* box, const std::vector<KnobLayout>& layouts, std::function<void()> action);
    // The effect label, pop-up and value knob below a box's knobs.
    void buildEffectRow(QWidget* box, NSCustomPopUpButton*& select, NSCustomKnob*& value1);
    static void addOverlayFXToMenu(NSCustomPopUpButton& menu);
    static void addFXBlendModesToMenu(NSCustomPopUpButton& menu);

    // Widgets to model.
    void onTextChanged();
    void onTextControls();
    void onTextColor(const QColor& color);
    void onFontSelect();
    void onImageControls();
    void onImageSource();
    void onQuartzCompositionControls();
    void onQuartzCompositionSource();
    void onVideoInputControls();
    void onBorderFill();
    void onPIPVideoInputDevicePopUpButton();
    void onPIPVideoInputQualityPopUpButton();
    // Model to widgets.
    void followModel();
    void watchDevices();
    void pushWidgetsToModel();

    OverlayStateModel& _model;
    platform::UserDefaults& _defaults;
    std::unique_ptr<HUDWindowHorizontal> _overlayWindow;
    std::vector<std::shared_ptr<TitledValueReporter>> _valueReporters;

    std::unique_ptr<OverlayFXManager> _imageFXManager, _textFXManager;
    NSCustomPopUpButton *_imageFXSelect = nullptr, *_textFXSelect = nullptr;
    NSCustomKnob *_imageFXValue1 = nullptr, *_textFXValue1 = nullptr;

    NSCustomButton* _imageEnable = nullptr;
    NSCustomPopUpButton* _imageOutputChannel = nullptr;
    NSCustomKnob *_imageOpacity = nullptr, *_imageScale = nullptr, *_imagePositionX = nullptr,
                 *_imagePositionY = nullptr;
    ImageSourceView* _imageSourceView = nullptr;

    NSCustomButton* _textEnabled = nullptr;
    NSCustomPopUpButton* _textOutputChannel = nullptr;
    QLineEdit* _text = nullptr;
    NSCustomButton* _textFontButton = nullptr;
    QPointer<QFontDialog> _fontPanel;
    NSCustomKnob *_textHeight = nullptr, *_textX = nullptr, *_textY = nullptr, *_textOpacity = nullptr;
    NSCustomColorWell* _textColorWell = nullptr;

    NSCustomButton* _quartzCompositionEnable = nullptr;
    NSCustomKnob* _quartzCompositionOpacity = nullptr;
    NSCustomPopUpButton* _quartzCompositionBlendMode = nullptr;
    MediaSourceView* _quartzCompositionSourceView = nullptr;

    std::shared_ptr<PIPVideoInput> _pipVideoInput;
    NSCustomButton* _videoInputEnabled = nullptr;
    NSCustomPopUpButton *_videoInputDeviceSelect = nullptr, *_videoInputQualitySelect = nullptr;
    NSCustomKnob *_videoInputOpacity = nullptr, *_videoInputScale = nullptr, *_videoInputPositionX = nullptr,
                 *_videoInputPositionY = nullptr;

    NSCustomButton* _borderFillEnabled = nullptr;
    NSCustomPopUpButton* _borderFillSelect = nullptr;

    // Control table follow-up: the change time last applied, per overlay control.
    std::array<double, kLastControl - kFirstControl + 1> _lastUpdateTime{};
    // Model counters last shown by the wells and the text field.
    uint32_t _shownTextCount = 0, _shownImageCount = 0, _shownCompositionCount = 0;
    // Cameras listed in the device pop-up, and the poll ticks until the next look.
    std::vector<std::string> _listedDevices;
    int _ticksToDeviceScan = 0;
    int _deviceNotices = 0;
    bool _pipWasReady = false, _pipWantedWhenReady = false;
    std::function<std::vector<std::string>()> _deviceScanner;
};

}  // namespace prasket
