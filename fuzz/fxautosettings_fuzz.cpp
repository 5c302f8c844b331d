// Feeds arbitrary bytes to the FX sequencer's and the mixer FX's settings readers as their files
// in a scratch folder, the way a damaged, hand-edited or foreign file in the settings folder
// reaches them at launch; then runs frames over what was read and writes both files back and
// reads them again. Nothing may crash, leak, or put a NaN or an infinite value into a render
// record (the renderer would draw garbage or stall on it).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "effects/EffectUtils.h"
#include "fxauto/FXSequencer.h"
#include "fxauto/MixerFX.h"

namespace {

std::filesystem::path scratch;

void checkRecord(const prasket::RenderEffectAttributes& record)
{
    if (!std::isfinite(record.mix) || !std::isfinite(record.value1) || !std::isfinite(record.value2)) std::abort();
}

void runFrames(prasket::FXSequencer& sequencer, prasket::MixerFX& mixerFX)
{
    prasket::RenderEffectAttributes records[10];
    float mix = 0.0f;
    for (double beat : {-3.7, 0.0, 2.5, 7.25, 1.0e6}) {
        sequencer.updateWithBeat(beat, beat * 0.5);
        sequencer.fillEffectAttributes(records, &mix);
        for (int row = 0; row < 8; ++row)
            checkRecord(records[row]);
        sequencer.beatIndex();
        for (int channel = 0; channel < 2; ++channel) {
            mixerFX.updateWithBeat(beat, channel);
            mixerFX.fillEffectAttributes(records, 10, channel);
            for (const auto& record : records)
                checkRecord(record);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    prasket::EffectUtils& effects = prasket::EffectUtils::sharedEffectUtils();
    for (const char* title : prasket::EffectUtils::builtInTitles())
        effects.addTitle(title, nullptr);
    scratch = makeScratchFolder("fxautosettings-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = (scratch / "Settings.xml").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    prasket::FXSequencer sequencer;
    prasket::MixerFX mixerFX;
    mixerFX.setIsSmoothed(false);
    std::string sequencerProblem, mixerProblem;
    sequencer.loadSettings(path, &sequencerProblem);
    mixerFX.loadSettings(path, &mixerProblem);
    // Turn every knob so that every binding read is evaluated.
    for (int channel = 0; channel < 2; ++channel) {
        mixerFX.setKnobHi(0.0, channel);
        mixerFX.setKnobMid(1.0, channel);
        mixerFX.setKnobLo(0.1, channel);
        mixerFX.setKnobFilter(0.9, channel);
        mixerFX.setKnobFX(1.0, channel);
    }
    if (mixerFX.selectedFXMapping() < 0) mixerFX.setFXSelectButton(int(size % 6), true);
    runFrames(sequencer, mixerFX);

    // Written back only when the reader took something from the input: the rest would write
    // the same defaults every time (and saves sync, which is slow).
    const std::string sequencerCopy = (scratch / "FXSequencerSettings.xml").string();
    const std::string mixerCopy = (scratch / "MixerFXSettings.xml").string();
    if (sequencerProblem.empty() && sequencer.saveSettings(sequencerCopy)) sequencer.loadSettings(sequencerCopy);
    if (mixerProblem.empty() && mixerFX.saveSettings(mixerCopy)) mixerFX.loadSettings(mixerCopy);
    return 0;
}
