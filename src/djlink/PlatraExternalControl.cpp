/*
 * Connects to the DJ software's shared segment and answers questions about decks, faders, songs
 * and video-panel controls from it. connect finds the running application, chooses the older or
 * newer layout, and publishes an immutable PlatraBinding; each getter takes its own shared hold on
 * that binding, so the segment outlives a concurrent disconnect. isConnected with a check drops a
 * binding whose application or segment has changed, after which connect has to be called again.
 * The upfader "has moved" flags and the path caches live outside the binding and change while
 * values are read. The panel controls work without a segment.
 */
#include "djlink/PlatraExternalControl.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "control/ControlDefinition.h"
#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "djlink/PlatraShared.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace prasket::djlink {

// One attached segment and the values found in it, fixed at connection. A value is bound only
// when its record holds the whole value; an unbound one answers the default.
struct PlatraBinding {
    std::unique_ptr<PlatraSharedView> view;  // detaches the segment when the last holder goes
    // 0 means the older layout; 1 and 2 mean the newer one, with 2 chosen when the application
    // with platraDJIdentifier was running. The getters branch on this to know which fields can be
    // bound.
    int32_t controlType = 0;
    // Newer layout.
    SegmentValue xfader24, upfader24[2];
    SegmentValue eq24[3][2];  // [high, mid, low][deck], doubles
    SegmentValue audioPath[2];
    // Older layout.
    SegmentValue songLength[2];
    SegmentValue mxr57pl, mx4, pl1;
    SegmentValue xfaderPosition, xfaderReverse, xfaderContour, cuefaderPosition;
    SegmentValue eq[3][2];  // [high, mid, low][deck], 0..255
    SegmentValue xfaderMidi, upfaderMidi[2];
    // The readings taken at connection, against which midiUpfaderInputs decides whether an upfader
    // has moved.
    int32_t originalUpfaderMidi[2] = {0, 0};
    SegmentValue upfader[2], upfaderReverse[2], upfaderContour[2];
    // Both layouts.
    SegmentValue songPosition[2], velocity[2], outputLevel[2], bpm[2], fftBins[2], numSongsLoaded[2];
    SegmentValue songName[2], songAlbum[2], songArtist[2], songGenre[2], videoPath[2];
};

namespace {

// Serves both as the number of words a record needs to be bound and as the limit FFTBin checks, so
// an accepted bin lies within the record.
constexpr unsigned kFFTBins = 8;

// The order has to match the `values` table in songText, which is indexed with these.
enum SongField { kName, kArtist, kAlbum, kGenre };

// The value when its record holds `words` words of it.
SegmentValue holding(const SegmentValue& value, size_t words)
{
    // Testing the size once at binding spares each later read from doing it; a record that is too
    // short becomes an unbound value.
    return value.words >= words ? value : SegmentValue{};
}
SegmentValue asDouble(const SegmentValue& value)
{
    // A double spans two words, so a one-word record is turned away.
    return holding(value, 2);
}
SegmentValue asWord(const SegmentValue& value)
{
    return holding(value, 1);
}
SegmentValue asFloats(const SegmentValue& value)
{
    return holding(value, kFFTBins);
}

bool isDeck(int deck)
{
    // Guards every index into the two-element deck arrays; other deck numbers get the getter's
    // default.
    return deck == 0 || deck == 1;
}

// The text's integer value as the platform's lenient reading takes it: leading blanks, a sign,
// digits; anything else ends it, nothing gives 0.
int32_t leadingInteger(const std::string& text)
{
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

double byteFader(const SegmentValue& value)
{
    return readInt32(value, 0) / 255.0;
}

double reversibleByteFader(const SegmentValue& value, const SegmentValue& reverse)
{
    const int32_t position = readInt32(value, 0);
    // A reversed fader is mirrored before scaling: position 51 gives 0.2, or 204 / 255 = 0.8 when
    // reversed.
    return (readInt32(reverse, 0) != 0 ? 255 - position : position) / 255.0;
}

double midiFader(const SegmentValue& value)
{
    // Clamped before scaling, so the result stays within 0 to 1 whatever integer the segment
    // holds.
    return std::clamp(readInt32(value, 0), 0, 255) / 255.0;
}

// The bundle folder of an executable at <bundle>/Contents/Linux/<name>; else its own folder.
std::string applicationPathOf(const std::string& executablePath)
{
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    // Both folder names have to match: "/opt/Deck/Contents/Linux/deck" gives "/opt/Deck", from
    // which readVersion finds Contents/Info.plist.
    if (folder.filename() == "Linux" && folder.parent_path().filename() == "Contents")
        return folder.parent_path().parent_path().string();
    return folder.string();
}

std::string plistBundleVersion(const std::string& plistPath)
{
    std::ifstream file(plistPath, std::ios::binary);
    if (!file) return {};
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty file or one above 1 MiB is not parsed; the empty version that results ends up as
    // number 0.
    if (bytes.empty() || bytes.size() > (1u << 20)) return {};
    plist_t root = nullptr;
    // Binary property lists start with this signature; anything else is tried as XML. If neither
    // parser produces a root, the version stays empty.
    if (bytes.rfind("bplist00", 0) == 0)
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root) return {};
    std::string version;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t item = plist_dict_get_item(root, "CFBundleVersion");
        if (item && plist_get_node_type(item) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(item, &text);
            if (text) version = text;
            // The library allocates the string for its caller, so it is freed here after the copy.
            std::free(text);
        }
    }
    plist_free(root);
    return version;
}

