/*
 * Builds presets by kind and turns six of the ten kinds into XML and back; the other four delegate
 * that to the value they wrap. For the six, spitXML appends one element to the parent, and eatXML
 * checks the element's name before it lets what it finds overwrite the fields, so a caller that
 * wants no trace of the earlier state calls reset first. Overlay numbers travel as attributes
 * through two shared helpers, texts as child elements. These names are the file format, so each
 * writer and its reader must change together.
 */
#include "presets/Preset.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "effects/FXValueController.h"
#include "fxauto/DecimalText.h"
#include "fxauto/PresetFXSequence.h"
#include "fxauto/PresetMixerFX.h"
#include "fxauto/XMLNames.h"
#include "media/MediaBank.h"
#include "sampler/SamplerSettings.h"

namespace prasket::presets {

namespace {

// Row order must match PresetKind, because kindNames indexes with the enum value: FXSequence is 6
// and so the seventh row. The element column must equal the literal used in the kind's spitXML and
// eatXML, since readPresetFile compares a root with it. The extension also forms the bank file
// extension and the clipboard type.
const std::array<KindNames, kNumKinds> kKinds{{
    {"FX", "fxpreset", "PresetFX.xml", "PresetFX", false},
    {"Transition", "transitionpreset", "PresetTransitions.xml", "PresetTransition", false},
    {"TextOverlay", "textpreset", "PresetTextOverlays.xml", "PresetTextOverlay", false},
    {"ImageOverlay", "imagepreset", "PresetImageOverlays.xml", "PresetImageOverlay", false},
    {"QCOverlay", "quartzcompositionpreset", "PresetQCOverlays.xml", "PresetQCOverlay", false},
    {"VideoInputOverlay", "videoinputpreset", "PresetVideoInputOverlays.xml", "PresetVideoInputOverlay", false},
    {"FXSequence", "fxsequence", "PresetFXSequences.xml", "PresetFXSequence", true},
    {"MixerFX", "mixerfx", "PresetMixerFX.xml", "PresetMixerFX", true},
    {"MediaBank", "mediabankpreset", "PresetMediaBanks.xml", "PresetMediaBank", true},
    {"SampleBanks", "samplebankpreset", "PresetSampleBanks.xml", "PresetSampleBanks", true},
}};

const char* const kDisplayName = "displayname";

// Pairs an attribute name with the member it fills; the pointer goes straight into the preset
// being read.
struct FloatAttribute {
    const char* name;
    float* field;
};

void spitFloatAttributes(pugi::xml_node element, std::initializer_list<std::pair<const char*, float>> attributes)
{
    for (const auto& [name, value] : attributes)
        element.append_attribute(name).set_value(decimalText(value).c_str());
}

// Attributes are read after the children, and only the kind's own.
void eatFloatAttributes(pugi::xml_node element, std::initializer_list<FloatAttribute> attributes)
{
    // The outer loop walks what the element holds, so a field without an attribute keeps its value
    // and an unknown attribute is passed over. A textpreset carrying just red 0.5 sets _red and
    // leaves _green and _blue as they were.
    for (pugi::xml_attribute attribute : element.attributes())
        for (const FloatAttribute& known : attributes)
            if (std::string_view(attribute.name()) == known.name) *known.field = readFloat(attribute.value());
}

}  // namespace

const KindNames& kindNames(PresetKind kind)
{
    // The modulo keeps the index inside the table: 12 would give row 2, TextOverlay.
    return kKinds[static_cast<unsigned>(kind) % kNumKinds];
}

// Null for a value outside the enum, which is why PresetBank checks its slots before using them.
std::unique_ptr<Preset> makePreset(PresetKind kind)
{
    switch (kind) {
        case PresetKind::FX:
            return std::make_unique<PresetFX>();
        case PresetKind::Transition:
            return std::make_unique<PresetTransition>();
        case PresetKind::TextOverlay:
            return std::make_unique<PresetTextOverlay>();
        case PresetKind::ImageOverlay:
            return std::make_unique<PresetImageOverlay>();
        case PresetKind::QCOverlay:
            return std::make_unique<PresetQCOverlay>();
        case PresetKind::VideoInputOverlay:
            return std::make_unique<PresetVideoInputOverlay>();
        // The last four kinds wrap a value type that brings its own display name and XML, so a
        // change to their format belongs in that type.
        case PresetKind::FXSequence:
            return std::make_unique<PresetOf<PresetFXSequence, PresetKind::FXSequence>>();
        case PresetKind::MixerFX:
            return std::make_unique<PresetOf<PresetMixerFX, PresetKind::MixerFX>>();
        case PresetKind::MediaBank:
            return std::make_unique<PresetOf<PresetMediaBank, PresetKind::MediaBank>>();
        case PresetKind::SampleBanks:
            return std::make_unique<PresetOf<PresetSampleBanks, PresetKind::SampleBanks>>();
        default:
            return nullptr;
    }
}

// The constructor calls this, and the strings get their defaults nowhere else. A new field needs a
// line here, or a reset slot would keep its old value.
void PresetFX::reset()
{
    _displayName = kDefaultDisplayName;
    _stringID = "None";
    _mix = 0.0f;
    _blendModeID = "Normal";
    _valueControl = {};
    _value = {};
    _mapping = {};
    _target = kPanelTarget;
}

// Values 3 and 4 have no letter of their own: they become "App", which targetForString reads back
// as 5.
std::string PresetFX::stringForTarget(uint32_t target)
{
    switch (target) {
        case 0:
            return "A";
        case 1:
            return "B";
        case 2:
            return "M";
        default:
            return "App";
    }
}

uint32_t PresetFX::targetForString(const std::string& text)
{
    if (text == "A") return 0;
    if (text == "B") return 1;
    if (text == "M") return 2;
    return kPanelTarget;
}

void PresetFX::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("fxpreset");
    appendTextElement(element, kDisplayName, _displayName);
    appendTextElement(element, "unitname", _stringID);
    appendTextElement(element, "mix", decimalText(_mix));
    appendTextElement(element, "blendmode", _blendModeID);
    // The default 5 is implied by leaving the element out: a freshly made preset already holds it
    // when the XML is read into it.
    if (_target != kPanelTarget) appendTextElement(element, "target", stringForTarget(_target));
    // Each value carries its own index, so reading does not depend on the order of the two
    // elements.
    spitValueXML(element, 0);
    spitValueXML(element, 1);
}

