/*
 * Lays out the sampler's controls and keeps them in step with the SamplerManager, which holds the
 * real state. An edit goes from a widget through its handler into the manager; the bank, swap and
 * paste handlers then call reload, which reads the shown values back. refresh finds changes made
 * elsewhere by comparing the widgets with the manager, and turns to reload when a path or the bank
 * differs. A manager has to be set first: until then the handlers that use it return without doing
 * anything. The pads, their buttons and their settings views share one index.
 */
#include "panels/sampler/SamplerView.h"

#include <cmath>

#include "control/ControlKeyUtils.h"
#include "panels/fxauto/PanelGeometry.h"
#include "panels/fxauto/SettingsClipboard.h"
#include "panels/sampler/SamplerMiniSettingsView.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "panels/sampler/SamplerSlotView.h"
#include "sampler/SamplerManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedBox.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

namespace {

constexpr int kBoxWidth = 654;
constexpr int kBoxHeight = 76;
// A pad is 62 wide, which leaves a gap of 4. Pad index 7 starts at 4 + 66 * 7 = 466 and ends at
// 528, just short of the dividing line at 532.
constexpr int kPadSpacing = 66;
constexpr uint32_t kStopType = 1;
constexpr uint32_t kEjectType = 3;
constexpr uint32_t kTitleType = 35;
constexpr int kMixKnobStyle = 2;

// Control numbers of the panel.
constexpr ControlEnum kSampleControl = 49;
// Each number is the first of a block, to which the pad or button index is added. The pad blocks
// lie 8 apart, so pad index 2 has 51, 59, 67 and 75, and a ninth pad would run into the next
// block. The banks take 81 to 84 and the outputs 85 to 87.
constexpr ControlEnum kStopControl = 57;
constexpr ControlEnum kEjectControl = 65;
constexpr ControlEnum kPitchControl = 73;
constexpr ControlEnum kBankControl = 81;
constexpr ControlEnum kOutputControl = 85;
constexpr ControlEnum kMixControl = 88;

std::string controlKey(ControlEnum number)
{
    return ControlKeyUtils::sharedControlKeyUtils().getControlKey(number);
}

// Wraps a plain callback as an action object and drops the widget argument. The caller has to name
// Widget, since it cannot be deduced from the callback.
template <class Widget>
auto widgetAction(std::function<void()> action)
{
    return ActionObject<Widget>::actionObject([action = std::move(action)](Widget*) { action(); });
}

}  // namespace

SamplerView::SamplerView(QWidget* parent) : QWidget(parent)
{
    setObjectName("SamplerView");
    resize(kWidth, kHeight);
    // The box has to exist before the builders run: their widgets become its children, and inBox
    // places them relative to it.
    _box = new RoundedBox(panel_geometry::upFrame(this, 0, 4, kBoxWidth, kBoxHeight), this);
    buildPads();
    buildSelectors();
}

SamplerView::~SamplerView()
{
    // The reporter is shared and may outlive the label, which is a child widget deleted later by
    // QWidget's destructor. The link is cut here while both still exist.
    if (_mixKnobValueReporter) _mixKnobValueReporter->setLabel(nullptr);
}

QRect SamplerView::inBox(int x, int y, int width, int height) const
{
    return panel_geometry::upFrame(_box, x, y, width, height);
}

