/*
 * Runs the link to the DJ software from launch onwards. The constructor builds the link first and
 * hands it to the frame adapter, the song-load follower and the beat detector, which all share
 * that one object. launch() selects and connects the interface, then pollTick() checks the
 * connection at intervals and reconnects when needed. Both publish the outcome through
 * _settings.useExternalControl, which pollLoadTimer() passes on to the follower, and keep the
 * level and description for display.
 */
#include "app/DJLinkController.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/FrameMixer.h"
#include "app/PreferenceRanges.h"
#include "djlink/PlatraExternalControl.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"

namespace prasket {

namespace {

// At the 60 Hz poll, 49 ticks put about 0.8 seconds between connection checks.
constexpr int kReconnectTicks = 49;
constexpr long kUnlinkedAudioFromLibrary = 3;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Where the program looks for the DJ application: its two program names and the folder of its key
// files. The environment may name others, so that a program started by a test, or beside a second
// copy of the DJ application, follows only the one meant for it.
djlink::PlatraLinkSettings linkSettingsFromEnvironment()
{
    djlink::PlatraLinkSettings settings;
    if (const char* names = std::getenv("PRASKET_PLATRA_NAMES")) {
        const std::string text(names);
        const auto comma = text.find(',');
        // Both names must be non-empty, or the built-in pair stays: "X,Y" has its comma at 1 and 2
        // < 3 holds, while "X," fails because 2 < 2 is false. A second comma would stay in the
        // second name.
        if (comma != std::string::npos && comma > 0 && comma + 1 < text.size()) {
            settings.platraLiveIdentifier = text.substr(0, comma);
            settings.platraDJIdentifier = text.substr(comma + 1);
        }
    }
    if (const char* folder = std::getenv("PRASKET_PLATRA_KEY_FOLDER"); folder && *folder) {
        settings.olderKeyFile = (std::filesystem::path(folder) / "pll_sharing").string();
        settings.newerKeyFolder = folder;
    }
    return settings;
}

}  // namespace

DJLinkController::DJLinkController(platform::DisplayLock* displayLock, FrameSettings& settings,
                                   SongLoadFollowerParts parts, std::unique_ptr<djlink::ExternalControl> link)
    : _displayLock(displayLock),
      _settings(settings),
      _externalControl(link ? std::move(link)
                            : std::make_unique<djlink::ExternalControl>(
                                  std::make_unique<djlink::PlatraExternalControl>(linkSettingsFromEnvironment()))),
      _frameInterface(*_externalControl),
      _follower([&] {
          // Runs after _externalControl is built, because members are initialised in declaration
          // order; moving that field below _follower would pass on a pointer that is not yet set.
          parts.externalControl = _externalControl.get();
          return std::move(parts);
      }()),
      _beatDetector(*_externalControl)
{
    _behaviourObserver = defaults().addObserver([this](const std::string& key) {
        if (key == "unlinkedAudioBehaviour") onUnlinkedAudioBehaviourSlider();
    });
}

DJLinkController::~DJLinkController()
{
    // The callback captures this, so it must be gone before the object is.
    defaults().removeObserver(_behaviourObserver);
}

void DJLinkController::onUnlinkedAudioBehaviourSlider()
{
    _externalControl->setNeedsAudioMatch(defaults().integerForKey("unlinkedAudioBehaviour") ==
                                         kUnlinkedAudioFromLibrary);
}

void DJLinkController::connectWithDisplayLock()
{
    if (_displayLock) _displayLock->lock();
    _externalControl->connect();
    if (_displayLock) _displayLock->unlock();
}

void DJLinkController::launch()
{
    // Text that is not a number reads as the registered choice, not as "no DJ software".
    const long selected = integerPreference(defaults(), "externalControllerSelect");
    if (_displayLock) _displayLock->lock();
    // A negative preference selects interface 2; zero is kept and means that none is selected.
    _externalControl->setSelectedController(selected < 0 ? 2u : unsigned(selected));
    _externalControl->connect();
    if (_displayLock) _displayLock->unlock();
    _settings.useExternalControl = _externalControl->isConnected(false);
    _connectionLevel = _externalControl->connectionLevel();
    describeConnection(_settings.useExternalControl.load());
    // The observer reports only changes, so the stored value has to be applied once here.
    onUnlinkedAudioBehaviourSlider();
}

void DJLinkController::pollTick()
{
    if (++_reconnectCounter < kReconnectTicks) return;
    _reconnectCounter = 0;
    // Selection 0 never triggers a reconnect.
    if (!_externalControl->isConnected(true) && _externalControl->selectedController() != 0) connectWithDisplayLock();
    // Asked again after the attempt, so a successful reconnect is published in this same tick.
    const bool connected = _externalControl->isConnected(false);
    const double level = _externalControl->connectionLevel();
    // NaN compares unequal even to itself, so a NaN level counts as a change at every check.
    if (connected != _settings.useExternalControl.load() || level != _connectionLevel || std::isnan(level)) {
        _settings.useExternalControl = connected;
        _connectionLevel = level;
        describeConnection(connected);  // the mixer panels and the light follow in the poll
    }
}

void DJLinkController::describeConnection(bool connected)
{
    _connectionDescription = connected                                     ? _externalControl->controllerDescription()
                             : _externalControl->selectedController() != 0 ? "Not Connected"
                                                                           : "";
}

void DJLinkController::pollLoadTimer()
{
    _follower.pollLoadTimer(_settings.useExternalControl.load());
}

bool DJLinkController::useExternalControl() const
{
    return _settings.useExternalControl.load();
}

}  // namespace prasket