void PresetFX::spitValueXML(pugi::xml_node parent, unsigned index) const
{
    pugi::xml_node element = parent.append_child("fxvalue");
    element.append_attribute("index").set_value(index);
    // The control source is stored by name, with "Manual" written when fxControlTypeName has no
    // name for the number.
    element.append_attribute("control").set_value(fxControlTypeName(_valueControl[index]).value_or("Manual").c_str());
    appendTextElement(element, "knobvalue", decimalText(_value[index]));
    pugi::xml_node mapping = element.append_child("mapping");
    const Mapping& m = _mapping[index];
    mapping.append_attribute("inlo").set_value(m.inputRangeBottom);
    mapping.append_attribute("inhi").set_value(m.inputRangeTop);
    mapping.append_attribute("outlo").set_value(m.outputRangeBottom);
    mapping.append_attribute("outhi").set_value(m.outputRangeTop);
}

void PresetFX::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "fxpreset")) return;
    // Unknown children are skipped and a repeated one overwrites the earlier. A child that is
    // there but empty counts as present: pugixml returns an empty string for it, so an empty
    // displayname clears the name.
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, kDisplayName))
            _displayName = child.text().get();
        else if (isNamed(child, "unitname"))
            _stringID = child.text().get();
        else if (isNamed(child, "mix"))
            _mix = readFloat(child.text().get());
        else if (isNamed(child, "blendmode"))
            _blendModeID = child.text().get();
        else if (isNamed(child, "target"))
            _target = targetForString(child.text().get());
        else if (isNamed(child, "fxvalue"))
            eatValueXML(child);
    }
}

