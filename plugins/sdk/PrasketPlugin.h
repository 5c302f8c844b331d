// The one interface between Prasket and every effect or transition unit: the loadable plug-in
// bundles, the built-in units (through their Effect and Transition bases) and the composition
// plug-ins all adopt these protocols, and the host drives them only through them. A unit sees
// nothing of the application except the init data and render data objects handed to it.
//
// Header-only, shared by the host and the bundles, which are built with the same compiler and
// standard library. Protocol conformance is asked through the class descriptor and the
// asEffectPlugin/asTransitionPlugin answers, never through RTTI, because bundles are loaded
// with RTLD_LOCAL and do not share type information with the host.
//
// Threads: class operations are asked on the main thread while bundles are loaded; instances are
// made, driven and freed on the thread that drives the renderer, with its GL context current.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prasket {

// Four ASCII characters packed big-endian, the first in the most significant byte.
constexpr uint32_t FourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

// Query codes of respondsToQuery/queryObject.
constexpr uint32_t kQueryContinuous = FourCharCode("cont");       // never asked by the host
constexpr uint32_t kQueryDepthBuffer = FourCharCode("dpth");      // needs a depth buffer
constexpr uint32_t kQueryManipulatesView = FourCharCode("mnpl");  // changes the target's view
constexpr uint32_t kQueryUnblendedFrames = FourCharCode("blnd");  // prefers unblended frames
// Parameter codes of the human-readable value protocol.
constexpr int32_t kParameterCode1 = int32_t(FourCharCode("prm1"));
constexpr int32_t kParameterCode2 = int32_t(FourCharCode("prm2"));
// Extended-query codes of the render data.
constexpr uint32_t kExtendedQueryAudioLevel = FourCharCode("alvl");
constexpr uint32_t kExtendedQueryAudioSpectrum = FourCharCode("aspc");
constexpr uint32_t kExtendedQueryBeat = FourCharCode("beat");
constexpr uint32_t kExtendedQueryClearColour = FourCharCode("clrc");
constexpr uint32_t kExtendedQueryVelocity = FourCharCode("velo");

// The highest SDK version the host accepts from an effect or transition plug-in, and from the
// output plug-in. There is no lower bound.
constexpr uint32_t kPluginSDKVersionMax = 0x120;
constexpr uint32_t kOutputPluginSDKVersionMax = 0x100;

struct PluginSize {
    float width = 0;
    float height = 0;
};

struct PluginRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const PluginRect&) const = default;
};

struct PluginColour {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

// The few kinds of object that cross the interface in place of arbitrary objects: nothing
// (nil), a number (booleans are numbers 0 and 1), an array of numbers, a colour, and a
// dictionary from number to number.
class PluginObject {
public:
    enum class Kind { Nil, Number, NumberArray, Colour, NumberDictionary };

    PluginObject() = default;
    static PluginObject number(double value) { return PluginObject(Kind::Number, value); }
    static PluginObject boolean(bool value) { return number(value ? 1.0 : 0.0); }
    static PluginObject numberArray(std::vector<double> values)
    {
        PluginObject object(Kind::NumberArray, 0);
        object._numbers = std::move(values);
        return object;
    }
    static PluginObject colour(PluginColour value)
    {
        PluginObject object(Kind::Colour, 0);
        object._colour = value;
        return object;
    }
    static PluginObject numberDictionary(std::vector<std::pair<double, double>> entries)
    {
        PluginObject object(Kind::NumberDictionary, 0);
        object._entries = std::move(entries);
        return object;
    }

    Kind kind() const { return _kind; }
    bool isNil() const { return _kind == Kind::Nil; }
    bool isNumber() const { return _kind == Kind::Number; }
    double numberValue() const { return _number; }
    // The boolean value of a number; NO for anything that is not a number.
    bool boolValue() const { return _kind == Kind::Number && _number != 0.0; }
    const std::vector<double>& numbers() const { return _numbers; }
    PluginColour colourValue() const { return _colour; }
    const std::vector<std::pair<double, double>>& entries() const { return _entries; }

private:
    PluginObject(Kind kind, double number) : _kind(kind), _number(number) {}

