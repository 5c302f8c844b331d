// The stored presets: every kind of mixer state the user can keep and recall in one press. A
// preset has a display name ("Empty" until it is filled) and writes itself as one XML element;
// reading an element fills only what the element holds and ignores elements of other kinds.
//
// The kinds keep a fixed order, which numbers their files and their blocks in the control table.
//
// Main thread, except that a copy handed over through a queue is read by its consumer alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

namespace prasket::presets {

enum class PresetKind : unsigned {
    FX,
    Transition,
    TextOverlay,
    ImageOverlay,
    QCOverlay,
    VideoInputOverlay,
    FXSequence,
    MixerFX,
    MediaBank,
    SampleBanks,
};
constexpr unsigned kNumKinds = 10;

struct KindNames {
    const char* word;           // in control keys: "PresetFX1", "PresetB2Transition3"
    const char* element;        // the kind's element
    const char* bankArrayFile;  // in the settings folder
    const char* extension;      // single-preset file; + "Bank" for a bank file
    bool mainThread;            // applied by the main-thread poll rather than the frame
};
const KindNames& kindNames(PresetKind kind);
inline PresetKind kindAt(unsigned index)
{
    return static_cast<PresetKind>(index);
}

class Preset {
public:
    static constexpr const char* kDefaultDisplayName = "Empty";

    virtual ~Preset() = default;
    virtual PresetKind kind() const = 0;
    virtual std::unique_ptr<Preset> copy() const = 0;
    // Back to the kind's defaults, named "Empty".
    virtual void reset() = 0;
    virtual std::string displayName() const = 0;
    virtual void setDisplayName(const std::string& name) = 0;
    // Appends the kind's element to `parent`.
    virtual void spitXML(pugi::xml_node parent) const = 0;
    // Reads the kind's element over the preset (not reset first); another element changes nothing.
    virtual void eatXML(pugi::xml_node element) = 0;

    std::string fileExtension() const { return kindNames(kind()).extension; }
};

// A new "Empty" preset of the kind; none for a kind without a preset class.
std::unique_ptr<Preset> makePreset(PresetKind kind);

// One effect slot's state. Control sources are held in their deck A form so that a preset taken
// from one deck applies to either.
class PresetFX : public Preset {
public:
    // Target values: 0 deck A, 1 deck B, 2 the output, 5 the panel's target at apply time.
    static constexpr uint32_t kPanelTarget = 5;
    struct Mapping {
        uint32_t outputRangeTop = 0, outputRangeBottom = 0, inputRangeTop = 0, inputRangeBottom = 0;
        bool operator==(const Mapping&) const = default;
    };

    PresetFX() { reset(); }
    PresetKind kind() const override { return PresetKind::FX; }
    std::unique_ptr<Preset> copy() const override { return std::make_unique<PresetFX>(*this); }
    void reset() override;
    std::string displayName() const override { return _displayName; }
    void setDisplayName(const std::string& name) override { _displayName = name; }
    void spitXML(pugi::xml_node parent) const override;
    void eatXML(pugi::xml_node element) override;

    const std::string& fxID() const { return _stringID; }
    void setFXID(const std::string& id) { _stringID = id; }
    double fxMix() const { return _mix; }
    void setFXMix(double mix) { _mix = float(mix); }
    const std::string& fxBlendModeID() const { return _blendModeID; }
    void setBlendModeID(const std::string& id) { _blendModeID = id; }
    // `index` is 0 or 1.
    uint32_t fxControl(unsigned index) const { return _valueControl[index & 1]; }
    void setFXControl(uint32_t control, unsigned index) { _valueControl[index & 1] = control; }
    double fxValue(unsigned index) const { return _value[index & 1]; }
    void setFXValue(double value, unsigned index) { _value[index & 1] = value; }
    Mapping fxMapping(unsigned index) const { return _mapping[index & 1]; }
    void setFXMapping(const Mapping& mapping, unsigned index) { _mapping[index & 1] = mapping; }
    uint32_t fxTarget() const { return _target; }
    void setFXTarget(uint32_t target) { _target = target; }

    // "A", "B", "M"; "App" for any other value. Reading: "A" 0, "B" 1, "M" 2, anything else 5.
    static std::string stringForTarget(uint32_t target);
    static uint32_t targetForString(const std::string& text);

private:
    void spitValueXML(pugi::xml_node parent, unsigned index) const;
    void eatValueXML(pugi::xml_node element);