void PresetFX::eatValueXML(pugi::xml_node element)
{
    pugi::xml_attribute indexAttribute = element.attribute("index");
    // Without an index there is no telling which value is meant, so the whole element is dropped.
    if (!indexAttribute) return;
    const int32_t index = readInteger(indexAttribute.value());
    // Rejected rather than masked as in the accessors: with index & 1, an index of 2 would
    // overwrite value 0.
    if (index != 0 && index != 1) return;
    if (pugi::xml_attribute control = element.attribute("control"))
        _valueControl[index] = fxControlTypeFromName(std::string(control.value()));
    // A reference, so the lambda below writes into the preset itself, and range ends the file does
    // not name keep their numbers.
    Mapping& mapping = _mapping[index];
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, "knobvalue")) {
            _value[index] = readDecimal(child.text().get());
        } else if (isNamed(child, "mapping")) {
            // Signed in the file, kept as the unsigned bytes of the effect slot: -1 wraps.
            const auto field = [&](const char* name, uint32_t& value) {
                // A -1 from the file ends up as 4294967295 in the field.
                if (pugi::xml_attribute attribute = child.attribute(name))
                    value = static_cast<uint32_t>(readInteger(attribute.value()));
            };
            field("inlo", mapping.inputRangeBottom);
            field("inhi", mapping.inputRangeTop);
            field("outlo", mapping.outputRangeBottom);
            field("outhi", mapping.outputRangeTop);
        }
    }
}

// Also run by the constructor. A reset preset is named "Empty" but still carries a transition,
// Dissolve with parameter 0.
void PresetTransition::reset()
{
    _displayName = kDefaultDisplayName;
    _stringID = "Dissolve";
    _parameter = 0.0f;
}

void PresetTransition::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("transitionpreset");
    appendTextElement(element, kDisplayName, _displayName);
    appendTextElement(element, "unitname", _stringID);
    appendTextElement(element, "parameter", decimalText(_parameter));
}

void PresetTransition::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "transitionpreset")) return;
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, kDisplayName))
            _displayName = child.text().get();
        else if (isNamed(child, "unitname"))
            _stringID = child.text().get();
        else if (isNamed(child, "parameter"))
            _parameter = readFloat(child.text().get());
    }
}

void OverlayPresetEffect::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("ofx");
    element.append_attribute("unitname").set_value(id.c_str());
    // Narrowed to float before it becomes text and read back through readFloat, so digits a float
    // cannot hold are gone after one save.
    element.append_attribute("ofxvalue").set_value(decimalText(float(value)).c_str());
}

// Checks no element name itself; the overlay presets call it just for a child named ofx. A missing
// attribute keeps the current id or value.
void OverlayPresetEffect::eatXML(pugi::xml_node element)
{
    if (pugi::xml_attribute unit = element.attribute("unitname")) id = unit.value();
    if (pugi::xml_attribute number = element.attribute("ofxvalue")) value = readFloat(number.value());
}

void PresetTextOverlay::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("textpreset");
    spitFloatAttributes(element, {{"red", _red},
                                  {"green", _green},
                                  {"blue", _blue},
                                  {"scale", _height},
                                  {"opacity", _opacity},
                                  {"x", _x},
                                  {"y", _y}});
    appendTextElement(element, kDisplayName, _displayName);
    // In this kind unitname holds the overlay's text. The effect's ID is a unitname too, but as an
    // attribute of the ofx child, so the two do not clash.
    appendTextElement(element, "unitname", _text);
    appendTextElement(element, "font", _font);
    // Written even when the effect is "None", so that reading it over a slot with an effect
    // replaces that effect.
    _effect.spitXML(element);
}