// The helper around each lookup has to fit the reader used later: asDouble for readDouble,
// asFloats for the eight bins, asWord for integers and texts. The older layout's own fields stay
// unbound and so answer their defaults.
void bindNewer(PlatraBinding& binding, const CVideoPLShared& shared)
{
    binding.xfader24 = asDouble(shared.findItem(kMixerGroupTag, 0, 1058));
    binding.upfader24[0] = asDouble(shared.findItem(kMixerGroupTag, 0, 1056));
    binding.upfader24[1] = asDouble(shared.findItem(kMixerGroupTag, 0, 1057));
    for (int deck = 0; deck < 2; ++deck) {
        auto nested = [&](int32_t tag) { return shared.findNestedItem(kDeckGroupTag, deck, kDeckSubGroupTag, 0, tag); };
        auto item = [&](int32_t tag) { return shared.findItem(kDeckGroupTag, deck, tag); };
        binding.eq24[0][deck] = asDouble(nested(549));
        binding.eq24[1][deck] = asDouble(nested(548));
        binding.eq24[2][deck] = asDouble(nested(547));
        binding.numSongsLoaded[deck] = asWord(item(82));
        binding.videoPath[deck] = asWord(item(309));
        binding.audioPath[deck] = asWord(item(308));
        binding.songPosition[deck] = asDouble(item(275));
        binding.velocity[deck] = asDouble(item(274));
        binding.songName[deck] = asWord(item(304));
        binding.songAlbum[deck] = asWord(item(305));
        binding.songArtist[deck] = asWord(item(306));
        binding.songGenre[deck] = asWord(item(307));
        binding.bpm[deck] = asDouble(nested(528));
        binding.fftBins[deck] = asFloats(nested(531));
        binding.outputLevel[deck] = asDouble(nested(530));
    }
}

