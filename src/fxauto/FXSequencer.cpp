/*
 * Each frame, updateWithBeat stores the beat and time, beatIndex turns them into a position in
 * steps, and fillEffectAttributes turns that position into one effect record per row. A trigger is
 * only a flag until the next updateWithBeat latches its start, so that call has to come before the
 * fill. Presets and the settings file reach the same live records through loadPreset, which also
 * refreshes the attached panel.
 */
#include "fxauto/FXSequencer.h"

#include <cmath>

#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "core/BeatGrid.h"
#include "fxauto/DecimalText.h"
#include "fxauto/SettingsXML.h"
#include "platform/FileWriting.h"
#include "fxauto/XMLNames.h"

namespace prasket {

FXSequencer::FXSequencer()
{
    for (MappingEffectData& row : _fxMappings)
        initMappingEffectData(&row);
    initFXSequenceData(&_fxSequence);
}

FXSequencer::~FXSequencer()
{
    // Detaching first makes the panel give up its pointers to this sequencer and its lock before
    // both are destroyed.
    setFXSequencerView(nullptr);
    for (MappingEffectData& row : _fxMappings)
        releaseMappingEffectData(&row);
}

void FXSequencer::setFXSequencerView(FXSequencerPanel* panel)
{
    if (panel == _fxSequencerView) return;
    // The old panel is cleared before the new one is attached, so two panels are never bound at
    // once.
    if (_fxSequencerView) _fxSequencerView->setFXSequencer(nullptr, nullptr);
    _fxSequencerView = panel;
    if (panel) panel->setFXSequencer(this, &_sequencerLock);
}

MappingEffectData* FXSequencer::mappingEffectData(unsigned row)
{
    return row < unsigned(kRows) ? &_fxMappings[row] : nullptr;
}

void FXSequencer::updateWithBeat(double beat, double time)
{
    _beat = beat;
    _time = time;
    if (!_syncTrigger) return;
    // Rounding can put the start ahead of the current beat: a trigger latched at beat 7.6 starts
    // at 8, and one at 7.4 starts at 7, already 0.4 beats in.
    _triggerBeat = std::round(beat);  // halves away from zero
    _triggerTime = time;
    _syncTrigger = false;
    _triggerFinished = false;
}

int FXSequencer::beatIndex(float* position) const
{
    const FXSequenceData& sequence = _fxSequence;
    float p = 0.0f;
    // While a trigger is armed the position stays 0, so step 0 is reported whatever the sequence
    // type.
    if (!_syncTrigger) {
        switch (sequence._type) {
            case kFXSequenceOneShotSynced:
                if (_triggerFinished) return -1;
                // Before the rounded start beat the run waits at step 0. With start 8, beat 9.25
                // and multiplier 2 the position is 2.5, which is step 2.
                p = _beat >= _triggerBeat ? float((_beat - _triggerBeat) * sequence._beatMultiplier) : 0.0f;
                // Written as a negation so that a NaN position also counts as past the end.
                if (!(float(sequence._beats) > p)) return -1;
                break;
            case kFXSequenceOneShot: {
                if (_triggerFinished) return -1;
                const double elapsed = _time - _triggerTime;
                if (elapsed < 0.0) return -1;
                // Seconds become beats and then steps: 1.5 s at 120 BPM is 3 beats, or 6 steps
                // with multiplier 2.
                p = float(elapsed * (sequence._oneShotBPM / 60.0) * sequence._beatMultiplier);
                if (!(float(sequence._beats) > p)) return -1;
                break;
            }
            default:
                // A loop needs a positive length to wrap into; only a hand-edited file holds another,
                // and then no step plays.
                if (sequence._beats <= 0) return -1;
                p = BeatGrid::calculateBeat(float(_beat * sequence._beatMultiplier), float(sequence._beats));
                // Converting a NaN or infinite position to int below would be undefined.
                if (!std::isfinite(p)) return -1;
                break;
        }
    }
    if (position) *position = p;
    return int(std::floor(p));
}

void FXSequencer::fillEffectAttributes(RenderEffectAttributes* records, float* sequencerMix)
{
    if (!records) return;
    _sequencerLock.assertLock();
    if (sequencerMix) *sequencerMix = float(_sequencerMix);
    if (_fxSequence._beats < 1 || _fxSequence._beats > FXSequenceData::kColumns) return;
    const EffectUtils& effects = EffectUtils::sharedEffectUtils();
    for (int row = 0; row < kRows; ++row) {
        RenderEffectAttributes& record = records[row];
        InitRenderEffectAttributes(&record);
        float position = 0.0f;
        const int index = beatIndex(&position);
        if (index == -1) {
            // Ends a one-shot run until the next trigger is latched. The loop goes on instead of
            // breaking, so that the remaining rows' records are initialised too.
            _triggerFinished = true;
            continue;
        }
        // A silent mix or a disabled row leaves the record as InitRenderEffectAttributes set it.
        if (!(_sequencerMix > 0.0) || index < 0 || !_fxSequence._sequenceEnabled[row]) continue;
        const MappingEffectData& binding = _fxMappings[row];
        // A length of 0 is read as 1, since the modulo and the division below would otherwise
        // divide by zero. With length 4, step 6 belongs to the group that starts at step 4.
        const uint32_t groupLength = binding._beatLength == 0 ? 1 : binding._beatLength;
        // Only the first step of a step group decides whether the whole group plays.
        const int groupStart = int(uint32_t(index) - uint32_t(index) % groupLength);
        if (!fxSequenceStep(&_fxSequence, row, groupStart)) continue;
        record.effectTag = uint16_t(effects.getTagForTitle(binding._fxID));
        record.blendMode = uint8_t(blendModeForString(binding._blendModeID));
        // The phase is the fraction of the group already played: position 6.5 with length 4 gives
        // 1.625, hence 0.625.
        float phase = position / float(groupLength);
        phase -= std::floor(phase);
        record.mix = MappingGraphV2::mapForValue(phase, &binding._mixGraph);
        // The value curves are evaluated only for a row that is visible.
        if (record.mix > 0.0f) {
            record.value1 = MappingGraphV2::mapForValue(phase, &binding._parameterGraphs[0]);
            record.value2 = MappingGraphV2::mapForValue(phase, &binding._parameterGraphs[1]);
        }
    }
}

void FXSequencer::loadPreset(const PresetFXSequence* preset)
{
    if (!preset) return;
    _sequencerLock.assertLock();
    copyFXSequenceData(&_fxSequence, preset->fxSequenceData());
    for (unsigned row = 0; row < unsigned(kRows); ++row)
        copyMappingEffectData(&_fxMappings[row], preset->fxMappingsData(row));
    // The curves have just been replaced, so their interpolations are recalculated before the
    // panel or the next fill uses them.
    for (MappingEffectData& row : _fxMappings) {
        MappingGraphV2::recalculateInterpolations(&row._mixGraph);
        for (MappingGraphData& graph : row._parameterGraphs)
            MappingGraphV2::recalculateInterpolations(&graph);
    }
    reloadPanel();
    // Asked after the copy, so the new sequence's own flag decides; the run itself starts at the
    // next updateWithBeat.
    if (_fxSequence._triggerOnLoad) trigger();
}

PresetFXSequence FXSequencer::presetFromSequence() const
{
    PresetFXSequence preset;
    preset.setFXSequenceData(&_fxSequence);
    for (unsigned row = 0; row < unsigned(kRows); ++row)
        preset.setFXMappingsData(&_fxMappings[row], row);
    return preset;
}

void FXSequencer::setSequencerMix(double mix)
{
    _sequencerLock.assertLock();
    _sequencerMix = mix;
}

double FXSequencer::sequencerMix() const
{
    _sequencerLock.assertLock();
    return _sequencerMix;
}

std::vector<std::shared_ptr<ControlNotification>> FXSequencer::notificationArrayFromPreset(
    const PresetFXSequence* preset, uint32_t notificationMask) const
{
    if (!preset || !(notificationMask & 1)) return {};
    // The sequencer outlives every notification; the sender only names who sent it.
    const std::shared_ptr<const void> sender(this, [](const void*) {});
    return {
        ControlNotification::controlNotificationWith(sender, ControlNotification::ItemChanged, preset->displayName())};
}

void FXSequencer::reloadPanel()
{
    if (_fxSequencerView) _fxSequencerView->reload();
}

void FXSequencer::loadSettings(const std::string& path, std::string* whyUnreadable)
{
    _sequencerLock.assertLock();
    const std::unique_ptr<pugi::xml_document> document = openXML(path, whyUnreadable);
    const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
    if (isNamed(root, "fxsequencer")) {
        // A missing attribute keeps the current mix, whereas one that is present but not a number
        // sets it to 0.
        if (pugi::xml_attribute mix = root.attribute("mix")) _sequencerMix = readDecimal(mix.value());
        bool loaded = false;
        // Several sequence elements are loaded in turn, so the last one stays in force.
        for (pugi::xml_node child : root.children("fxsequence")) {
            PresetFXSequence preset;
            preset.eatXML(child);
            loadPreset(&preset);
            loaded = true;
        }
        // loadPreset has already reloaded the panel; the call at the end covers the paths where no
        // sequence was loaded.
        if (loaded) return;
    } else if (document && whyUnreadable) {
        *whyUnreadable = "not an FX sequencer settings document";
    }
    reloadPanel();
}

std::string FXSequencer::settingsText() const
{
    _sequencerLock.assertLock();
    pugi::xml_document document;
    addXMLDeclaration(document);
    pugi::xml_node root = document.append_child("fxsequencer");
    // The mix is stored on the root because presets do not carry it; the double form of
    // decimalText reads back to the same value.
    root.append_attribute("mix") = decimalText(_sequencerMix).c_str();
    presetFromSequence().spitXML(root);
    return xmlDocumentText(document);
}

bool FXSequencer::saveSettings(const std::string& path)
{
    return platform::writeFileAtomically(path, settingsText());  // a failure is reported there
}

}  // namespace prasket