void PresetTextOverlay::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "textpreset")) return;
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, kDisplayName))
            _displayName = child.text().get();
        else if (isNamed(child, "unitname"))
            _text = child.text().get();
        else if (isNamed(child, "font"))
            _font = child.text().get();
        else if (isNamed(child, "ofx"))
            _effect.eatXML(child);
    }
    // The names must stay the same as in the spitXML list, where _height is likewise filed under
    // scale. One that differs is skipped without a message and its field keeps the old value.
    eatFloatAttributes(element, {{"red", &_red},
                                 {"green", &_green},
                                 {"blue", &_blue},
                                 {"scale", &_height},
                                 {"opacity", &_opacity},
                                 {"x", &_x},
                                 {"y", &_y}});
}

void PresetImageOverlay::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("imagepreset");
    spitFloatAttributes(element, {{"scale", _height}, {"opacity", _opacity}, {"x", _x}, {"y", _y}});
    appendTextElement(element, kDisplayName, _displayName);
    appendTextElement(element, "path", _imagePath);
    _effect.spitXML(element);
}

void PresetImageOverlay::eatXML(pugi::xml_node element)
{
    // This has to come first because several kinds share attributes such as opacity and x: without
    // it a textpreset would move the picture.
    if (!isNamed(element, "imagepreset")) return;
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, kDisplayName))
            _displayName = child.text().get();
        else if (isNamed(child, "path"))
            _imagePath = child.text().get();
        else if (isNamed(child, "ofx"))
            _effect.eatXML(child);
    }
    eatFloatAttributes(element, {{"scale", &_height}, {"opacity", &_opacity}, {"x", &_x}, {"y", &_y}});
}

void PresetQCOverlay::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("quartzcompositionpreset");
    // Opacity is the single number of this kind, which has neither place nor size and writes no
    // ofx child.
    spitFloatAttributes(element, {{"opacity", _opacity}});
    appendTextElement(element, kDisplayName, _displayName);
    appendTextElement(element, "path", _path);
    appendTextElement(element, "blendmode", _blendModeID);
}

void PresetQCOverlay::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "quartzcompositionpreset")) return;
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, kDisplayName))
            _displayName = child.text().get();
        else if (isNamed(child, "path"))
            _path = child.text().get();
        else if (isNamed(child, "blendmode"))
            _blendModeID = child.text().get();
    }
    eatFloatAttributes(element, {{"opacity", &_opacity}});
}

// A quality outside 0 to 2 does not survive a round trip: 7 is written as "High" and comes back as
// 0.
std::string PresetVideoInputOverlay::stringForQuality(int32_t quality)
{
    return quality == 1 ? "Medium" : quality == 2 ? "Low" : "High";
}

int32_t PresetVideoInputOverlay::qualityFromString(const std::string& text)
{
    return text == "Medium" ? 1 : text == "Low" ? 2 : 0;
}

void PresetVideoInputOverlay::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("videoinputpreset");
    spitFloatAttributes(element, {{"scale", _scale}, {"opacity", _opacity}, {"x", _x}, {"y", _y}});
    appendTextElement(element, kDisplayName, _displayName);
    appendTextElement(element, "devicename", _deviceName);
    // Stored as a word, so the file does not depend on how the qualities are numbered.
    appendTextElement(element, "quality", stringForQuality(_quality));
}

// An empty quality child differs from a missing one: it reads as 0, High, while a missing one
// leaves _quality alone.
void PresetVideoInputOverlay::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "videoinputpreset")) return;
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, kDisplayName))
            _displayName = child.text().get();
        else if (isNamed(child, "devicename"))
            _deviceName = child.text().get();
        else if (isNamed(child, "quality"))
            _quality = qualityFromString(child.text().get());
    }
    eatFloatAttributes(element, {{"scale", &_scale}, {"opacity", &_opacity}, {"x", &_x}, {"y", &_y}});
}

}  // namespace prasket::presets
