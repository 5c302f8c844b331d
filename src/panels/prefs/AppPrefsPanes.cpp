// The panes of the preferences window, grouped the way a performer looks for a setting: the
// interface and the media on General, everything about the output picture on Display, the
// crossfader, auto-fade and random transitions on Transition, the menus' order on Plug-ins,
// the rest on Advanced, and the frame-sharing outputs on their own pane.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "panels/prefs/AppPrefsWindowController.h"
#include "panels/prefs/AutofadeHotKeyRecorder.h"
#include "panels/prefs/PluginOrderTableView.h"
#include "panels/prefs/PreferenceBinder.h"
#include "panels/prefs/RandomTransitionTableView.h"
#include "ui/ControllableControls.h"

namespace prasket {

namespace {

using Range = PreferenceBinder::SliderRange;

// Stacks the groups from top to bottom in the order given. The boxes arrive without a parent; the
// layout makes each one a child of the page, so deleting the page deletes them too.
QWidget* pane(std::initializer_list<QWidget*> groups)
{
    // Has no parent yet: addPane puts the page into the stacked widget, which then owns it.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* group : groups)
        layout->addWidget(group);
    // The stretch at the end takes the spare height of a tall window, so the groups stay together
    // at the top instead of being spread over the page.
    layout->addStretch(1);
    return page;
}

// A titled group of labelled rows; a row without a label spans the group.
class Group {
public:
    // Holds two plain pointers and owns neither object, so a Group can be a local of a build
    // method: the box and its form live on after it, once the box has been put into a page.
    explicit Group(const QString& title) : _box(new QGroupBox(title)), _form(new QFormLayout(_box))
    {
        // Set here so that fields such as pop-ups and sliders use the width of the box on each
        // platform; the default policy depends on the widget style.
        _form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    }
    // Returns the group itself, which lets the build methods chain their rows; the order of the
    // calls is the order on screen. The form makes the field a child of the box.
    Group& row(const QString& label, QWidget* field)
    {
        _form->addRow(label, field);
        return *this;
    }
    Group& row(QWidget* field)
    {
        _form->addRow(field);
        return *this;
    }
    QGroupBox* box() const { return _box; }

private:
    // Must stay declared before _form: members are initialised in declaration order, and the form
    // layout is constructed on this box.
    QGroupBox* _box;
    QFormLayout* _form;
};

// Wraps a slider and its value label in one widget, because a form row takes a single field. The
// stretch of 1 gives the slider the width that the label leaves over.
QWidget* withValue(QWidget* slider, QLabel* value)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // Without this the wrapper's own margins would set the slider in from the plain fields above
    // and below it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1);
    // Reserves room for short texts, so the slider does not change its length when the value goes
    // from "99 %" to "100 %".
    value->setMinimumWidth(44);
    layout->addWidget(value);
    return row;
}

// Expects a number already on a percent scale and rounds it to a whole one: 87.4 gives "87 %",
// while a fraction such as 0.9 would give "1 %".
QString percent(double value)
{
    return QString::number(std::lround(value)) + QStringLiteral(" %");
}

}  // namespace

