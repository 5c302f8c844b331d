#include "fxauto/MixerFX.h"

#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "core/BeatGrid.h"
#include "fxauto/DecimalText.h"
#include "fxauto/SettingsXML.h"
#include "platform/FileWriting.h"
#include "fxauto/XMLNames.h"

namespace prasket {

namespace {

bool isChannel(int channel)
{
    return channel >= 0 && channel < MixerFX::kChannels;
}

const MixerFXMapping* bindingForSide(const MixerFXSection* section, const MixerFXMapping* mappingCCW,
                                     const MixerFXMapping* mappingCW)
{
    return mixerFXSectionIsCW(section) ? mappingCW : mappingCCW;
}

}  // namespace

MixerFX::MixerFX()
{
    for (MixerFXChannel& channel : _channels) {
        initMixerFXChannel(&channel);
        channel._fx._knobPosition = 0.0;
        channel._fx._knobPositionSmoothed.setSmoothedValue(0.0);
        channel._fx._knobPositionSmoothed.resetSmoothing();
        channel._fx._knobBipolar = false;
    }
    initMixerFXMappings(&_mappings);
}

MixerFX::~MixerFX()
{
    setMixerFXView(nullptr);
    releaseMixerFXMappings(&_mappings);
}

void MixerFX::setMixerFXView(MixerFXPanel* panel)
{
    if (panel == _mixerFXView) return;
    if (_mixerFXView) _mixerFXView->setMixerFX(nullptr, nullptr);
    _mixerFXView = panel;
    if (panel) panel->setMixerFX(this, &_mixerFXLock);
}

void MixerFX::setIsSmoothed(bool smoothed)
{
    for (MixerFXChannel& channel : _channels)
        for (int index = 0; index < MixerFXChannel::kSections; ++index)
            channel.section(index)->_knobPositionSmoothed.useSmoothing(smoothed);
}

void MixerFX::setKnob(int sectionIndex, double position, int channel)
{
    _mixerFXLock.assertLock();
    if (!isChannel(channel)) return;
    MixerFXSection* knob = _channels[channel].section(sectionIndex);
    knob->_knobPosition = position;
    knob->_knobPositionSmoothed.setTargetValue(position);
}

void MixerFX::setEnableButton(int number, bool on, int channel)
{
    if (!isChannel(channel) || number < 0 || number > 8) return;
    MixerFXSection* knob = _channels[channel].section(number / 2);
    if (number == 8) {
        knob->_enableCCW = on;
        knob->_enableCW = on;
    } else if (number % 2 == 0) {
        knob->_enableCCW = on;
    } else {
        knob->_enableCW = on;
    }
}

bool MixerFX::isEnableButtonOn(int number, int channel) const
{
    if (!isChannel(channel) || number < 0 || number > 8) return false;
    const MixerFXSection* knob = _channels[channel].section(number / 2);
    return number % 2 == 0 && number != 8 ? knob->_enableCCW : knob->_enableCW;
}

void MixerFX::setFXSelectButton(int index, bool on)
{
    if (index < 0 || index >= kFXMappings) return;
    if (on) {
        for (bool& selected : _selectFXMapping)
            selected = false;
    }
    _selectFXMapping[index] = on;
}

bool MixerFX::isFXSelectButtonOn(int index) const
{
    return index >= 0 && index < kFXMappings && _selectFXMapping[index];
}

int MixerFX::selectedFXMapping() const
{
    for (int index = 0; index < kFXMappings; ++index)
        if (_selectFXMapping[index]) return index;
    return -1;
}

MixerFXMapping* MixerFX::mappingIndex(int mappingIndex, int section, int subMappingIndex)
{
    return mixerFXMapping(&_mappings, mappingIndex, section, subMappingIndex);
}

MixerFXSection* MixerFX::section(int section, int channel)
{
    return isChannel(channel) ? _channels[channel].section(section) : nullptr;
}

void MixerFX::updateWithBeat(double beat, int channel)
{
    if (isChannel(channel)) _beat[channel] = beat;
}

double MixerFX::beat(int channel) const
{
    return isChannel(channel) ? _beat[channel] : 0.0;
}

float MixerFX::calculateValueFor(float x, const MixerFXMappingGraphData* data, double beat, float* newX)
{
    if (!data) return 0.0f;
    if (data->_type == MixerFXMappingGraphData::kDirect) return MappingGraphV2::mapForValue(x, &data->_graphs[0]);
    if (data->_beatLength == 0) return 0.0f;
    const float phase = BeatGrid::calculateBeat(float(beat), float(data->_beatLength));
    const float position = float(double(phase) / double(data->_beatLength));
    const double blend = MappingGraphV2::mapForValue(x, &data->_graphs[0]);
    const double start = MappingGraphV2::mapForValue(position, &data->_graphs[1]);
    const double end = MappingGraphV2::mapForValue(position, &data->_graphs[2]);
    if (newX) *newX = position;
    return float(start + (end - start) * blend);
}

void MixerFX::fillEffectAttribute(RenderEffectAttributes* record, int channel, MixerFXSection* section,
                                  const MixerFXMapping* mappingCCW, const MixerFXMapping* mappingCW)
{
    if (!record || !section || !mappingCCW) return;
    section->_knobPositionSmoothed.smoothValueNow();
    const float value = float(mixerFXSectionValue(section));
    if (!mixerFXSectionIsActive(section)) return;
    const MixerFXMapping* binding = bindingForSide(section, mappingCCW, mappingCW);
    if (!binding) return;
    const double deckBeat = beat(channel);
    const float mix = calculateValueFor(value, &binding->_mix, deckBeat, nullptr);
    const uint32_t tag = EffectUtils::sharedEffectUtils().getTagForTitle(binding->_fxID);
    if (!(mix > 0.0f) || tag == 0) return;
    record->mix = mix;
    record->effectTag = uint16_t(tag);
    record->blendMode = uint8_t(blendModeForString(binding->_blendModeID));
    record->value1 = calculateValueFor(value, &binding->_parameters[0], deckBeat, nullptr);
    record->value2 = calculateValueFor(value, &binding->_parameters[1], deckBeat, nullptr);
}

void MixerFX::fillEffectAttributes(RenderEffectAttributes* records, int arraySize, int channel)
{
    if (!records) return;
    _mixerFXLock.assertLock();
    for (int index = 0; index < arraySize; ++index)
        InitRenderEffectAttributes(&records[index]);
    if (!isChannel(channel)) return;
    MixerFXChannel& knobs = _channels[channel];
    // A shorter array than the deck's ten records gets only the records it has room for.
    const auto fill = [&](int index, MixerFXSection* knob, const MixerFXMapping* ccw, const MixerFXMapping* cw) {
        if (index < arraySize) fillEffectAttribute(&records[index], channel, knob, ccw, cw);
    };
    for (int sectionIndex = 0; sectionIndex < 4; ++sectionIndex) {
        MixerFXSection* knob = knobs.section(sectionIndex);
        for (int sub = 0; sub < 2; ++sub)
            fill(2 * sectionIndex + sub, knob, mappingIndex(0, sectionIndex, sub), mappingIndex(1, sectionIndex, sub));
    }
    const int selected = selectedFXMapping();
    if (selected < 0) return;
    for (int sub = 0; sub < 2; ++sub)
        fill(8 + sub, &knobs._fx, &_mappings._fx[selected][sub], nullptr);
}

bool MixerFX::calculatePoints(MixerFXPoint* mix, MixerFXPoint* parameter0, MixerFXPoint* parameter1, double beat,
                              const MixerFXSection* section, const MixerFXMapping* mappingCCW,
                              const MixerFXMapping* mappingCW)
{
    if (!section) return false;
    const float value = float(mixerFXSectionValue(section));
    MixerFXPoint* points[3] = {mix, parameter0, parameter1};
    for (MixerFXPoint* point : points)
        if (point) point->x = value;
    if (!mixerFXSectionIsActive(section)) return false;
    const MixerFXMapping* binding = bindingForSide(section, mappingCCW, mappingCW);
    if (!binding) return false;
    const MixerFXMappingGraphData* generators[3] = {&binding->_mix, &binding->_parameters[0], &binding->_parameters[1]};
    for (int index = 0; index < 3; ++index)
        if (points[index]) points[index]->y = calculateValueFor(value, generators[index], beat, &points[index]->x);
    return true;
}

void MixerFX::loadPreset(const PresetMixerFX* preset)
{
    if (!preset) return;
    _mixerFXLock.assertLock();
    copyMixerFXMappings(&_mappings, preset->mixerFXMappings());
    reloadPanel();
}

PresetMixerFX MixerFX::presetFromMappings() const
{
    PresetMixerFX preset;
    preset.setMixerFXMappings(&_mappings);
    return preset;
}

void MixerFX::reloadPanel()
{
    if (_mixerFXView) _mixerFXView->reload();
}

void MixerFX::eatMixerFXSection(pugi::xml_node element, MixerFXChannel* channel)
{
    const pugi::xml_attribute id = element.attribute("id");
    if (!id) return;
    MixerFXSection* knob = channel->section(mixerFXSectionForName(id.value()));
    if (!knob) return;
    const pugi::xml_node ccw = element.child("enableccw");
    const pugi::xml_node cw = element.child("enablecw");
    knob->_enableCCW = !ccw || readFlag(ccw.text().get());
    knob->_enableCW = !cw || readFlag(cw.text().get());
}

void MixerFX::eatMixerFXChannel(pugi::xml_node element)
{
    const pugi::xml_attribute index = element.attribute("index");
    if (!index) return;
    const int channel = readInteger(index.value());
    if (!isChannel(channel)) return;
    for (pugi::xml_node section : element.children("section"))
        eatMixerFXSection(section, &_channels[channel]);
}

bool MixerFX::loadSettings(const std::string& path, std::string* whyUnreadable)
{
    _mixerFXLock.assertLock();
    const std::unique_ptr<pugi::xml_document> document = openXML(path, whyUnreadable);
    bool loaded = false;
    if (document) {
        const pugi::xml_node root = document->document_element();
        const auto loadTable = [&](pugi::xml_node element) {
            PresetMixerFX preset;
            preset.eatXML(element);
            loadPreset(&preset);
            loaded = true;
        };
        if (isNamed(root, "mixerfxsettings")) {
            for (pugi::xml_node child : root.children()) {
                if (isNamed(child, "channel"))
                    eatMixerFXChannel(child);
                else if (isNamed(child, "selectedfx"))
                    setFXSelectButton(readInteger(child.text().get()), true);
                else if (isNamed(child, "mixerfx"))
                    loadTable(child);
            }
        } else if (isNamed(root, "mixerfx")) {
            loadTable(root);
        } else if (whyUnreadable) {
            *whyUnreadable = "not a mixer FX settings document";
        }
    }
    reloadPanel();
    return loaded;
}

std::string MixerFX::settingsText() const
{
    _mixerFXLock.assertLock();
    pugi::xml_document document;
    addXMLDeclaration(document);
    pugi::xml_node root = document.append_child("mixerfxsettings");
    for (int channel = 0; channel < kChannels; ++channel) {
        pugi::xml_node channelElement = root.append_child("channel");
        channelElement.append_attribute("index") = decimalText(int64_t(channel)).c_str();
        for (int index = 0; index < MixerFXChannel::kSections; ++index) {
            const MixerFXSection* knob = _channels[channel].section(index);
            pugi::xml_node section = channelElement.append_child("section");
            section.append_attribute("id") = mixerFXSectionName(index);
            appendTextElement(section, "enableccw", knob->_enableCCW ? "1" : "0");
            appendTextElement(section, "enablecw", knob->_enableCW ? "1" : "0");
        }
    }
    const int selected = selectedFXMapping();
    if (selected >= 0) appendTextElement(root, "selectedfx", decimalText(int64_t(selected)));
    presetFromMappings().spitXML(root);
    return xmlDocumentText(document);
}

bool MixerFX::saveSettings(const std::string& path)
{
    return platform::writeFileAtomically(path, settingsText());  // a failure is reported there
}

}  // namespace prasket