void bindOlder(PlatraBinding& binding, const CPlatraShared& shared, bool useMIDI)
{
    binding.mxr57pl = asWord(shared.findItem(3));
    binding.mx4 = asWord(shared.findItem(2));
    binding.pl1 = asWord(shared.findItem(1));
    binding.xfaderPosition = asWord(shared.findItem(513));
    binding.xfaderReverse = asWord(shared.findItem(515));
    binding.xfaderContour = asWord(shared.findItem(514));
    binding.cuefaderPosition = asWord(shared.findItem(516));
    // Without the setting the MIDI faders stay unbound, and numberOfSupportedControlInputs then
    // reports none of them.
    if (useMIDI) binding.xfaderMidi = asWord(shared.findItem(1025));
    for (int deck = 0; deck < 2; ++deck) {
        // The older layout numbers its decks from 1, while the newer one uses the index 0 or 1 as
        // it is.
        auto item = [&](int32_t tag) { return shared.findDeckItem(kDeckGroupTag, deck + 1, tag); };
        binding.songPosition[deck] = asDouble(item(259));
        binding.songLength[deck] = asDouble(item(260));
        binding.eq[0][deck] = asWord(item(293));
        binding.eq[1][deck] = asWord(item(292));
        binding.eq[2][deck] = asWord(item(291));
        if (useMIDI) {
            binding.upfaderMidi[deck] = asWord(item(352));
            // Read in the same pass that binds the value, so movement is measured from the moment
            // of connection.
            binding.originalUpfaderMidi[deck] = readInt32(binding.upfaderMidi[deck], 0);
        }
        binding.upfader[deck] = asWord(item(294));
        binding.upfaderReverse[deck] = asWord(item(296));
        binding.upfaderContour[deck] = asWord(item(295));
        binding.velocity[deck] = asDouble(item(258));
        binding.numSongsLoaded[deck] = asWord(item(297));
        binding.outputLevel[deck] = asDouble(item(274));
        binding.bpm[deck] = asDouble(item(273));
        binding.fftBins[deck] = asFloats(item(275));
        binding.songName[deck] = asWord(item(304));
        binding.songAlbum[deck] = asWord(item(305));
        binding.songArtist[deck] = asWord(item(306));
        binding.songGenre[deck] = asWord(item(307));
        binding.videoPath[deck] = asWord(item(309));
    }
}

}  // namespace

PlatraExternalControl::PlatraExternalControl(PlatraLinkSettings settings)
    : _settings(std::move(settings)), _libraryLoader(_settings.library)
{
    createControls();
    // Starting both limits at the present lets the first connect go ahead at once instead of
    // waiting a full interval.
    _checkPLIsRunningWaitUntilTime = now();
    _connectWaitUntilTime = now();
}

PlatraExternalControl::~PlatraExternalControl()
{
    disconnect();
}

std::shared_ptr<const PlatraBinding> PlatraExternalControl::binding() const
{
    // The lock covers only the copying of the pointer. Callers keep the copy for their whole
    // calculation, so all their values come from one segment even if another binding is set
    // meanwhile.
    std::lock_guard guard(_bindingLock);
    return _binding;
}

void PlatraExternalControl::setBinding(std::shared_ptr<const PlatraBinding> next)
{
    {
        std::lock_guard guard(_bindingLock);
        // After the swap `next` holds the old binding. Releasing it may detach a segment, which
        // would otherwise keep readers waiting on the lock.
        _binding.swap(next);
    }
    next.reset();  // the old binding, outside the lock
}

double PlatraExternalControl::now() const
{
    return _settings.clock ? _settings.clock() : secondsNow();
}

// ---- Connection ----

int32_t PlatraExternalControl::versionNumberFromString(const std::string& text)
{
    const size_t stop = text.find('.');
    if (text.empty() || stop == std::string::npos) return 0;
    // Only the first two parts count: "2.4.1" gives 2 * 100 + 4 = 204 and "1.7" gives 107. A text
    // without a full stop gives 0.
    return leadingInteger(text.substr(0, stop)) * 100 + leadingInteger(text.substr(stop + 1));
}

PlatraExternalControl::Scan PlatraExternalControl::scanRunningApplications() const
{
    Scan scan;
    // With an unset identifier, an application that reports none would compare equal, so nothing
    // is scanned then.
    if (_settings.platraLiveIdentifier.empty() || _settings.platraDJIdentifier.empty()) return scan;
    for (const auto& application : platform::Workspace::runningApplications()) {
        const bool live = application.bundleIdentifier == _settings.platraLiveIdentifier;
        const bool dj = application.bundleIdentifier == _settings.platraDJIdentifier;
        scan.live = scan.live || live;
        scan.dj = scan.dj || dj;
        // When several applications match, both flags add up but the path is that of the last one
        // listed.
        if (live || dj) scan.applicationPath = applicationPathOf(application.executablePath);
    }
    return scan;
}