// The quoted names handed to the binder are the keys of the user defaults and also the object
// names that controlForKey searches for. Changing the spelling of one detaches its control from
// the value already stored.
QWidget* AppPrefsWindowController::buildGeneralPane()
{
    // Needs the binder in place: the constructor creates it before it calls the first build
    // method.
    PreferenceBinder& b = *_binder;
    Group interface(QStringLiteral("Interface"));
    // Pop-up entries pair a title with a number, and the number need not be the entry's position.
    // The opacity sliders start at 0.2, so a window cannot be made fully transparent from here;
    // their span of 0.8 over 80 steps moves in hundredths.
    interface.row(QStringLiteral("Theme:"), b.popUp("interfaceTheme", {{"Dark", 0}, {"Light", 1}, {"Flat", 2}}))
        .row(QStringLiteral("Window layout:"),
             b.popUp("windowLayoutMode", {{"Single window", 0}, {"Separate windows", 1}}))
        .row(QStringLiteral("Preview shape:"), b.popUp("previewConstraints", {{"Free", 0}, {"4:3", 1}, {"16:9", 2}}))
        .row(QStringLiteral("Preview updates:"),
             b.popUp("previewUpdateRate",
                     {{"Every frame", 0}, {"Every 2nd frame", 1}, {"Every 3rd frame", 2}, {"Every 4th frame", 3}}))
        .row(QStringLiteral("Window opacity:"), b.slider("windowOpacity", Range{0.2, 1.0, 80}))
        .row(QStringLiteral("Control window:"), b.slider("opacityControl", Range{0.2, 1.0, 80}))
        .row(QStringLiteral("Media window:"), b.slider("opacityMedia", Range{0.2, 1.0, 80}))
        .row(QStringLiteral("Presets window:"), b.slider("opacityPresets", Range{0.2, 1.0, 80}))
        .row(b.checkBox(QStringLiteral("Disable menu keyboard shortcuts"), "disableShortcuts"));

    Group notifications(QStringLiteral("Notifications"));
    notifications.row(QStringLiteral("Size:"), b.slider("notificationSize", Range{0.0, 1.0, 100}))
        .row(QStringLiteral("Position:"), b.slider("notificationPosition", Range{0.0, 1.0, 100}))
        .row(b.checkBox(QStringLiteral("Transition changes"), "notifyOnTransition"))
        .row(b.checkBox(QStringLiteral("Transition parameters"), "notifyOnTransitionParameter"))
        .row(b.checkBox(QStringLiteral("Effect changes"), "notifyOnEffect"))
        .row(b.checkBox(QStringLiteral("Effect parameters"), "notifyOnEffectParameter"))
        .row(b.checkBox(QStringLiteral("FX sequencer"), "notifyOnFXSequencer"));

    // The cache slider covers 7900 MB in 79 steps, which makes 100 MB a step. Its label is bound
    // to the same key as the slider and rounds the number to whole megabytes.
    Group media(QStringLiteral("Media"));
    media.row(b.checkBox(QStringLiteral("Loop media"), "loopMedia"))
        .row(b.checkBox(QStringLiteral("Cache decoded frames"), "cacheFrames"))
        .row(QStringLiteral("Frame cache:"),
             withValue(b.slider("cacheMBSize", Range{100, 8000, 79, true}),
                       b.valueLabel("cacheMBSize", [](double mb) { return QString::number(std::lround(mb)) + " MB"; })))
        .row(QStringLiteral("Song without video:"),
             b.popUp("unlinkedAudioBehaviour", {{"Do nothing", 0},
                                                {"Eject the deck", 1},
                                                {"Random media-bank item", 2},
                                                {"Match in the DJ software's library", 3}}));
    // The Group locals end here, but their boxes go on as children of the returned page.
    return pane({interface.box(), notifications.box(), media.box()});
}

QWidget* AppPrefsWindowController::buildDisplayPane()
{
    PreferenceBinder& b = *_binder;
    // Quality runs from 10 to 100 in 90 steps, one percent each, and is shown through percent().
    // The composition size entries carry the percentage itself as their number, not an index as
    // the other two pop-ups do.
    Group output(QStringLiteral("Output"));
    output
        .row(QStringLiteral("Quality:"),
             withValue(b.slider("outputQuality", Range{10, 100, 90, true}), b.valueLabel("outputQuality", percent)))
        .row(QStringLiteral("Scaling:"),
             b.popUp("outputScalingMethod", {{"Fit", 0}, {"Fit width", 1}, {"Fill", 2}, {"Stretch", 3}}))
        .row(QStringLiteral("Arrangement:"),
             b.popUp("outputArrangement",
                     {{"Mix", 0}, {"Deck A | Deck B", 1}, {"Deck A | Mix | Deck B", 2}, {"Deck A", 3}, {"Deck B", 4}}))
        .row(QStringLiteral("Composition size:"),
             b.popUp("quartzCompositionSize", {{"25 %", 25}, {"50 %", 50}, {"75 %", 75}, {"100 %", 100}}))
        .row(b.checkBox(QStringLiteral("Frame blending"), "enableFrameBlending"))
        .row(b.checkBox(QStringLiteral("Anti-aliasing"), "enableAntialiasing"))
        .row(b.checkBox(QStringLiteral("Flip horizontally"), "outputFlipHorizontal"))
        .row(b.checkBox(QStringLiteral("Flip vertically"), "outputFlipVertical"));

    Group colour(QStringLiteral("Colour correction"));
    colour.row(b.checkBox(QStringLiteral("Correct the output's colours"), "enableOutputColorCorrection"))
        .row(QStringLiteral("Brightness:"), b.slider("outputBrightness", Range{0, 200, 200}))
        .row(QStringLiteral("Saturation:"), b.slider("outputSaturation", Range{0, 200, 200}))
        .row(QStringLiteral("Contrast:"), b.slider("outputContrast", Range{0, 200, 200}));

    // The warped output is part of what the screen shows, so its switch sits with the output's.
    Group mapping(QStringLiteral("Projection mapping"));
    auto* configure = new QPushButton(QStringLiteral("Configure..."));
    // The button is bound to no user default, yet its name lets controlForKey find it like a bound
    // control.
    configure->setObjectName(QStringLiteral("configureAdvancedOutput"));
    // Decided once, while the pane is built: without a callback in the parts the button stays
    // disabled for the life of the window. The check box below has no influence on it.
    configure->setEnabled(static_cast<bool>(_parts.configureAdvancedOutput));
    // The lambda keeps its own copy of the callback and does not use the controller. With the
    // button as the context object, the connection ends when the button is deleted. The test
    // inside matters because calling an empty std::function throws.
    QObject::connect(configure, &QPushButton::clicked, configure, [show = _parts.configureAdvancedOutput] {
        if (show) show();
    });
    // A row without a label spans the whole group and would stretch the button with it; the
    // wrapper and its trailing stretch keep the button at its natural width, at the left.
    auto* configureRow = new QWidget;
    auto* configureLayout = new QHBoxLayout(configureRow);
    configureLayout->setContentsMargins(0, 0, 0, 0);
    configureLayout->addWidget(configure);
    configureLayout->addStretch(1);
    mapping.row(b.checkBox(QStringLiteral("Warp the output onto the selected mapping"), "enableAdvancedOutput"))
        .row(configureRow);

    Group screen(QStringLiteral("Screen"));
    screen.row(b.checkBox(QStringLiteral("Synchronise the output to the screen refresh"), "useSwapInterval1"))
        .row(b.checkBox(QStringLiteral("Let other windows above the full-screen output"), "lowerFullScreenWindowLevel"))
        .row(b.checkBox(QStringLiteral("Beat lamps on the effect panels"), "enableBeatViews"));
    return pane({output.box(), colour.box(), mapping.box(), screen.box()});
}

