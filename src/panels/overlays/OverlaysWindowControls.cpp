// The overlays window and the control table: the effect controls' steps, the overlay controls
// (137-162) that another source changed moving their widget and running its action, and the
// picture-in-picture camera pop-ups with the look for cameras that come and go.
#include <algorithm>
#include <cmath>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "media/PIPVideoInput.h"
#include "panels/overlays/NSOverlaysWindowController.h"
#include "panels/overlays/OverlayFXManager.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {

namespace {

// About once a second at the poll's 60 Hz.
constexpr int kTicksPerDeviceScan = 60;

void updateButton(NSCustomButton* button, const ControlDefinition& definition)
{
    button->setState(definition._boolValue ? 1 : 0);
}

void updateSlider(NSCustomKnob* knob, const ControlDefinition& definition)
{
    // Maps the control's 0..1 position onto the knob's own range: for a knob from 0.2 to 1.4, a
    // control at 0.5 gives 0.2 + 1.2 * 0.5 = 0.8.
    knob->setDoubleValue(knob->minValue() + (knob->maxValue() - knob->minValue()) * definition._doubleValue);
}

void updatePopUpButton(NSCustomPopUpButton* popUp, const ControlDefinition& definition)
{
    const int count = popUp->numberOfItems();
    // Spreads 0..1 over the item positions and rounds to the nearest: with three items, 0.5 gives
    // 2 * 0.5 + 0.5 = 1.5, so index 1. The result is a position in the list, not a tag. An empty
    // pop-up has no item to choose and is left alone.
    if (count > 0) popUp->selectItemAtIndex(int((count - 1) * definition._doubleValue + 0.5));
}

std::vector<std::string> scanCameraNames()
{
    std::vector<std::string> names;
    for (const PIPVideoInputDevice& device : PIPVideoInput::captureDevicesIn())
        names.push_back(device.deviceName);
    return names;
}

}  // namespace

// The pop-ups must be filled before this runs, because a control's step count is taken from the
// number of items at this moment; items added later are not counted. An empty pop-up still gets
// one step.
void NSOverlaysWindowController::registerWithControlManager(ControlManager& controls)
{
    controls.lockControlDefinitions();
    for (const auto& [number, popUp] : {std::pair{ControlEnum(153), _textFXSelect},
                                        {ControlEnum(144), _imageFXSelect},
                                        {ControlEnum(162), _borderFillSelect}}) {
        if (ControlDefinition* definition = controls.controlDefinition(number)) {
            definition->_steps = uint32_t(std::max(1, popUp->numberOfItems()));
            // The effect pop-ups wrap; the border fill steps through its list and stops.
            definition->_loopSteps = number != 162;
        }
    }
    controls.unlockControlDefinitions();
}