int32_t PlatraExternalControl::readVersion(const std::string& applicationPath) const
{
    if (applicationPath.empty()) return 0;
    return versionNumberFromString(plistBundleVersion(applicationPath + "/Contents/Info.plist"));
}

std::string PlatraExternalControl::newestKeyFile() const
{
    // The last entry by name among the key files of this user; a file of another user is
    // never a candidate, so it can neither be attached nor hide ours.
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that does not exist yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(_settings.newerKeyFolder, error)) {
        const std::string name = entry.path().filename().string();
        // The name has to be longer than the prefix, so a file named exactly like the prefix is no
        // candidate.
        if (name.size() > _settings.newerKeyPrefix.size() && name.starts_with(_settings.newerKeyPrefix) &&
            SysVSegment::isOwnKeyFile(entry.path().string()))
            names.push_back(name);
    }
    if (names.empty()) return "";
    std::ranges::sort(names);
    std::string folder = _settings.newerKeyFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + names.back();
}

std::shared_ptr<const PlatraBinding> PlatraExternalControl::attachNewer(const Scan& scan) const
{
    const std::string keyFile = newestKeyFile();
    if (keyFile.empty()) return nullptr;
    auto shared = std::make_unique<CVideoPLShared>();
    if (!shared->attach(keyFile)) return nullptr;
    auto binding = std::make_shared<PlatraBinding>();
    bindNewer(*binding, *shared);
    // The DJ application takes precedence when both are running, in line with
    // publishesNewerLayout.
    binding->controlType = scan.dj ? 2 : 1;
    // Handed over last, since bindNewer still needs the view. From here on the binding owns the
    // segment its values were found in.
    binding->view = std::move(shared);
    return binding;
}

std::shared_ptr<const PlatraBinding> PlatraExternalControl::attachOlder() const
{
    auto shared = std::make_unique<CPlatraShared>(_settings.olderKeyFile);
    if (!shared->attach()) return nullptr;
    auto binding = std::make_shared<PlatraBinding>();
    // The MIDI setting is read once per attachment, so a change takes effect at the next connect.
    bindOlder(*binding, *shared, platform::UserDefaults::standardUserDefaults().boolForKey("useExtMIDI"));
    binding->controlType = 0;
    binding->view = std::move(shared);
    return binding;
}

bool PlatraExternalControl::connect()
{
    const double time = now();
    // While the wait lasts the answer is false and no scan is made, so connect can be called again
    // and again at little cost.
    if (_connectWaitUntilTime > time) return false;
    const Scan scan = scanRunningApplications();
    if (!scan.live && !scan.dj) {
        // Forgetting the earlier sighting makes a restarted application go through the waiting
        // time again. An existing binding is not dropped here; that is left to isConnected with a
        // check.
        _PLWasRunning = false;
        return isConnected(false);
    }
    if (!_PLWasRunning) {
        // First sighting: give the DJ application time to publish its segment.
        _connectWaitUntilTime = time + kWaitSeconds;
        _PLWasRunning = true;
        return false;
    }
    // A missing path or an unreadable version counts as 0, which leads to the older layout unless
    // the DJ application is running.
    const int32_t version = scan.applicationPath.empty() ? 0 : readVersion(scan.applicationPath);
    const bool newer = publishesNewerLayout(scan, version);
    // Every connect binds anew, also over a segment of the same layout: choosing the DJ software
    // again takes the segment it publishes now and starts the MIDI upfaders' "has moved" afresh.
    // Readers of the previous binding keep its segment mapped until they let go.
    std::shared_ptr<const PlatraBinding> next = newer ? attachNewer(scan) : attachOlder();
    // Cleared before the new binding is published, so movement seen on the old segment does not
    // count for the new one.
    for (auto& used : _use_upfader_midi_position)
        used.store(false);
    if (next) {
        // Kept after a disconnect, so it names the last layout attached; startLibraryIfWanted goes
        // by it.
        _platra_control_type = next->controlType;
        if (newer) _versionNumber = version;
    }
    // A failed attachment publishes null: the previous binding is given up as well, and the call
    // answers false.
    setBinding(std::move(next));
    startLibraryIfWanted();
    return isConnected(false);
}