void SamplerView::buildPads()
{
    for (uint32_t i = 0; i < kNumPads; ++i) {
        const int x = 4 + kPadSpacing * int(i);
        auto* pad = new SamplerSlotView(inBox(x, 26, 62, 46), _box);
        pad->setControlKey(controlKey(kSampleControl + i));
        pad->setMediaChangeAction([this](SamplerSlotView& view) { onMediaChange(view); });
        pad->setMouseDownAction([this](SamplerSlotView& view) { onSamplerViewMouseDown(view); });
        pad->setMouseUpAction([this](SamplerSlotView& view) { onSamplerViewMouseUp(view); });
        pad->setGenerateAllThumbnailsAction([this](SamplerSlotView&) { onGenerateAllThumbnails(); });
        pad->setSwapChannelsAction([this](int32_t dragged, int32_t target) { onSwapChannels(dragged, target); });
        // Copy and paste go by the slot's index, captured by value because the loop variable is
        // gone when they run. The mouse and media handlers use the pad's channel id instead.
        pad->setCopyAction([this, i](SamplerSlotView&) { onCopySample(i); });
        pad->setPasteAction([this, i](SamplerSlotView&) { onPasteSample(i); });
        _samplerSlotViews[i] = pad;

        auto* stop = new NSCustomButton(inBox(x, 4, 18, 18), _box);
        stop->setCBType(kStopType);
        stop->setInstantaneous(true);
        stop->setControlKey(controlKey(kStopControl + i));
        stop->setAction(widgetAction<NSCustomButton>([this, i] { onStopButton(i); }));
        _stopButtons[i] = stop;

        // Stop, eject and settings are 18 wide and sit at offsets 0, 22 and 44, so together they
        // span the pad's width of 62.
        auto* eject = new NSCustomButton(inBox(x + 22, 4, 18, 18), _box);
        eject->setCBType(kEjectType);
        eject->setInstantaneous(true);
        eject->setControlKey(controlKey(kEjectControl + i));
        eject->setAction(widgetAction<NSCustomButton>([this, i] { onEjectButton(i); }));
        _ejectButtons[i] = eject;

        auto* settings = new SamplerMiniSettingsView(inBox(x + 44, 4, 18, 18), _box);
        settings->setPlayRateKnobControlID(kPitchControl + i);
        _samplerMiniSettings[i] = settings;
    }
}

void SamplerView::buildSelectors()
{
    new CustomLine(inBox(532, 4, 2, 68), _box);
    auto addLabel = [this](int y, const QString& text) {
        auto* label = new CustomLabel(inBox(538, y, 24, 18), _box);
        label->setTextAlignment(1);
        label->setString(text);
        return label;
    };
    addLabel(54, "Bank");
    addLabel(32, "Out");
    // This label alone is kept, because the knob's value reporter needs it.
    _mixLabel = addLabel(10, "Mix");
    const QString bankTitles[] = {"A", "B", "C", "D"};
    for (uint32_t k = 0; k < 4; ++k) {
        // The last button starts at 566 + 22 * 3 = 632 and ends at 650, which leaves a margin of 4
        // in the box.
        auto* button = new NSCustomButton(inBox(566 + 22 * int(k), 54, 18, 18), _box);
        button->setCBType(kTitleType);
        button->setTitle(bankTitles[k]);
        button->setControlKey(controlKey(kBankControl + k));
        button->setAction(widgetAction<NSCustomButton>([this, k] { onBankButton(k); }));
        _bankButtons[k] = button;
    }
    const QString outputTitles[] = {"A", "B", "M"};
    // The index is also the channel number sent to the manager, so A, B and M must stay in the
    // order 0, 1, 2.
    for (uint32_t k = 0; k < 3; ++k) {
        auto* button = new NSCustomButton(inBox(566 + 22 * int(k), 32, 18, 18), _box);
        button->setCBType(kTitleType);
        button->setTitle(outputTitles[k]);
        button->setControlKey(controlKey(kOutputControl + k));
        button->setAction(widgetAction<NSCustomButton>([this, k] { onOutputButton(k); }));
        _outputButtons[k] = button;
    }
    _mixKnobValueReporter = std::make_shared<TitledValueReporter>();
    _mixKnobValueReporter->setTitle("Mix");
    _mixKnobValueReporter->setLabel(_mixLabel);
    _mixKnob = new NSCustomKnob(inBox(566, 4, 24, 24), _box);
    _mixKnob->setKnobStyle(kMixKnobStyle);
    _mixKnob->setDoubleValue(1.0);
    // A Ctrl-click toggles between silent and full.
    _mixKnob->setDefaultValues(0.0);
    _mixKnob->setDefaultValue2(1.0);
    _mixKnob->setControlKey(controlKey(kMixControl));
    // The callback reads _mixKnob, so the knob has to be created before the reporter is attached
    // to it.
    _mixKnobValueReporter->setActionObject(
        ActionObject<TitledValueReporter>::actionObject([this](TitledValueReporter* reporter) {
            // Truncated: 0.999 shows 99, not 100.
            reporter->showValue(QString::asprintf("%d%%", int(std::trunc(_mixKnob->doubleValue() * 100.0))));
        }));
    _mixKnob->setValueReporter(_mixKnobValueReporter);
    _mixKnob->setAction(widgetAction<NSCustomKnob>([this] { onMixKnob(); }));
}

