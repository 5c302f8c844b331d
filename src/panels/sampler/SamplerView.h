// SamplerView: the sampler panel of the "Samples" window: eight pads, each with a stop, an eject
// and a settings button under it, the bank selector (four banks), the output selector (deck A,
// deck B, the mix) and the mix knob. Every button and knob is also bound to its control of the
// control table ("Sample1".."Sample8", "SampleStop1".., "SampleEject1".., "SamplePitch1"..,
// "SampleBank1".., "SampleOutput1", "SampleOutput2", "SampleOutputM", "SampleMix"), so MIDI learn
// works on them.
//
// The panel acts on the SamplerManager through its operations and never takes the sampler lock
// itself (the settings buttons change settings through the manager, which takes it). The
// controls of the control table are applied to the sampler by the application's poll; the panel
// then shows the sampler's state when the poll calls refresh(), so a MIDI press and a click end
// in the same place.
//
// Main thread only.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

namespace prasket {

class CustomLabel;
class NSCustomButton;
class NSCustomKnob;
class RoundedBox;
class SamplerManager;
class SamplerMiniSettingsView;
class SamplerSlotView;
class TitledValueReporter;

class SamplerView : public QWidget {
public:
    static constexpr int kWidth = 676;
    static constexpr int kHeight = 84;
    static constexpr uint32_t kNumPads = 8;

    explicit SamplerView(QWidget* parent = nullptr);
    ~SamplerView() override;

    // Binds the pads and settings buttons to the manager's channels and shows its state; none
    // lets go of the manager (the panel then does nothing).
    void setSamplerManager(SamplerManager* manager);
    SamplerManager* samplerManager() const { return _samplerManager; }
    // Shows the current bank's paths and settings, the bank, the output and the mix. The
    // application makes it the manager's reload action.
    void reload();
    void setBankNumber(uint32_t bank);
    void setOutputChannel(uint32_t output);
    // The poll's refresh: lit pads, media of ejected or switched pads, bank, output and mix.
    void refresh();
    // A pad's pitch control moved: the knob of its open settings pop-up follows (the application
    // applies the rate).
    void showPitch(uint32_t pad, double normalised);

    // Actions of the panel.
    void onSamplerViewMouseDown(SamplerSlotView& pad);
    void onSamplerViewMouseUp(SamplerSlotView& pad);
    void onMediaChange(SamplerSlotView& pad);
    void onStopButton(uint32_t pad);
    void onEjectButton(uint32_t pad);
    void onBankButton(uint32_t bank);
    void onOutputButton(uint32_t output);
    void onMixKnob();
    void onGenerateAllThumbnails();
    void onSwapChannels(int32_t dragged, int32_t target);
    void onCopySample(uint32_t pad);
    void onPasteSample(uint32_t pad);

    // The widgets, for the application's hand-over and for tests.
    SamplerSlotView* pad(uint32_t index) const { return _samplerSlotViews[index]; }
    SamplerMiniSettingsView* settingsButton(uint32_t index) const { return _samplerMiniSettings[index]; }
    NSCustomButton* stopButton(uint32_t index) const { return _stopButtons[index]; }
    NSCustomButton* ejectButton(uint32_t index) const { return _ejectButtons[index]; }
    NSCustomButton* bankButton(uint32_t index) const { return _bankButtons[index]; }
    NSCustomButton* outputButton(uint32_t index) const { return _outputButtons[index]; }
    NSCustomKnob* mixKnob() const { return _mixKnob; }
    CustomLabel* mixLabel() const { return _mixLabel; }

private:
    void buildPads();
    void buildSelectors();
    // The panel's coordinates grow upward from the box's lower-left corner.
    QRect inBox(int x, int y, int width, int height) const;

    RoundedBox* _box = nullptr;
    std::array<SamplerSlotView*, kNumPads> _samplerSlotViews{};
    std::array<SamplerMiniSettingsView*, kNumPads> _samplerMiniSettings{};
    std::array<NSCustomButton*, kNumPads> _stopButtons{};
    std::array<NSCustomButton*, kNumPads> _ejectButtons{};
    std::array<NSCustomButton*, 4> _bankButtons{};
    std::array<NSCustomButton*, 3> _outputButtons{};
    CustomLabel* _mixLabel = nullptr;
    NSCustomKnob* _mixKnob = nullptr;
    std::shared_ptr<TitledValueReporter> _mixKnobValueReporter;
    SamplerManager* _samplerManager = nullptr;
};

}  // namespace prasket