void PlatraExternalControl::disconnect()
{
    // Readers that still hold the binding keep the segment mapped until they let go.
    setBinding(nullptr);
    for (auto& used : _use_upfader_midi_position)
        used.store(false);
}

bool PlatraExternalControl::isConnected(bool check)
{
    // Without a check the answer only tells whether a binding is held, not whether its application
    // still runs.
    if (!check) return binding() != nullptr;
    const double time = now();
    if (time <= _checkPLIsRunningWaitUntilTime) return binding() != nullptr;
    // Limits the scan of applications to one per kWaitSeconds; calls in between answer from the
    // binding held.
    _checkPLIsRunningWaitUntilTime = time + kWaitSeconds;
    const Scan scan = scanRunningApplications();
    if (binding() && !scan.live && !scan.dj) disconnect();
    // A DJ application that quit and started again within one check, or now publishes the other
    // layout, is running under the same name behind a segment that is no longer ours: let go,
    // so that the next connect attaches what it publishes now.
    if (const auto bound = binding(); bound && isStale(*bound, scan)) disconnect();
    if (scan.live || scan.dj) startLibraryIfWanted();
    return binding() != nullptr;
}

bool PlatraExternalControl::publishesNewerLayout(const Scan& scan, int32_t version)
{
    // The live application counts from version 2.4, which is 204 here; the DJ application counts
    // whatever its version.
    return scan.dj || (scan.live && version >= 204);
}

bool PlatraExternalControl::isStale(const PlatraBinding& bound, const Scan& scan) const
{
    // Tested first because a segment that is no longer current settles the matter without reading
    // the version from disk.
    if (!bound.view || !bound.view->isCurrent()) return true;
    const int32_t version = scan.applicationPath.empty() ? 0 : readVersion(scan.applicationPath);
    const bool newer = publishesNewerLayout(scan, version);
    if ((bound.controlType != 0) != newer) return true;
    // Only the newer layout has key files to choose among, so a different newest file means the
    // software has published another segment.
    return newer && newestKeyFile() != bound.view->keyFile();
}

void PlatraExternalControl::startLibraryIfWanted()
{
    // The library is started for the older layout alone, which binds no audio path; the running
    // test keeps repeated calls from starting it twice.
    if (_platra_control_type == 0 && _needsAudioMatch && !_libraryLoader.running()) _libraryLoader.run();
}

bool PlatraExternalControl::mxrConnected(const PlatraBinding& binding) const
{
    return readByte(binding.mxr57pl, false);
}

double PlatraExternalControl::connectionLevel()
{
    const auto bound = binding();
    if (!bound) return 0.0;
    // The newer layout counts as a full connection. The older one gives 1.0 with one of the three
    // hardware flags set and 0.5 with the software alone.
    if (bound->controlType != 0) return 1.0;
    const bool hardware = readByte(bound->mxr57pl, false) || readByte(bound->mx4, false) || readByte(bound->pl1, false);
    return hardware ? 1.0 : 0.5;
}

std::string PlatraExternalControl::controllerDescription()
{
    const auto bound = binding();
    if (!bound) return "Interface Disconnected";
    // The first flag set wins. The newer layout does not bind these flags, so a connection to it
    // is also described as disconnected here.
    if (readByte(bound->mxr57pl, false)) return "MXR 57PL";
    if (readByte(bound->mx4, false)) return "MX 4";
    if (readByte(bound->pl1, false)) return "PL 1";
    return "Interface Disconnected";
}

// ---- Live values ----

double PlatraExternalControl::songPosition(int deck)
{
    const auto bound = binding();
    return bound && isDeck(deck) ? readDouble(bound->songPosition[deck], 0.0) : 0.0;
}

double PlatraExternalControl::songLength(int deck)
{
    const auto bound = binding();
    // The newer layout binds no song length, so its decks report the default.
    if (!bound || !isDeck(deck) || bound->controlType != 0) return kDefaultSongLength;
    return readDouble(bound->songLength[deck], kDefaultSongLength);
}

