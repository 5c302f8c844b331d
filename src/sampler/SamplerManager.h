// The sampler's engine: eight sample channels played over deck A, deck B or the mix, the four
// banks of their media paths and settings (one of them current), the sampler's output and mix,
// and the sampler lock. It turns pad presses and releases into playback by each pad's play mode,
// sets the channels' rates from their settings or the deck tempo, stops samples that have played
// out, fills one render record per channel each frame, and reads and writes the settings file.
//
// Threads and locks:
// - Main thread: triggers, stops, loads and ejects, bank switches, swaps and pastes of pads,
//   presets, the settings file, the load completions of the channels.
// - Display-link thread: under the sampler lock, setBeat, setBPM and the fill of the render
//   records; without it, updatePlayState and the channel queries.
// - The sampler lock guards the banks (paths and settings) and the current bank index. Every
//   write of them takes it (so the frame never reads a half-copied bank); the main thread reads
//   them without it, since it is their only writer. Media loads and ejects run outside the lock,
//   so that opening a file never holds up a frame. The fill also keeps, for the display-link
//   thread alone, what the end-of-play check needs of each pad's settings.
// - The lock is not recursive: operations that take it must not be called while holding it.
// - Output, mix, beat and tempo are atomics; the buffered sources have a small lock of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fxauto/LockPlus.h"
#include "sampler/SamplerChannel.h"
#include "sampler/SamplerSettings.h"

namespace prasket {

class MediaSource;
class RenderSampleChannelAttributes;

class SamplerManager {
public:
    static constexpr uint32_t kNumChannels = 8;
    static constexpr uint32_t kNumBanks = 4;
    // Where the samples are laid.
    enum : int32_t { kOutputDeckA = 0, kOutputDeckB = 1, kOutputMix = 2 };

    using ReloadAction = std::function<void(SamplerManager&)>;

    SamplerManager();
    ~SamplerManager();
    SamplerManager(const SamplerManager&) = delete;
    SamplerManager& operator=(const SamplerManager&) = delete;

    LockPlus& samplerLock() { return _samplerLock; }
    void lockSamplerManager() { _samplerLock.lock(); }
    void unlockSamplerManager() { _samplerLock.unlock(); }
    // Run after a preset or the settings file was applied.
    void setReloadAction(ReloadAction action) { _reloadAction = std::move(action); }

    // Null above 7.
    SamplerChannel* samplerChannel(uint32_t channel);
    uint32_t numChannels() const { return kNumChannels; }
    // The current bank's path of the pad; none above 7.
    std::optional<std::string> mediaPath(uint32_t channel) const;
    const SamplerBank& currentSamplerBank() const { return _banks[_currentBank]; }
    uint32_t currentSamplerBankIndex() const { return _currentBank; }
    // Nothing above 3 or for the current bank; else loads the bank's media and applies its settings.
    void setCurrentSamplerBank(uint32_t bank);
    uint32_t numSamplerBanks() const { return kNumBanks; }
    // Null above 3. Read-only: the banks change only through the operations below.
    const SamplerBank* samplerBankAtIndex(uint32_t bank) const;
    int32_t samplerOutputChannel() const { return _samplerOutputChannel.load(); }
    void setSamplerOutputChannel(int32_t output) { _samplerOutputChannel.store(output); }
    double mix() const { return _mix.load(); }
    void setMix(double mix) { _mix.store(mix); }

    // The channel loads the path (none ejects); the current bank then records it.
    void loadMedia(const std::optional<std::string>& path, uint32_t channel);
    // A file found at a new place: every bank's pads that named the old path take the new one,
    // and those of the current bank load it (then the reload action runs). The current bank's
    // pads that were reloaded.
    std::vector<uint32_t> relocateMedia(const std::string& from, const std::string& to);
    void ejectMedia(uint32_t channel);
    // Changes one pad's settings in the current bank under the lock, then applies them to the
    // channels (the settings editor's way in).
    void changeSamplerSettings(uint32_t channel, const std::function<void(SamplerSettings&)>& change);
    // Exchanges two pads of the current bank: media, paths and settings.
    void swapChannels(uint32_t first, uint32_t second);
    // Puts a pad copied as a "sample" element on a pad of the current bank: its media (the path
    // "Pasteboard" stands for none) and its settings. An element without a path changes nothing.
    void pasteSample(uint32_t channel, pugi::xml_node sample);

    // The renderer's source of a channel (set by the application when a load completes).
    std::shared_ptr<MediaSource> bufferedMediaSource(uint32_t channel) const;
    void setBufferedMediaSource(std::shared_ptr<MediaSource> source, uint32_t channel);

    void setBeat(double beat) { _beat.store(beat); }
    void setBPM(double bpm) { _bpm.store(bpm); }

    // The pad's play mode in the current bank; 1 above 7.
    int32_t playMode(uint32_t channel) const;
    void triggerMediaOn(uint32_t channel) { triggerMedia(true, channel); }
    void triggerMediaOff(uint32_t channel) { triggerMedia(false, channel); }
    // A press (on) or release (off) of the pad, by its play mode.
    void triggerMedia(bool on, uint32_t channel);
    // Stop and rewind, whatever the mode.
    void stopMedia(uint32_t channel);
    void syncPlayRate(uint32_t channel);
    // Applies the current bank's settings to all channels.
    void resyncChannels();

    // Display-link thread, without the lock: stops and rewinds a channel that has played out.
    void updatePlayState(uint32_t channel);
    // Display-link thread, under the lock: the channel's render record for this frame.
    void fillRenderSampleChannelAttributes(RenderSampleChannelAttributes* record, uint32_t channel);

    // Copies the preset's banks over the manager's, loads the current bank's media and runs the
    // reload action.
    void loadPreset(const PresetSampleBanks& preset);

    static int32_t outputChannelForString(std::string_view text);
    static std::string stringForOutputChannel(int32_t output);

    // Reads the settings file and runs the reload action, also when the file is missing or
    // unreadable. True when the file held the banks. `whyUnreadable`, when given, receives why a
    // file that exists could not be used; it stays empty for a missing file.
    bool loadSettings(const std::string& path, std::string* whyUnreadable = nullptr);
    // False when the file could not be written.
    bool saveSettings(const std::string& path);

private:
    // What the end-of-play check needs of a pad's settings, kept by the fill.
    struct PlayStateSettings {
        bool valid = false;
        int32_t playMode = kSamplePlayAll;
        bool overrideDuration = false;
        double overrideDurationTime = 0.0;
    };

    const SamplerSettings* currentSettings(uint32_t channel) const;
    // Sets the current bank's path of a pad under the lock.
    void recordPath(const std::optional<std::string>& path, uint32_t channel);
    void runReloadAction();

    std::array<std::unique_ptr<SamplerChannel>, kNumChannels> _channels;
    std::atomic<int32_t> _samplerOutputChannel{kOutputMix};
    uint32_t _currentBank = 0;                  // written under the sampler lock
    std::array<SamplerBank, kNumBanks> _banks;  // written under the sampler lock
    std::atomic<double> _mix{1.0};
    LockPlus _samplerLock;
    ReloadAction _reloadAction;
    std::atomic<double> _beat{0.0};
    std::atomic<double> _bpm{0.0};

    mutable std::mutex _bufferedLock;
    std::array<std::shared_ptr<MediaSource>, kNumChannels> _mediaSources;  // guarded by _bufferedLock

    std::array<PlayStateSettings, kNumChannels> _playStateSettings;  // display-link thread only
};

}  // namespace prasket