// Works through the controls in one pass with the control lock held, widget actions included. For
// each control newer than its remembered change time it moves the widget and then runs the same
// handler as a mouse change would, so the handler finds the new value in the widget.
void NSOverlaysWindowController::updateControlDefinitions(ControlManager& controls)
{
    struct Row {
        ControlEnum number;
        std::function<void(const ControlDefinition&)> apply;
    };
    // The three makers below return closures that hold the widget and its handler by value, since
    // they are called after the maker has returned.
    const auto button = [](NSCustomButton* b, std::function<void()> action) {
        return [b, action](const ControlDefinition& d) {
            updateButton(b, d);
            action();
        };
    };
    const auto slider = [](NSCustomKnob* k, std::function<void()> action) {
        return [k, action](const ControlDefinition& d) {
            updateSlider(k, d);
            action();
        };
    };
    const auto popUp = [](NSCustomPopUpButton* p, std::function<void()> action) {
        return [p, action](const ControlDefinition& d) {
            updatePopUpButton(p, d);
            action();
        };
    };
    const auto image = [this] { onImageControls(); };
    const auto text = [this] { onTextControls(); };
    const auto composition = [this] { onQuartzCompositionControls(); };
    const auto video = [this] { onVideoInputControls(); };
    const auto border = [this] { onBorderFill(); };
    // Numbers 143, 144, 152 and 153 are left out because the effect managers handle them further
    // down, where a value belongs to an effect and cannot simply be copied to a knob.
    const Row rows[] = {
        {137, button(_imageEnable, image)},
        {138, popUp(_imageOutputChannel, image)},
        {139, slider(_imageOpacity, image)},
        {140, slider(_imageScale, image)},
        {141, slider(_imagePositionX, image)},
        {142, slider(_imagePositionY, image)},
        {145, button(_textEnabled, text)},
        {146, popUp(_textOutputChannel, text)},
        {147, slider(_textHeight, text)},
        {148, slider(_textOpacity, text)},
        {150, slider(_textY, text)},
        {151, slider(_textX, text)},
        {154, button(_quartzCompositionEnable, composition)},
        {155, slider(_quartzCompositionOpacity, composition)},
        {156, button(_videoInputEnabled, video)},
        {157, slider(_videoInputOpacity, video)},
        {158, slider(_videoInputScale, video)},
        {159, slider(_videoInputPositionX, video)},
        {160, slider(_videoInputPositionY, video)},
        {161, button(_borderFillEnabled, border)},
        {162, popUp(_borderFillSelect, border)},
    };
    // Returns a reference, so the same lambda reads the remembered time, updates it and lends its
    // address to the effect managers. The numbers passed in must not lie below kFirstControl,
    // which is index 0.
    const auto last = [this](ControlEnum number) -> double& { return _lastUpdateTime[number - kFirstControl]; };
    controls.lockControlDefinitions();
    for (const Row& row : rows) {
        const ControlDefinition* definition = controls.controlDefinition(row.number);
        if (!definition || definition->_updateFlag <= last(row.number)) continue;
        row.apply(*definition);
        last(row.number) = definition->_updateFlag;
    }
    // The effect goes before the value for each overlay. The value is stored for the effect chosen
    // at that time, so when both controls moved since the last poll, the value lands on the new
    // effect and not on the old one.
    _imageFXManager->SAFEUpdateControl(OverlayFXManager::kSelectEffect, controls.controlDefinition(144), &last(144));
    _imageFXManager->SAFEUpdateControl(OverlayFXManager::kSelectValue, controls.controlDefinition(143), &last(143));
    _textFXManager->SAFEUpdateControl(OverlayFXManager::kSelectEffect, controls.controlDefinition(153), &last(153));
    _textFXManager->SAFEUpdateControl(OverlayFXManager::kSelectValue, controls.controlDefinition(152), &last(152));
    // TextOverlayRate (149) has no widget in this window: it is marked seen and moves nothing.
    if (const ControlDefinition* rate = controls.controlDefinition(149)) last(149) = rate->_updateFlag;
    controls.unlockControlDefinitions();
}

void NSOverlaysWindowController::setPIPVideoInput(std::shared_ptr<PIPVideoInput> input)
{
    if (input == _pipVideoInput) return;
    _pipVideoInput = std::move(input);
    // Forgets the previous input's readiness; otherwise a new input that is still starting would
    // look to watchDevices like a capture that ended.
    _pipWasReady = false;
    updateVideoInputDeviceSelect();
}

void NSOverlaysWindowController::deviceWasConnected()
{
    ++_deviceNotices;
    updateVideoInputDeviceSelect();
}

void NSOverlaysWindowController::deviceWasDisconnected()
{
    ++_deviceNotices;
    // The input learns of the loss before the pop-ups are rebuilt from its device list and its
    // selected device.
    if (_pipVideoInput) _pipVideoInput->deviceWasDisconnected();
    updateVideoInputDeviceSelect();
}