double PlatraExternalControl::songVelocity(int deck)
{
    const auto bound = binding();
    return bound && isDeck(deck) ? readDouble(bound->velocity[deck], 0.0) : 0.0;
}

double PlatraExternalControl::outputLevel(int deck)
{
    const auto bound = binding();
    return bound && isDeck(deck) ? readDouble(bound->outputLevel[deck], kNoOutputLevel) : kNoOutputLevel;
}

double PlatraExternalControl::BPM(int deck)
{
    const auto bound = binding();
    return bound && isDeck(deck) ? readDouble(bound->bpm[deck], 120.0) : 120.0;
}

double PlatraExternalControl::FFTBin(unsigned bin, int deck)
{
    const auto bound = binding();
    // The bin is checked here because the record is only known to hold kFFTBins values.
    if (!bound || !isDeck(deck) || bin >= kFFTBins) return 0.0;
    return readFloat(bound->fftBins[deck], bin, 0.0f);
}

double PlatraExternalControl::faderDeadZoneCurve(double value)
{
    // Flattens both ends of the travel and stretches the rest over 0 to 1: 0.02 gives 0, 0.2675
    // gives 0.2325 / 0.93 = 0.25, and 0.97 gives 1.
    const double clipped = std::max(value, 0.035);
    if (clipped > 0.965) return 1.0;
    return (clipped - 0.035) / (0.965 - 0.035);
}

unsigned PlatraExternalControl::midiUpfaderInputs(const PlatraBinding& bound)
{
    if (!bound.upfaderMidi[0] || !bound.upfaderMidi[1]) return 0;
    // A MIDI upfader counts once it has moved away from its value at connection.
    for (int deck = 0; deck < 2; ++deck)
        if (readInt32(bound.upfaderMidi[deck], 0) != bound.originalUpfaderMidi[deck])
            _use_upfader_midi_position[deck].store(true, std::memory_order_relaxed);
    // One moved upfader is enough to report both decks; the other one then shows full level in
    // faderValue.
    return (_use_upfader_midi_position[0].load(std::memory_order_relaxed) ||
            _use_upfader_midi_position[1].load(std::memory_order_relaxed))
               ? 2
               : 0;
}

unsigned PlatraExternalControl::numberOfSupportedControlInputs(unsigned fader)
{
    const auto bound = binding();
    if (!bound) return 0;
    if (bound->controlType != 0) {
        switch (fader) {
            case kCrossfader:
                return bound->xfader24 ? 1 : 0;
            case kUpfader:
                return bound->upfader24[0] && bound->upfader24[1] ? 2 : 0;
            case kHighEQ:
            case kMidEQ:
            case kLowEQ: {
                // The subtraction needs the high, mid and low constants to be consecutive and in
                // the order of the table's rows.
                const auto& band = bound->eq24[fader - kHighEQ];
                return band[0] && band[1] ? 2 : 0;
            }
            default:
                return 0;
        }
    }
    const bool mxr = mxrConnected(*bound);
    switch (fader) {
        case kCrossfader:
            // The mixer's own crossfader comes before the MIDI one, which is offered only when the
            // mixer is absent or its position is unbound.
            if (mxr && bound->xfaderPosition) return 1;
            return bound->xfaderMidi ? 1 : 0;
        case kCueFader:
            return mxr && bound->cuefaderPosition ? 1 : 0;
        case kUpfader:
            // Both decks have to be bound, as the answer is two inputs or none; otherwise the MIDI
            // upfaders are considered.
            if (mxr && bound->upfader[0] && bound->upfader[1]) return 2;
            return midiUpfaderInputs(*bound);
        case kCrossfaderContour:
            return mxr && bound->xfaderContour ? 1 : 0;
        case kUpfaderContour:
            return mxr && bound->upfaderContour[0] && bound->upfaderContour[1] ? 2 : 0;
        case kHighEQ:
        case kMidEQ:
        case kLowEQ: {
            const auto& band = bound->eq[fader - kHighEQ];
            return mxr && band[0] && band[1] ? 2 : 0;
        }
        default:
            return 0;
    }
}