    Kind _kind = Kind::Nil;
    double _number = 0;
    std::vector<double> _numbers;
    PluginColour _colour;
    std::vector<std::pair<double, double>> _entries;
};

// What a unit learns when it is made: the host's GL context and pixel format (opaque handles
// that a unit may only keep and compare), the drawing rectangle and the number of slots it must
// serve (31 for effects, 1 for transitions). The base answers neutral values.
class PluginInitData {
public:
    virtual ~PluginInitData() = default;
    virtual uint32_t numSlots() const { return 0; }
    virtual PluginRect rect() const { return {0, 0, 320, 240}; }
    virtual PluginSize size() const { return {320, 240}; }
    virtual void* context() const { return nullptr; }
    virtual void* pixelFormat() const { return nullptr; }
    virtual PluginObject extendedQuery(const PluginObject&, const PluginObject&) const { return {}; }
};

// What a unit learns in a render call. Channels: 0 deck A, 1 deck B, anything above 1 the mix
// (the transition channel). Out-of-range indexes answer 0. The base answers neutral values.
class PluginRenderData {
public:
    virtual ~PluginRenderData() = default;
    virtual uint32_t slot() const { return 0; }
    virtual uint32_t channelForSlot(uint32_t) const { return 0; }
    virtual uint32_t oppositeChannel(uint32_t) const { return 0; }
    virtual bool isMediaChannel(uint32_t) const { return false; }
    virtual bool isTransitionChannel(uint32_t) const { return true; }
    virtual double renderTime() const { return 0; }
    virtual double mix() const { return 0; }
    virtual uint32_t numParameters() const { return 0; }
    virtual double parameter(uint32_t) const { return 0; }
    virtual uint32_t numTextures() const { return 0; }
    virtual uint32_t bindTexture(uint32_t) { return 0; }
    virtual void unbindTexture(uint32_t) {}
    virtual int32_t textureID(uint32_t) const { return 0; }
    virtual int32_t textureTarget(uint32_t) const { return 0; }
    virtual uint32_t channelForTexture(uint32_t) const { return 0; }
    virtual PluginRect rect() const { return {}; }
    virtual uint32_t holdChannel() const { return 0; }
    virtual uint32_t cutChannel() const { return 0; }
    virtual void helperClearBackground() {}
    virtual void helperRenderTextureTarget(uint32_t) {}
    virtual PluginObject extendedQuery(const PluginObject&, const PluginObject&) { return {}; }
};

// What the output plug-in learns when it is made: the output GL context and pixel format, the
// rectangle and the output slots with their titles. The base answers neutral values.
class OutputPluginInitData {
public:
    virtual ~OutputPluginInitData() = default;
    virtual uint32_t numSlots() const { return 0; }
    virtual std::string slotTitle(uint32_t) const { return {}; }
    virtual PluginRect rect() const { return {0, 0, 320, 240}; }
    virtual PluginSize size() const { return {320, 240}; }
    virtual void* context() const { return nullptr; }
    virtual void* pixelFormat() const { return nullptr; }
    virtual PluginObject extendedQuery(const PluginObject&, const PluginObject&) const { return {}; }
};

// What the output plug-in learns in a render call: the slot and its picture. The base answers
// neutral values.
class OutputPluginRenderData {
public:
    virtual ~OutputPluginRenderData() = default;
    virtual uint32_t slot() const { return 0; }
    virtual double renderTime() const { return 0; }
    virtual int32_t textureID(uint32_t) const { return 0; }
    virtual int32_t textureTarget(uint32_t) const { return 0; }
    virtual PluginRect rect() const { return {}; }
    virtual PluginObject extendedQuery(const PluginObject&, const PluginObject&) const { return {}; }
};

class EffectPlugin;
class TransitionPlugin;
class OutputPlugin;

// The operations through which the unit controllers drive every unit. initWithPluginInitData is
// the class's create function in its PluginClass descriptor.
class PrasketPlugin {
public:
    virtual ~PrasketPlugin() = default;
    // The unit starts or stops drawing in a slot; one unit may serve several slots at once.
    virtual void beginUsingSlot(uint32_t slot) = 0;
    virtual void endUsingSlot(uint32_t slot) = 0;
    virtual bool respondsToQuery(uint32_t code) = 0;
    // For the host's codes a boolean number; nil counts as NO.
    virtual PluginObject queryObject(uint32_t code) = 0;