void NSOverlaysWindowController::updateVideoInputDeviceSelect()
{
    // The names are remembered even when there is no input, as they are what watchDevices compares
    // its next scan with. A scanner set in _deviceScanner takes the place of the real scan.
    _listedDevices = (_deviceScanner ? _deviceScanner : scanCameraNames)();
    if (!_pipVideoInput) return;
    _pipVideoInput->refreshDeviceList();
    const std::vector<PIPVideoInputDevice> devices = _pipVideoInput->deviceList();
    _videoInputDeviceSelect->removeAllItems();
    _videoInputDeviceSelect->addItem("Default", -1);
    _videoInputDeviceSelect->addSeparator();
    for (size_t index = 0; index < devices.size(); ++index)
        _videoInputDeviceSelect->addItem(QString::fromStdString(devices[index].deviceName), int32_t(index + 1));
    const int selected = _pipVideoInput->selectedDevice();
    // Camera tags are the list index plus one, while negative selections such as -1 for Default
    // pass through unchanged. Device 0 is therefore tag 1, and the device pop-up's handler takes
    // the one off again.
    _videoInputDeviceSelect->selectItemWithTag(selected >= 0 ? selected + 1 : selected);

    _videoInputQualitySelect->removeAllItems();
    for (const int level : {PIPVideoInput::kQualityHigh, PIPVideoInput::kQualityMedium, PIPVideoInput::kQualityLow})
        _videoInputQualitySelect->addItem(PIPVideoInput::qualityName(level), level);
    _videoInputQualitySelect->selectItemWithTag(_pipVideoInput->quality());
}

void NSOverlaysWindowController::onPIPVideoInputDevicePopUpButton()
{
    if (!_pipVideoInput) return;
    const std::optional<int32_t> tag = _videoInputDeviceSelect->selectedTag();
    if (!tag) return;
    _pipVideoInput->setDevice(*tag > 0 ? *tag - 1 : *tag);
}

void NSOverlaysWindowController::onPIPVideoInputQualityPopUpButton()
{
    if (!_pipVideoInput) return;
    if (const std::optional<int32_t> tag = _videoInputQualitySelect->selectedTag()) _pipVideoInput->setQuality(*tag);
}

void NSOverlaysWindowController::setPIPVideoInputDeviceName(const std::string& name, int quality)
{
    if (!_pipVideoInput) return;
    // The list is refreshed before the name is looked up, so a camera plugged in since the last
    // refresh can be found. The pop-ups are rebuilt at the end to show what the input settled on.
    _pipVideoInput->refreshDeviceList();
    _pipVideoInput->setDeviceByTitle(name);
    _pipVideoInput->setQuality(quality);
    updateVideoInputDeviceSelect();
}

// Cameras have no hot-plug notice here: the list of video devices is compared about once a
// second, and a camera whose capture ended while the overlay stays on counts as gone too.
void NSOverlaysWindowController::watchDevices()
{
    if (!_pipVideoInput) return;
    const bool ready = _pipVideoInput->isReady();
    const bool wanted = _videoInputEnabled->state() == 1;
    // The overlay must be on in this poll and in the previous one. A capture that stops because
    // the overlay was just switched off, or that is not ready just after switching on, is thus no
    // lost camera.
    const bool captureEnded = _pipWasReady && !ready && wanted && _pipWantedWhenReady;
    _pipWasReady = ready;
    _pipWantedWhenReady = wanted;
    if (captureEnded) {
        deviceWasDisconnected();
        return;
    }
    // The readiness check above runs on every poll; the scan below waits until the counter has run
    // down.
    if (--_ticksToDeviceScan > 0) return;
    _ticksToDeviceScan = kTicksPerDeviceScan;
    std::vector<std::string> present = (_deviceScanner ? _deviceScanner : scanCameraNames)();
    if (present == _listedDevices) return;
    // One missing name is enough to report a loss, even if another camera appeared in the same
    // second: from A, B to A, C counts as disconnected, from A to A, B as connected. Either call
    // lists the devices again, so the same difference is not reported twice.
    const bool lost = std::any_of(_listedDevices.begin(), _listedDevices.end(), [&](const std::string& name) {
        return std::find(present.begin(), present.end(), name) == present.end();
    });
    if (lost)
        deviceWasDisconnected();
    else
        deviceWasConnected();
}

}  // namespace prasket