double PlatraExternalControl::faderValue(int deck, unsigned fader)
{
    const auto bound = binding();
    if (!bound) return 0.0;
    // Only these kinds index by deck, so only they need a valid one; the crossfader and cue fader
    // answer for any deck number.
    const bool perDeck = fader == kUpfader || fader == kUpfaderContour || fader >= kHighEQ;
    if (perDeck && !isDeck(deck)) return 0.0;
    if (bound->controlType != 0) {
        switch (fader) {
            case kCrossfader:
                return bound->xfader24 ? faderDeadZoneCurve(readDouble(bound->xfader24, 0.0)) : 0.0;
            case kUpfader:
                return bound->upfader24[deck] ? faderDeadZoneCurve(readDouble(bound->upfader24[deck], 0.0)) : 0.0;
            case kHighEQ:
            case kMidEQ:
            case kLowEQ:
                // EQ values are passed on as stored, without the dead-zone curve used for the
                // faders above.
                return readDouble(bound->eq24[fader - kHighEQ][deck], 0.0);
            default:
                return 0.0;
        }
    }
    const bool mxr = mxrConnected(*bound);
    switch (fader) {
        case kCrossfader:
            return mxr ? reversibleByteFader(bound->xfaderPosition, bound->xfaderReverse)
                       : midiFader(bound->xfaderMidi);
        case kCueFader:
            return byteFader(bound->cuefaderPosition);
        case kUpfader:
            // With the mixer present the MIDI reading is ignored, and the reverse switch is
            // applied in software.
            if (mxr) return reversibleByteFader(bound->upfader[deck], bound->upfaderReverse[deck]);
            if (!bound->upfaderMidi[deck]) return 0.0;
            // Until the deck's MIDI upfader has moved, the deck shows at full level.
            return _use_upfader_midi_position[deck].load(std::memory_order_relaxed)
                       ? midiFader(bound->upfaderMidi[deck])
                       : 1.0;
        case kCrossfaderContour:
            return byteFader(bound->xfaderContour);
        case kUpfaderContour:
            return byteFader(bound->upfaderContour[deck]);
        case kHighEQ:
        case kMidEQ:
        case kLowEQ:
            return byteFader(bound->eq[fader - kHighEQ][deck]);
        default:
            return 0.0;
    }
}

// ---- Song data and paths ----

int PlatraExternalControl::numberOfSongsLoaded(int deck)
{
    const auto bound = binding();
    return bound && isDeck(deck) ? readInt32(bound->numSongsLoaded[deck], 0) : 0;
}

std::string PlatraExternalControl::songText(int deck, int field)
{
    const auto bound = binding();
    if (!bound || !isDeck(deck)) return "";
    // Each entry points to a pair of deck values, so `field` selects the text and `deck` the side.
    const SegmentValue* values[] = {bound->songName, bound->songArtist, bound->songAlbum, bound->songGenre};
    const std::u16string text = readText(values[field][deck]);
    return toUtf8(text.substr(0, mediaPathLength(text)));
}

std::string PlatraExternalControl::getSongName(int deck)
{
    return songText(deck, kName);
}
std::string PlatraExternalControl::getSongArtist(int deck)
{
    return songText(deck, kArtist);
}
std::string PlatraExternalControl::getSongAlbum(int deck)
{
    return songText(deck, kAlbum);
}
std::string PlatraExternalControl::getSongGenre(int deck)
{
    return songText(deck, kGenre);
}

std::string PlatraExternalControl::repairedPath(const PlatraBinding& bound, int deck, bool video)
{
    const std::u16string text = readText(video ? bound.videoPath[deck] : bound.audioPath[deck]);
    // Every deck and kind has its own cache, so a path is compared only with its own predecessor.
    // Each call replaces that predecessor, which makes reading a path a change of state.
    PathCache& cache = video ? _PL24_video_path_cache[deck] : _PL24_audio_path_cache[deck];
    RepairedPath repaired = cachedWorkaroundString(text, &cache, video ? "video" : "audio");
    if (repaired.logLine) DebugLogger::logMessage(*repaired.logLine);
    return toUtf8(repaired.path);
}