// Returns two boxes in one plain widget, as the upper part of the left column on the Transition
// pane. The controllable variants take a control key for MIDI mapping as their last argument,
// separate from the user default's key: "contourX" is stored, "CrossfaderContour" is mapped.
QWidget* AppPrefsWindowController::buildFaderGroup()
{
    PreferenceBinder& b = *_binder;
    Group faders(QStringLiteral("Crossfader"));
    faders.row(b.checkBox(QStringLiteral("Smooth fader moves"), "useSmoothing"))
        .row(b.controllableCheckBox(QStringLiteral("Reverse the MIDI crossfader"), "reverseMIDIFader",
                                    "MapCrossfaderReverse"))
        .row(QStringLiteral("Cut-in:"), b.slider("XFaderCut", Range{0.0, 1.0, 100}))
        .row(b.controllableCheckBox(QStringLiteral("Contour"), "contourEnable", "ContourEnable"))
        .row(QStringLiteral("Crossfader contour:"),
             b.controllableSlider("contourX", Range{0.0, 1.0, 100}, "CrossfaderContour"))
        .row(QStringLiteral("Upfader contour:"),
             b.controllableSlider("contourUp", Range{0.0, 1.0, 100}, "UpfaderContour"))
        .row(b.controllableCheckBox(QStringLiteral("The DJ software sets the contour"), "contourUseExt", "ExtContour"));

    // The delay is kept in milliseconds, 0 to 1000 in 100 steps of 10, while its label shows
    // seconds: a stored 120 reads "0.12". One step therefore changes the label by 0.01.
    Group external(QStringLiteral("Faders the DJ software moves"));
    external.row(b.controllableCheckBox(QStringLiteral("Crossfader"), "crossfaderUseExt", "ExtCrossfader"))
        .row(b.controllableCheckBox(QStringLiteral("Upfaders"), "upfaderUseExt", "ExtUpfader"))
        .row(b.controllableCheckBox(QStringLiteral("Cue fader"), "cuefaderUseExt", "ExtCuefader"))
        .row(b.controllableCheckBox(QStringLiteral("EQs"), "eqsUseExt", "ExtEQs"))
        .row(b.checkBox(QStringLiteral("Delay compensation"), "enableDelayCompensation"))
        .row(QStringLiteral("Delay (s):"),
             withValue(b.slider("delayCompensation", Range{0, 1000, 100}),
                       b.valueLabel("delayCompensation", &AppPrefsWindowController::delayCompensationText)));

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The column already has the page's margins around it; a second set would push these boxes out
    // of line with the auto-fade box at the right.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(faders.box());
    layout->addWidget(external.box());
    return page;
}

