/*
 * Keeps several banks of pad paths and settings, and one set of channels that plays the current
 * bank. Media changes edit the bank records under _samplerLock but load the channels outside it,
 * because a load can run the application's eject action. Where settings may have changed,
 * resyncChannels then passes them on to the channels. For each frame,
 * fillRenderSampleChannelAttributes turns a pad's settings and progress into drawing values and
 * leaves the copy from which updatePlayState decides whether the sample has ended.
 */
#include "sampler/SamplerManager.h"

#include <cmath>
#include <cstdio>

#include "core/PerformerProblems.h"
#include "fxauto/DecimalText.h"
#include "fxauto/MappingGraph.h"
#include "fxauto/SettingsXML.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "render/RenderSampleAttributes.h"
#include "sampler/SampleCompositionTitles.h"

namespace prasket {

namespace {

// The clipboard's stand-in path of a pad copied without media.
constexpr const char* kPasteboardPath = "Pasteboard";

// Both bounds are exclusive, and 0 and NaN fail too, so syncPlayRate can divide by a tempo that
// passes.
bool isUsableTempo(double bpm)
{
    return bpm > 20.0 && bpm < 400.0;
}

// Where the beat lies within a cycle of `length` beats, 0..1. A cycle of no beats (only an
// edited file can hold one) has no phase; its curve is read at 0.
float beatPhase(double beat, uint32_t length)
{
    if (length == 0) return 0.0f;
    const double cycle = double(length);
    // fmod keeps the sign of the beat, so a negative beat is moved up one cycle: with 4 beats,
    // beat 6 gives 2 and phase 0.5, beat -1 gives 3 and phase 0.75.
    double remainder = std::fmod(beat, cycle);
    if (remainder < 0.0) remainder += cycle;
    return float(remainder / cycle);
}

}  // namespace

SamplerManager::SamplerManager()
{
    for (uint32_t channel = 0; channel < kNumChannels; ++channel)
        _channels[channel] = std::make_unique<SamplerChannel>(int32_t(channel));
}

SamplerManager::~SamplerManager() = default;

SamplerChannel* SamplerManager::samplerChannel(uint32_t channel)
{
    return channel < kNumChannels ? _channels[channel].get() : nullptr;
}

std::optional<std::string> SamplerManager::mediaPath(uint32_t channel) const
{
    return currentSamplerBank().mediaPath(channel);
}

const SamplerBank* SamplerManager::samplerBankAtIndex(uint32_t bank) const
{
    return bank < kNumBanks ? &_banks[bank] : nullptr;
}

const SamplerSettings* SamplerManager::currentSettings(uint32_t channel) const
{
    return currentSamplerBank().samplerSettings(channel);
}

// Writes to the current bank only, and takes _samplerLock itself.
void SamplerManager::recordPath(const std::optional<std::string>& path, uint32_t channel)
{
    std::lock_guard guard(_samplerLock);
    _banks[_currentBank].setMediaPath(path, channel);
}

void SamplerManager::runReloadAction()
{
    if (_reloadAction) _reloadAction(*this);
}

// --- Media and banks (main thread) ---

void SamplerManager::loadMedia(const std::optional<std::string>& path, uint32_t channel)
{
    if (channel >= kNumChannels) return;
    // The channel ejects its old media first, so an eject action that asks for the pad's path
    // still finds the old one in the bank.
    _channels[channel]->loadMedia(path);
    recordPath(path, channel);
}

// Changes the path in all banks but returns only the pads of the current bank, so an empty result
// can still mean that another bank was changed.
std::vector<uint32_t> SamplerManager::relocateMedia(const std::string& from, const std::string& to)
{
    std::vector<uint32_t> reloaded;
    {
        std::lock_guard guard(_samplerLock);
        for (uint32_t bank = 0; bank < kNumBanks; ++bank)
            for (uint32_t pad = 0; pad < kNumChannels; ++pad) {
                // A pad without media holds no string and so differs from any path, even an empty
                // one.
                if (_banks[bank].mediaPath(pad) != from) continue;
                _banks[bank].setMediaPath(to, pad);
                // Pads of other banks have no channel now; they load the new path when their bank
                // is selected.
                if (bank == _currentBank) reloaded.push_back(pad);
            }
    }
    // Done after the lock is released, as loadMedia takes _samplerLock again through recordPath.
    for (const uint32_t pad : reloaded)
        loadMedia(to, pad);
    if (!reloaded.empty()) runReloadAction();
    return reloaded;
}

void SamplerManager::ejectMedia(uint32_t channel)
{
    if (channel >= kNumChannels) return;
    _channels[channel]->ejectMedia();
    // Only the path is dropped; the pad keeps its settings for the next file.
    recordPath(std::nullopt, channel);
}

void SamplerManager::setCurrentSamplerBank(uint32_t bank)
{
    // Choosing the current bank again does nothing, so its playing pads are not interrupted.
    if (bank >= kNumBanks || bank == _currentBank) return;
    // Paths are copied under the lock so that the loads below can run without it. A pad without a
    // path ejects its channel.
    std::array<std::optional<std::string>, kNumChannels> paths;
    {
        std::lock_guard guard(_samplerLock);
        _currentBank = bank;
        for (uint32_t channel = 0; channel < kNumChannels; ++channel)
            paths[channel] = _banks[bank].mediaPath(channel);
    }
    for (uint32_t channel = 0; channel < kNumChannels; ++channel)
        _channels[channel]->loadMedia(paths[channel]);
    resyncChannels();
}

void SamplerManager::changeSamplerSettings(uint32_t channel, const std::function<void(SamplerSettings&)>& change)
{
    if (channel >= kNumChannels) return;
    {
        std::lock_guard guard(_samplerLock);
        // The callback runs with _samplerLock held, so it should only edit the settings it is
        // given.
        change(*_banks[_currentBank].samplerSettings(channel));
    }
    resyncChannels();
}

void SamplerManager::swapChannels(uint32_t first, uint32_t second)
{
    if (first >= kNumChannels || second >= kNumChannels || first == second) return;
    const SamplerBank& bank = currentSamplerBank();
    // Paths and settings are copied by value, because the writes below overwrite the records they
    // come from.
    const auto firstPath = bank.mediaPath(first), secondPath = bank.mediaPath(second);
    const SamplerSettings firstSettings = *bank.samplerSettings(first);
    const SamplerSettings secondSettings = *bank.samplerSettings(second);
    // Each channel loads the other pad's file anew, so both stop; the sources themselves are not
    // exchanged.
    _channels[second]->loadMedia(firstPath);
    _channels[first]->loadMedia(secondPath);
    {
        std::lock_guard guard(_samplerLock);
        SamplerBank& current = _banks[_currentBank];
        current.setMediaPath(firstPath, second);
        current.setMediaPath(secondPath, first);
        *current.samplerSettings(second) = firstSettings;
        *current.samplerSettings(first) = secondSettings;
    }
    resyncChannels();
    runReloadAction();
}

void SamplerManager::pasteSample(uint32_t channel, pugi::xml_node sample)
{
    if (channel >= kNumChannels) return;
    auto path = samplePathOfXML(sample);
    // A node without a sample path leaves the pad as it was.
    if (!path) return;
    if (*path == kPasteboardPath) path.reset();
    _channels[channel]->loadMedia(path);
    // Read into fresh settings, so nothing of the pad's former settings remains where the node is
    // silent.
    SamplerSettings settings;
    eatSamplerSettingsXML(sample, settings);
    {
        std::lock_guard guard(_samplerLock);
        SamplerBank& current = _banks[_currentBank];
        current.setMediaPath(path, channel);
        *current.samplerSettings(channel) = settings;
    }
    resyncChannels();
    runReloadAction();
}

void SamplerManager::loadPreset(const PresetSampleBanks& preset)
{
    std::array<std::optional<std::string>, kNumChannels> paths;
    {
        std::lock_guard guard(_samplerLock);
        // Replaces every bank and expects the preset to hold one for each index. The number of the
        // current bank stays, so its new paths are the ones loaded below.
        for (uint32_t bank = 0; bank < kNumBanks; ++bank)
            _banks[bank] = *preset.samplerBank(bank);
        for (uint32_t channel = 0; channel < kNumChannels; ++channel)
            paths[channel] = _banks[_currentBank].mediaPath(channel);
    }
    for (uint32_t channel = 0; channel < kNumChannels; ++channel)
        _channels[channel]->loadMedia(paths[channel]);
    resyncChannels();
    runReloadAction();
}

// --- Buffered sources ---

std::shared_ptr<MediaSource> SamplerManager::bufferedMediaSource(uint32_t channel) const
{
    if (channel >= kNumChannels) return nullptr;
    std::lock_guard guard(_bufferedLock);
    // Returns a shared reference copied under the lock, so the caller's source stays alive if the
    // pad's entry is replaced meanwhile.
    return _mediaSources[channel];
}

void SamplerManager::setBufferedMediaSource(std::shared_ptr<MediaSource> source, uint32_t channel)
{
    if (channel >= kNumChannels) return;
    std::lock_guard guard(_bufferedLock);
    _mediaSources[channel] = std::move(source);
}

// --- Playback ---

int32_t SamplerManager::playMode(uint32_t channel) const
{
    const SamplerSettings* settings = currentSettings(channel);
    return settings ? settings->_playMode : kSamplePlayWhileHeld;
}

void SamplerManager::triggerMedia(bool on, uint32_t channel)
{
    const int32_t mode = playMode(channel);
    SamplerChannel* sample = samplerChannel(channel);
    if (!sample) return;
    // Only presses are refused. A release still gets through, so a held pad can be stopped
    // whatever became of its file.
    if (on && sample->cannotPlayItsFile()) {
        // Not lit for a file that gives nothing to show: nothing would ever end its play.
        if (const std::optional<std::string> message = sample->cannotPlayMessage()) reportProblem(*message);
        return;
    }
    switch (mode) {
        // Every press starts again from the play-from time; a release changes nothing and the
        // sample plays to its end.
        case kSamplePlayAll:
            if (on) {
                sample->restart();
                sample->play(true, true);
            }
            break;
        case kSamplePlayWhileHeld:
            // A press goes on from where the last release or end of play rewound it.
            if (on)
                sample->play(true, true);
            else
                sample->stopAndRewind();
            break;
        case kSamplePlayStop:
            if (on) {
                // A press rewinds in both cases, then flips the state: an idle sample starts, a
                // playing one stops at its play-from time.
                const bool wasPlaying = sample->isPlaying();
                sample->restart();
                sample->play(!wasPlaying, true);
            }
            break;
        default:
            break;
    }
    // Also reached by a release that leaves the sample playing, which then picks up the current
    // tempo.
    if (sample->isPlaying()) syncPlayRate(channel);
}

void SamplerManager::stopMedia(uint32_t channel)
{
    if (SamplerChannel* sample = samplerChannel(channel)) sample->stopAndRewind();
}

void SamplerManager::syncPlayRate(uint32_t channel)
{
    const SamplerSettings* settings = currentSettings(channel);
    SamplerChannel* sample = samplerChannel(channel);
    if (!settings || !sample) return;
    // Stays 1.0 for other rate modes, for media not yet ready and for a tempo out of range, and is
    // still sent, so an earlier rate does not linger.
    double rate = 1.0;
    if (settings->_playRateMode == kSamplePlayRatePitch) {
        rate = settings->_playRate;
    } else if (settings->_playRateMode == kSamplePlayRateSyncToBPM && sample->isMediaReady()) {
        const auto source = sample->mediaSource();
        const double sampleBPM = settings->_overrideBPM ? settings->_overrideBPMValue : source->bpm();
        const double deckBPM = _bpm.load();
        if (isUsableTempo(sampleBPM) && isUsableTempo(deckBPM)) {
            // A 100 BPM sample under a 120 BPM deck plays at 1.2 times its speed.
            rate = deckBPM / sampleBPM;
            std::fprintf(stderr, "playRate: %f [bpm:%f, %f]\n", rate, deckBPM, sampleBPM);
        }
    }
    sample->setPlayRate(rate);
}

void SamplerManager::resyncChannels()
{
    for (uint32_t channel = 0; channel < kNumChannels; ++channel) {
        const SamplerSettings& settings = *currentSettings(channel);
        SamplerChannel& sample = *_channels[channel];
        sample.looping(settings._loop);
        // Must come before restart, which rewinds to this time.
        sample.setPlayFromTime(settings._playFrom == kSamplePlayFromTime ? settings._playFromTime : 0.0);
        // An idle pad moves to its new start at once. A playing one keeps its position and uses
        // the new start at its next rewind.
        if (!sample.isPlaying()) sample.restart();
        // Only the pitch rate is set here; the tempo and normal rates are set by syncPlayRate at
        // the next trigger.
        if (settings._playRateMode == kSamplePlayRatePitch) sample.setPlayRate(settings._playRate);
    }
}

// --- The frame (display-link thread) ---

void SamplerManager::updatePlayState(uint32_t channel)
{
    if (channel >= kNumChannels) return;
    // Uses the copy left by the last fillRenderSampleChannelAttributes for this pad, so a changed
    // setting counts here only after that has run again.
    const PlayStateSettings settings = _playStateSettings[channel];
    if (!settings.valid || settings.playMode < kSamplePlayAll || settings.playMode > kSamplePlayStop) return;
    // The test runs inside the channel's transport lock, so it may only read the clock it is given
    // and must not call the channel's playback methods.
    _channels[channel]->stopAndRewindWhen([&settings](const TimeSource& clock) {
        // An override duration ends the sample also when it loops.
        if (settings.overrideDuration && settings.overrideDurationTime > 0.0)
            return !clock.isDurationPlayedWithin(settings.overrideDurationTime);
        // Without an override, a looping sample is never ended here.
        return !clock.isLoopingEnabled() && !clock.isWithinDuration();
    });
}

void SamplerManager::fillRenderSampleChannelAttributes(RenderSampleChannelAttributes* record, uint32_t channel)
{
    if (!record || channel >= kNumChannels) return;
    const SamplerSettings& settings = *currentSettings(channel);
    _playStateSettings[channel] = {true, settings._playMode, settings._overrideDuration,
                                   settings._overrideDurationTime};

    record->_useAlpha = settings._useAlpha ? 1 : 0;
    // Tags go up to 21, so the byte holds them; an unknown title draws as "Normal".
    record->_compositionMode = uint8_t(sampleCompositionTag(settings._compositionMode));
    record->_scale = 1.0f;
    record->_offsetX = 0.0f;
    record->_offsetY = 0.0f;

    // An override of 0 seconds or less counts as none, as in updatePlayState. With 10 seconds set,
    // a sample 2.5 seconds in has progress 0.25; otherwise the media's own duration is the
    // measure.
    const bool overridden = settings._overrideDuration && settings._overrideDurationTime > 0.0;
    const float progress = float(_channels[channel]->playProgress(overridden ? settings._overrideDurationTime : 0.0));
    const double beat = _beat.load();
    auto curveValue = [&](const SamplerMappingGraphData& curve) {
        // Any graph mode other than duration follows the beat, so such a curve moves even while
        // the sample stands still.
        const float input = curve._graphMode == kSampleGraphDuration ? progress : beatPhase(beat, curve._beatLength);
        return MappingGraphV2::mapForValue(input, &curve._graph);
    };
    // Maps the curve to a scale in powers of two: 0 gives 0.25, 0.5 gives 1 and 1 gives 4.
    record->_scale = std::exp2(4.0f * curveValue(settings._scaleMappingData) - 2.0f);
    // Centres the curve on zero: 0 gives -1, 0.5 gives 0 and 1 gives 1.
    record->_offsetX = (curveValue(settings._positionXMappingData) - 0.5f) * 2.0f;
    record->_offsetY = (curveValue(settings._positionYMappingData) - 0.5f) * 2.0f;
}

// --- Settings file (main thread) ---

int32_t SamplerManager::outputChannelForString(std::string_view text)
{
    if (text == "A") return kOutputDeckA;
    if (text == "B") return kOutputDeckB;
    // "M" and any unknown text mean the mix, matching the fallback of stringForOutputChannel.
    return kOutputMix;
}

std::string SamplerManager::stringForOutputChannel(int32_t output)
{
    if (output == kOutputDeckA) return "A";
    if (output == kOutputDeckB) return "B";
    return "M";
}

bool SamplerManager::loadSettings(const std::string& path, std::string* whyUnreadable)
{
    std::string why;
    const auto document = openXML(path, &why);
    pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
    if (document && std::string_view(root.name()) != "mediasampleplayer") {
        why = std::string("the root element is \"") + root.name() + "\", not \"mediasampleplayer\"";
        // An empty node has no children, so an unreadable or foreign file changes no bank, output
        // or mix; the reload action still runs.
        root = pugi::xml_node();
    }
    // Written on every call, so a reason left from an earlier file does not remain.
    if (whyUnreadable) *whyUnreadable = why;
    bool appliedBanks = false;
    // Elements take effect in file order, and absent ones leave the present value alone.
    for (pugi::xml_node child : root.children()) {
        const std::string_view name = child.name();
        const char* text = child.text().get();
        if (name == "selectedbank") {
            // A number outside the banks is ignored by setCurrentSamplerBank; -1 wraps to
            // 4294967295 and is refused too.
            setCurrentSamplerBank(uint32_t(readInteger(text)));
        } else if (name == "selectedoutput") {
            setSamplerOutputChannel(outputChannelForString(text));
        } else if (name == "mix") {
            setMix(readDecimal(text));
        } else if (name == "samplebankpreset") {
            PresetSampleBanks preset;
            preset.eatXML(child);
            // The preset runs the reload action; the one at the end covers the other cases.
            loadPreset(preset);
            appliedBanks = true;
        }
    }
    runReloadAction();
    // True only when the file held a bank preset, not merely because it could be read.
    return appliedBanks;
}

bool SamplerManager::saveSettings(const std::string& path)
{
    pugi::xml_document document;
    addXMLDeclaration(document);
    pugi::xml_node root = document.append_child("mediasampleplayer");
    {
        // Held while the banks are copied, so that number and contents belong together; the file
        // is written after its release.
        std::lock_guard guard(_samplerLock);
        // Written before the banks, so that on loading the selection is made first and the preset
        // then fills the chosen bank's pads.
        root.append_child("selectedbank").text().set(decimalText(int64_t(_currentBank)).c_str());
        root.append_child("selectedoutput").text().set(stringForOutputChannel(samplerOutputChannel()).c_str());
        root.append_child("mix").text().set(decimalText(mix()).c_str());
        PresetSampleBanks preset;
        for (uint32_t bank = 0; bank < kNumBanks; ++bank)
            preset.setSamplerBank(_banks[bank], bank);
        preset.spitXML(root);
    }
    return writeXMLDocument(document, path);
}

}  // namespace prasket