std::string PlatraExternalControl::getVideoPath(int deck)
{
    const auto bound = binding();
    if (!bound || !isDeck(deck)) return "";
    if (bound->controlType == 0) {
        const std::u16string text = readText(bound->videoPath[deck]);
        return toUtf8(text.substr(0, mediaPathLength(text)));
    }
    // Type 1 is attached only from version 204 on, so the repair applies to exactly that version;
    // later ones and the DJ application deliver the text unchanged.
    if (bound->controlType == 1 && _versionNumber <= 204) return repairedPath(*bound, deck, true);
    return toUtf8(readText(bound->videoPath[deck]));
}

std::string PlatraExternalControl::getAudioPath(int deck)
{
    const auto bound = binding();
    if (!bound || !isDeck(deck) || bound->controlType == 0) return "";
    // The live application's audio paths are repaired in every version, the DJ application's only
    // below 1.7. An unreadable version is 0 and is therefore repaired too.
    if (bound->controlType == 1 || _versionNumber < 107) return repairedPath(*bound, deck, false);
    return toUtf8(readText(bound->audioPath[deck]));
}

// ---- Video-panel controls ----

void PlatraExternalControl::createControls()
{
    // The clock refers back to this object, so the controls must not outlive it and the object
    // must not be moved. Change times thus share the time base of now().
    const PlatraControl::Clock clock = [this] { return now(); };
    for (auto& kind : _videoEffectPKnobs)
        for (auto& knob : kind) {
            knob = std::make_unique<PlatraKnob>(clock);
            knob->primeSource(0);
        }
    for (auto& button : _videoEffectPButtons)
        button = std::make_unique<PlatraButton>(clock);
    _videoFaderKnob = std::make_unique<PlatraKnob>(clock);
    _videoFaderKnob->primeSource(0);
    for (auto& row : _videoButtons)
        for (auto& button : row)
            button = std::make_unique<PlatraButton>(clock);
    // These slots borrow pointers from the arrays filled above; replacing a control later would
    // leave its slot pointing at a destroyed object.
    _controls[0] = _videoButtons[0][0].get();
    _controls[5] = _videoButtons[0][5].get();
    _controls[6] = _videoButtons[1][0].get();
    _controls[8] = _videoButtons[1][2].get();
    _controls[9] = _videoButtons[1][3].get();
    _controls[11] = _videoButtons[1][5].get();
    _controls[28] = _videoEffectPKnobs[0][0].get();
    _controls[29] = _videoEffectPKnobs[1][0].get();
    _controls[30] = _videoEffectPKnobs[0][1].get();
    _controls[31] = _videoEffectPKnobs[1][1].get();
    _controls[32] = _videoFaderKnob.get();
}

bool PlatraExternalControl::hasNewValue(unsigned slot, double seconds)
{
    const PlatraControl* object = control(slot);
    // The comparison is strict, so a change stamped at exactly `seconds` is not new. A slot
    // without a control never has a new value.
    return object && object->changeTime() > seconds;
}

int PlatraExternalControl::getValue(unsigned slot)
{
    const PlatraControl* object = control(slot);
    return object ? object->value() : 0;
}

double PlatraExternalControl::getDoubleValue(unsigned slot)
{
    // Scaled for knobs, whose positions run to 255: 51 gives 0.2. A button that is on gives only 1
    // / 255, so switches go by getValue instead.
    return getValue(slot) / 255.0;
}

void PlatraExternalControl::updateControlDefinition(ControlDefinition* definition, unsigned slot)
{
    // The definition's own update time decides, so a value set more recently from another source
    // is not overwritten by an older panel change.
    if (!definition || !hasNewValue(slot, controlDefinitionUpdateFlag(definition))) return;
    // Signals and switches take on or off, ranges the scaled position; for other types the value
    // is left alone, although the definition is still touched below.
    if (definition->_type == ControlTypeSignal || definition->_type == ControlTypeSwitch)
        setControlDefinitionOn(definition, getValue(slot) != 0);
    else if (definition->_type == ControlTypeRange)
        setControlDefinitionValue(definition, getDoubleValue(slot));
    touchControlDefinition(definition);
}

}  // namespace prasket::djlink
