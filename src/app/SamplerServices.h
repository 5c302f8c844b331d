// The sampler as the application runs it: the sampler manager made at launch with its settings
// file, its channels handing their sources to the frame loop, its controls applied by the
// main-thread poll, and the adapter through which the frame loop reaches it. Saved at quit.
//
// The pitch controls ("SamplePitch1".."SamplePitch8") set their pad's play rate in the current
// bank, 0.92 to 1.08 across the control's range; a "Pitch" pad takes the rate at once, a "Sync to
// BPM" pad keeps its tempo sync. The sampler panel, once made with createView, is the manager's
// reload target and shows the sampler's state after each poll.
//
// A settings file that exists but cannot be used is moved aside to "<name>.unreadable" (so the
// save at quit does not write over it) and reported in the log; the sampler then starts empty.
//
// Threads: everything here runs on the main thread except the adapter, which the frame loop
// calls on the display-link thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "app/FrameServices.h"
#include "panels/sampler/SamplerView.h"
#include "sampler/SamplerControls.h"
#include "sampler/SamplerManager.h"

namespace prasket {

class ControlManager;
class FrameLoop;
class RenderContext;

class SamplerFrameAdapter : public SamplerService {
public:
    explicit SamplerFrameAdapter(SamplerManager& sampler) : sampler(sampler) {}

    std::shared_ptr<MediaSource> bufferedMediaSource(unsigned channel) override
    {
        return sampler.bufferedMediaSource(channel);
    }
    void setBufferedMediaSource(std::shared_ptr<MediaSource> source, unsigned channel) override
    {
        sampler.setBufferedMediaSource(std::move(source), channel);
    }
    std::shared_ptr<MediaSource> channelMediaSource(unsigned channel) override
    {
        SamplerChannel* sample = sampler.samplerChannel(channel);
        return sample ? sample->mediaSource() : nullptr;
    }
    std::optional<std::string> channelMediaPath(unsigned channel) override
    {
        SamplerChannel* sample = sampler.samplerChannel(channel);
        return sample ? sample->mediaPath() : std::nullopt;
    }
    bool channelExists(unsigned channel) override { return sampler.samplerChannel(channel) != nullptr; }
    bool isPlaying(unsigned channel) override
    {
        SamplerChannel* sample = sampler.samplerChannel(channel);
        return sample && sample->isPlaying();
    }
    void lockSamplerManager() override { sampler.lockSamplerManager(); }
    void unlockSamplerManager() override { sampler.unlockSamplerManager(); }
    double mix() override { return sampler.mix(); }
    int32_t samplerOutputChannel() override { return sampler.samplerOutputChannel(); }
    void setBeat(double beat) override { sampler.setBeat(beat); }
    void setBPM(double bpm) override { sampler.setBPM(bpm); }
    void fillRenderSampleChannelAttributes(RenderSampleChannelAttributes* record, unsigned channel) override
    {
        sampler.fillRenderSampleChannelAttributes(record, channel);
    }
    void updatePlayState(unsigned channel) override { sampler.updatePlayState(channel); }
    bool isLoadedInDisplayThread(unsigned channel) override
    {
        SamplerChannel* sample = sampler.samplerChannel(channel);
        return sample && sample->isLoadedInDisplayThread();
    }
    bool needsDisplayThreadLoad(unsigned channel) override
    {
        SamplerChannel* sample = sampler.samplerChannel(channel);
        return sample && sample->needsDisplayThreadLoad();
    }
    void doDisplayThreadLoad(unsigned channel) override
    {
        if (SamplerChannel* sample = sampler.samplerChannel(channel)) sample->doDisplayThreadLoad();
    }

private:
    SamplerManager& sampler;
};

class SamplerServices {
public:
    static constexpr const char* kSettingsFileName = "MediaSamplePlayerSettings.xml";

    // Wires the channels to the frame loop, gives each its frame cache (its share of the cache
    // preference, see frameCacheShares) and loads the settings file of the folder.
    SamplerServices(FrameLoop& frameLoop, RenderContext* glContext, std::string settingsFolder,
                    uint32_t padCacheMB = 20);

    // A new cache preference: every pad's cache becomes its new share (display lock held).
    void setPadCacheMB(uint32_t padCacheMB);
    ~SamplerServices();

    void plugInto(FrameServices& services) { services.samplerManager = &_adapter; }
    // One main-thread poll: completes display-thread loads, tells the pads' warnings and applies
    // the sampler's controls.
    void pollTick(ControlManager* controls);
    void save();
    // Ejects every channel (at quit, while the frame loop and renderer still exist).
    void ejectAll();
    // The sampler panel bound to the manager; made once. Whoever shows it may take it as a child
    // (the panel is let go of the manager when these services end).
    SamplerView* createView();
    SamplerView* view() const { return _view; }

    SamplerManager& manager() { return _manager; }
    std::string settingsPath() const { return _settingsFolder + "/" + kSettingsFileName; }

private:
    static constexpr ControlEnum kPitchControl = 73;  // "SamplePitch1".."SamplePitch8"

    // Notes the pitch controls that moved (control table locked), then applies them.
    void updatePitchControls(ControlManager& controls);
    void finishPitchControls();

    std::string _settingsFolder;
    SamplerManager _manager;
    SamplerFrameAdapter _adapter{_manager};
    SamplerControls _controls{_manager};
    std::array<double, SamplerManager::kNumChannels> _pitchUpdateTimes{};
    std::array<std::optional<double>, SamplerManager::kNumChannels> _pendingPitch;
    QPointer<SamplerView> _view;
};

}  // namespace prasket