// Creates the recorder that showStoredHotKey fills later; until setupToolbar runs, the field has
// not been given the stored combination.
QWidget* AppPrefsWindowController::buildAutoFadeGroup()
{
    PreferenceBinder& b = *_binder;
    _hotKeyRecorder = new AutofadeHotKeyRecorder;
    _hotKeyRecorder->setObjectName(QStringLiteral("autofadeHotKeyControl"));
    // Capturing the controller works because the recorder sits in the window that the controller
    // owns. A newly recorded combination goes straight to autofadeHotKeyChanged, past the binder,
    // since it is not stored as a bound default.
    _hotKeyRecorder->setChangeHandler(
        [this](int16_t keyCode, uint32_t flags) { autofadeHotKeyChanged(keyCode, flags); });
    // The length slider works on a normalised 0 to 1 scale in 120 steps, not on seconds or beats,
    // and has no value label beside it.
    Group autofade(QStringLiteral("Auto-fade"));
    autofade
        .row(b.controllableCheckBox(QStringLiteral("Length in beats"), "autofadeUsesBeatDuration",
                                    "AutoFadeUseBeatDuration"))
        .row(QStringLiteral("Length:"), b.slider("autoFadeDurationNormalisedExponent", Range{0.0, 1.0, 120}))
        .row(b.checkBox(QStringLiteral("Follow the DJ software's fader speed"), "autofadeUsingVelocity"))
        .row(QStringLiteral("Crossfader trigger point:"),
             b.slider("autofadeUsingCrossfaderPoint", Range{0.0, 1.0, 100}))
        .row(QStringLiteral("Hot key:"), _hotKeyRecorder);
    return autofade.box();
}

// Lays out its own page, as pane() can stack groups in one column only.
QWidget* AppPrefsWindowController::buildTransitionPane()
{
    auto* random = new QGroupBox(QStringLiteral("Random transition picks from"));
    auto* randomLayout = new QVBoxLayout(random);
    // The view needs a real table to refer to. Without one the titled box stays empty and
    // _randomTable stays null, which setupToolbar tests before reloading.
    if (_parts.randomTransitions) {
        _randomTable = new RandomTransitionTableView(*_parts.randomTransitions);
        _randomTable->setObjectName(QStringLiteral("randomTransitionTable"));
        randomLayout->addWidget(_randomTable);
    }
    // The faders at the left; the auto-fade and the random choice, with its long list, at the right.
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(buildFaderGroup());
    // Keeps the fader boxes at the top; in the right column the table takes the spare height
    // instead, through its stretch of 1.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(buildAutoFadeGroup());
    right->addWidget(random, 1);
    // Equal factors share the width evenly. Adding the two column layouts to the page's layout
    // also makes the widgets already in them children of the page.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return page;
}

QWidget* AppPrefsWindowController::buildPluginsPane()
{
    // Builds one titled box for either list. The view is reported through out only if there is a
    // list; otherwise the member keeps its null and the box stays empty.
    auto table = [](PluginOrderList* list, const QString& title, const char* name, PluginOrderTableView** out) {
        auto* box = new QGroupBox(title);
        auto* layout = new QVBoxLayout(box);
        if (list) {
            *out = new PluginOrderTableView(*list);
            (*out)->setObjectName(QString::fromLatin1(name));
            layout->addWidget(*out);
        }
        return box;
    };
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* hint = new QLabel(QStringLiteral("Tick what the menus list; drag a row to move it."));
    layout->addWidget(hint);
    // Both boxes have a stretch of 1 and divide the height between them, while the hint keeps its
    // own.
    layout->addWidget(table(_parts.effectList, QStringLiteral("Effects"), "effectPluginTable", &_effectTable), 1);
    layout->addWidget(
        table(_parts.transitionList, QStringLiteral("Transitions"), "transitionPluginTable", &_transitionTable), 1);
    return page;
}

QWidget* AppPrefsWindowController::buildAdvancedPane()
{
    PreferenceBinder& b = *_binder;
    Group timing(QStringLiteral("Timing"));
    timing.row(b.checkBox(QStringLiteral("Follow the MIDI clock"), "useMIDIClock"));
    Group debugging(QStringLiteral("Troubleshooting"));
    debugging.row(b.checkBox(QStringLiteral("Show the render buffers on the output"), "displayDebugBufferViews"))
        .row(b.checkBox(QStringLiteral("Transparent black in shared frames (zero alpha)"), "zeroAlphaChannel"));
    return pane({timing.box(), debugging.box()});
}

// Called only when the parts say that frame sharing is available; otherwise neither these controls
// nor the toolbar entry exist, and controlForKey returns null for their keys.
QWidget* AppPrefsWindowController::buildFrameSharingPane()
{
    PreferenceBinder& b = *_binder;
    Group sharing(QStringLiteral("Share frames with other programs (PipeWire)"));
    sharing.row(b.checkBox(QStringLiteral("Share the output"), "dunmarrowput"))
        .row(b.checkBox(QStringLiteral("Share channel 1 (deck A)"), "shareChannel1"))
        .row(b.checkBox(QStringLiteral("Share channel 2 (deck B)"), "shareChannel2"));
    return pane({sharing.box()});
}

}  // namespace prasket