    std::string _displayName;
    std::string _stringID;
    float _mix = 0.0f;
    std::string _blendModeID;
    std::array<uint32_t, 2> _valueControl{};
    std::array<double, 2> _value{};
    std::array<Mapping, 2> _mapping{};
    uint32_t _target = kPanelTarget;
};

class PresetTransition : public Preset {
public:
    PresetTransition() { reset(); }
    PresetKind kind() const override { return PresetKind::Transition; }
    std::unique_ptr<Preset> copy() const override { return std::make_unique<PresetTransition>(*this); }
    void reset() override;
    std::string displayName() const override { return _displayName; }
    void setDisplayName(const std::string& name) override { _displayName = name; }
    void spitXML(pugi::xml_node parent) const override;
    void eatXML(pugi::xml_node element) override;

    const std::string& transitionID() const { return _stringID; }
    void setTransitionID(const std::string& id) { _stringID = id; }
    float transitionParameter() const { return _parameter; }
    void setTransitionParameter(float parameter) { _parameter = parameter; }

private:
    std::string _displayName;
    std::string _stringID;
    float _parameter = 0.0f;
};

// A kind whose fields all start from their member defaults: reset is a fresh value.
template <class Derived, PresetKind Kind>
class NamedPreset : public Preset {
public:
    PresetKind kind() const override { return Kind; }
    std::unique_ptr<Preset> copy() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    void reset() override { static_cast<Derived&>(*this) = Derived(); }
    std::string displayName() const override { return _displayName; }
    void setDisplayName(const std::string& name) override { _displayName = name; }

    std::string _displayName = kDefaultDisplayName;
};

// The overlay effect of a text or image overlay preset: its title and value.
struct OverlayPresetEffect {
    std::string id = "None";
    double value = 0.0;  // written with 32-bit precision
    void spitXML(pugi::xml_node parent) const;
    void eatXML(pugi::xml_node element);
};

// The text overlay: text, font, colour, height, place, opacity and effect.
class PresetTextOverlay : public NamedPreset<PresetTextOverlay, PresetKind::TextOverlay> {
public:
    void spitXML(pugi::xml_node parent) const override;
    void eatXML(pugi::xml_node element) override;

    std::string _text, _font;
    float _red = 1.0f, _green = 1.0f, _blue = 1.0f;
    float _height = 0.5f, _x = 0.0f, _y = 0.0f, _opacity = 1.0f;
    OverlayPresetEffect _effect;
};

// The image overlay: picture path, size, place, opacity and effect.
class PresetImageOverlay : public NamedPreset<PresetImageOverlay, PresetKind::ImageOverlay> {
public:
    void spitXML(pugi::xml_node parent) const override;
    void eatXML(pugi::xml_node element) override;

    std::string _imagePath;
    float _height = 0.5f, _x = 0.0f, _y = 0.0f, _opacity = 1.0f;
    OverlayPresetEffect _effect;
};

// The composition overlay: composition path, opacity and blend mode.
class PresetQCOverlay : public NamedPreset<PresetQCOverlay, PresetKind::QCOverlay> {
public:
    void spitXML(pugi::xml_node parent) const override;
    void eatXML(pugi::xml_node element) override;

    std::string _path;
    float _opacity = 1.0f;
    std::string _blendModeID = "Normal";
};

// The picture-in-picture camera: device, capture quality, size, place and opacity.
class PresetVideoInputOverlay : public NamedPreset<PresetVideoInputOverlay, PresetKind::VideoInputOverlay> {
public:
    void spitXML(pugi::xml_node parent) const override;
    void eatXML(pugi::xml_node element) override;

    // "Medium" 1, "Low" 2, "High" for anything else; reading maps any other text to 0.
    static std::string stringForQuality(int32_t quality);
    static int32_t qualityFromString(const std::string& text);

    std::string _deviceName;
    int32_t _quality = 0;  // 0 High, 1 Medium, 2 Low
    float _scale = 0.5f, _x = 0.0f, _y = 0.0f, _opacity = 1.0f;
};

// A kind whose content and XML another subsystem already models (the FX sequence, the mixer FX,
// the media bank, the sampler's banks): the preset holds one such value.
template <class Value, PresetKind Kind>
class PresetOf : public Preset {
public:
    PresetKind kind() const override { return Kind; }
    std::unique_ptr<Preset> copy() const override { return std::make_unique<PresetOf>(*this); }
    void reset() override
    {
        if constexpr (requires(Value & v) { v.reset(); })
            _value.reset();
        else
            _value = Value();
    }
    std::string displayName() const override { return _value.displayName(); }
    void setDisplayName(const std::string& name) override { _value.setDisplayName(name); }
    void spitXML(pugi::xml_node parent) const override { _value.spitXML(parent); }
    void eatXML(pugi::xml_node element) override { _value.eatXML(element); }

    Value& value() { return _value; }
    const Value& value() const { return _value; }

private:
    Value _value;
};

}  // namespace prasket::presets