    // Conformance to EffectPlugin and TransitionPlugin; null when not adopted.
    virtual EffectPlugin* asEffectPlugin() { return nullptr; }
    virtual TransitionPlugin* asTransitionPlugin() { return nullptr; }
};

class EffectPlugin {
public:
    // Draws the effect of texture 0 into the bound target.
    virtual void renderEffect(PluginRenderData* renderData) = 0;

protected:
    ~EffectPlugin() = default;
};

class TransitionPlugin {
public:
    // Draws the transition between textures 0 and 1 into the bound target.
    virtual void renderTransition(PluginRenderData* renderData) = 0;

protected:
    ~TransitionPlugin() = default;
};

// The operations through which the host drives the output plug-in. Its slots are switched on
// and off by the user; while a slot is on, renderOutput is called once per frame for it.
class PrasketOutputPlugin {
public:
    virtual ~PrasketOutputPlugin() = default;
    virtual void beginUsingSlot(uint32_t slot) = 0;
    virtual void endUsingSlot(uint32_t slot) = 0;
    virtual bool respondsToQuery(uint32_t code) = 0;
    virtual PluginObject queryObject(uint32_t code) = 0;
    // Conformance to OutputPlugin; null when not adopted.
    virtual OutputPlugin* asOutputPlugin() { return nullptr; }
};

class OutputPlugin {
public:
    // Hands the slot's picture (texture 0 of the render data) to the plug-in.
    virtual void renderOutput(OutputPluginRenderData* renderData) = 0;

protected:
    ~OutputPlugin() = default;
};

// A plug-in class: its class operations and the protocols it adopts. A bundle exports one C
// function, PRASKET_PLUGIN_ENTRY_NAME, that answers its principal class's descriptor; the
// built-in units have descriptors of their own.
struct PluginClass {
    const char* className = nullptr;
    bool conformsToPrasketPlugin = false;
    bool conformsToEffectPlugin = false;
    bool conformsToTransitionPlugin = false;
    bool conformsToHumanReadableValuePlugin = false;

    std::string (*name)() = nullptr;
    uint32_t (*numParameters)() = nullptr;
    double (*defaultParameter)(uint32_t index) = nullptr;
    uint32_t (*SDKVersion)() = nullptr;
    // initWithPluginInitData: the new instance, owned by the caller, or null.
    PrasketPlugin* (*initWithPluginInitData)(PluginInitData* initData) = nullptr;
    // HumanReadableValuePlugin: a short title of the parameter code ('prm1', 'prm2'), or nothing.
    std::optional<std::string> (*humanReadableTitleFor)(int32_t code, const PluginObject& data) = nullptr;
    // The text for the value in data (a dictionary from the code to the value 0..1), or nothing.
    std::optional<std::string> (*humanReadableValueFor)(int32_t code, const PluginObject& data) = nullptr;

    // The output plug-in's protocols: it has a name and an SDK version but no parameters, and is
    // made with initWithOutputPluginInitData (the new instance, owned by the caller, or null).
    bool conformsToPrasketOutputPlugin = false;
    bool conformsToOutputPlugin = false;
    PrasketOutputPlugin* (*initWithOutputPluginInitData)(OutputPluginInitData* initData) = nullptr;
};

#define PRASKET_PLUGIN_ENTRY_NAME "PrasketPluginPrincipalClass"
using PrasketPluginEntry = const PluginClass* (*)();

}  // namespace prasket