// --- The manager ---

void SamplerView::setSamplerManager(SamplerManager* manager)
{
    // Setting the same manager again does nothing, not even a reload.
    if (manager == _samplerManager) return;
    _samplerManager = manager;
    if (!manager) {
        for (uint32_t i = 0; i < kNumPads; ++i) {
            // The pop-up is closed while its view still has the manager; only then is the manager
            // taken away.
            _samplerMiniSettings[i]->closePopup();
            _samplerMiniSettings[i]->setSamplerManager(nullptr, i);
            _samplerSlotViews[i]->setSamplerChannel(nullptr);
        }
        return;
    }
    // Channels and manager are handed out here because reload renews only paths and values.
    for (uint32_t i = 0; i < kNumPads; ++i) {
        _samplerSlotViews[i]->setSamplerChannel(manager->samplerChannel(i));
        _samplerMiniSettings[i]->setSamplerManager(manager, i);
    }
    reload();
}

void SamplerView::reload()
{
    if (!_samplerManager) return;
    for (uint32_t i = 0; i < kNumPads; ++i) {
        _samplerSlotViews[i]->setMediaPath(_samplerManager->mediaPath(i));
        _samplerMiniSettings[i]->reload();
    }
    setBankNumber(_samplerManager->currentSamplerBankIndex());
    setOutputChannel(uint32_t(_samplerManager->samplerOutputChannel()));
    if (_mixKnob->doubleValue() != _samplerManager->mix()) _mixKnob->setDoubleValue(_samplerManager->mix());
}

// Lights one button and puts the others out; a number out of range leaves them as they are. It
// changes only the display, and refresh later takes the lit button as the bank being shown.
void SamplerView::setBankNumber(uint32_t bank)
{
    if (bank >= _bankButtons.size()) return;
    for (uint32_t k = 0; k < _bankButtons.size(); ++k)
        _bankButtons[k]->setState(k == bank ? 1 : 0);
}

void SamplerView::setOutputChannel(uint32_t output)
{
    // Callers cast the manager's channel to unsigned, so a negative one such as -1 becomes
    // 4294967295 and is rejected here, leaving the buttons unchanged.
    if (output >= _outputButtons.size()) return;
    for (uint32_t k = 0; k < _outputButtons.size(); ++k)
        _outputButtons[k]->setState(k == output ? 1 : 0);
}

void SamplerView::refresh()
{
    if (!_samplerManager) return;
    bool mediaChanged = false;
    for (uint32_t i = 0; i < kNumPads; ++i) {
        SamplerChannel* channel = _samplerManager->samplerChannel(i);
        // Set on every call, which is cheap because the pad redraws only when the state changes.
        _samplerSlotViews[i]->setIsPlaying(channel && channel->isPlaying());
        // Once one pad differs, the remaining path comparisons are skipped, but the loop still
        // goes on to update the playing lights.
        mediaChanged = mediaChanged || _samplerSlotViews[i]->mediaPath() != _samplerManager->mediaPath(i);
    }
    // The button states record which bank is shown: after a change from bank 0 to 2, button 2
    // still has state 0 and the difference is found. The manager's index is used directly, so it
    // must be below the number of buttons.
    const bool bankChanged = _bankButtons[_samplerManager->currentSamplerBankIndex()]->state() != 1;
    if (mediaChanged || bankChanged) {
        // reload also covers the output and the mix, so nothing is left to do after it.
        reload();
        return;
    }
    setOutputChannel(uint32_t(_samplerManager->samplerOutputChannel()));
    if (_mixKnob->doubleValue() != _samplerManager->mix()) _mixKnob->setDoubleValue(_samplerManager->mix());
}

void SamplerView::showPitch(uint32_t pad, double normalised)
{
    if (pad >= kNumPads) return;
    // The knob may be null, and then the pitch is not shown.
    if (NSCustomKnob* knob = _samplerMiniSettings[pad]->playRateKnob()) knob->setNormalisedDoubleValue(normalised);
}

// --- Actions ---

void SamplerView::onSamplerViewMouseDown(SamplerSlotView& pad)
{
    // A pad without a channel has the id -1, which must not reach the unsigned cast. The same test
    // ensures that samplerChannel() below is not null.
    if (!_samplerManager || pad.channelID() < 0) return;
    _samplerManager->triggerMediaOn(uint32_t(pad.channelID()));
    // Read back from the channel, since the play mode decides what a press does.
    pad.setIsPlaying(pad.samplerChannel()->isPlaying());
}

void SamplerView::onSamplerViewMouseUp(SamplerSlotView& pad)
{
    if (!_samplerManager || pad.channelID() < 0) return;
    _samplerManager->triggerMediaOff(uint32_t(pad.channelID()));
    // A release need not end the playback, so the light follows the channel here too.
    pad.setIsPlaying(pad.samplerChannel()->isPlaying());
}

void SamplerView::onMediaChange(SamplerSlotView& pad)
{
    if (!_samplerManager || pad.channelID() < 0) return;
    // The pad already has its new path, so no reload is needed. After Delete the path is none, and
    // that is passed on as well.
    _samplerManager->loadMedia(pad.mediaPath(), uint32_t(pad.channelID()));
}

void SamplerView::onStopButton(uint32_t pad)
{
    if (_samplerManager) _samplerManager->stopMedia(pad);
}

void SamplerView::onEjectButton(uint32_t pad)
{
    if (!_samplerManager || pad >= kNumPads) return;
    _samplerManager->ejectMedia(pad);
    // The path is read back from the manager, so the picture changes at once without waiting for
    // refresh.
    _samplerSlotViews[pad]->setMediaPath(_samplerManager->mediaPath(pad));
}

void SamplerView::onBankButton(uint32_t bank)
{
    if (!_samplerManager) return;
    _samplerManager->setCurrentSamplerBank(bank);
    // A different bank can change every pad. The bank buttons are lit from the index the manager
    // reports, not from the button pressed.
    reload();
}

void SamplerView::onOutputButton(uint32_t output)
{
    if (!_samplerManager) return;
    _samplerManager->setSamplerOutputChannel(int32_t(output));
    setOutputChannel(output);
}

void SamplerView::onMixKnob()
{
    if (_samplerManager) _samplerManager->setMix(_mixKnob->doubleValue());
}

void SamplerView::onGenerateAllThumbnails()
{
    // Pads without a path skip themselves. Only the pads on show are handled, not the samples of
    // other banks.
    for (SamplerSlotView* pad : _samplerSlotViews)
        pad->onGenerateThumbnail();
}

void SamplerView::onSwapChannels(int32_t dragged, int32_t target)
{
    if (!_samplerManager || dragged < 0 || target < 0 || dragged == target) return;
    _samplerManager->swapChannels(uint32_t(dragged), uint32_t(target));
    // The pad widgets stay in place; reload gives each one the path and settings now found at its
    // index.
    reload();
}

void SamplerView::onCopySample(uint32_t pad)
{
    if (!_samplerManager || pad >= kNumPads) return;
    const SamplerSettings* settings = _samplerManager->currentSamplerBank().samplerSettings(pad);
    if (!settings) return;
    std::optional<std::string> path = _samplerManager->mediaPath(pad);
    // A pad without media still carries its settings.
    if (!path || path->empty()) path = kPasteboardPath;
    // The writer captures locals by reference, so it must run before this method returns and must
    // not be stored.
    settings_clipboard::copy(kSampleSlotPBType,
                             [&](pugi::xml_node root) { spitSamplerSettingsXML(*settings, path, root); });
}

void SamplerView::onPasteSample(uint32_t pad)
{
    if (!_samplerManager || pad >= kNumPads) return;
    const auto document = settings_clipboard::paste(kSampleSlotPBType);
    if (!document) return;
    // The sample is the first child of the root element. A node only points into its document, so
    // document has to stay alive until pasteSample has returned.
    const pugi::xml_node sample = document->document_element().first_child();
    if (!sample) return;
    _samplerManager->pasteSample(pad, sample);
    reload();
}

}  // namespace prasket
