/*
 * Supplies the built-in preference values as one map and passes that map to a preference store.
 * The table in applicationDefaults is the single source: text and fourCharCode turn its literals
 * into the store's value type, and registerApplicationDefaults hands over the result. No state is
 * kept between calls, so a second call builds an equal map afresh. Nothing here checks a key or a
 * value, so a misspelling in the table compiles and shows up only where the preference is read.
 */
#include "app/RegisterUserDefaults.h"

#include <cstdint>

namespace prasket {

namespace {

using Value = platform::UserDefaults::Value;

// Values are registered as text and read through the store's typed readers: "YES"/"NO" as
// bools, whole numbers as integers, numbers with a decimal point as reals.
Value text(const char* value)
{
    // The literal becomes a std::string before it becomes a Value, so a bare character pointer
    // does not take part in that conversion. The argument must not be null, since constructing a
    // string from a null pointer is undefined. The text is stored exactly as written: "1.0" and
    // "1" stay different strings, and turning them into numbers is left to the reader.
    return std::string(value);
}

// The four characters as one number, the first character in the most significant byte.
Value fourCharCode(const char (&code)[5])
{
    // The array parameter accepts a literal of exactly four characters plus its terminator, so a
    // shorter or longer code does not compile. Going through uint8_t keeps a character above 127
    // from being sign-extended over its neighbours, and widening to uint32_t before the shift
    // keeps the top byte out of a signed int's sign bit. "MooV" has the bytes 4D 6F 6F 56 and
    // gives 0x4D6F6F56, which is 1299148630; "appl" gives 0x6170706C, which is 1634758764.
    return uint32_t{static_cast<uint8_t>(code[0])} << 24 | uint32_t{static_cast<uint8_t>(code[1])} << 16 |
           uint32_t{static_cast<uint8_t>(code[2])} << 8 | uint32_t{static_cast<uint8_t>(code[3])};
}

}  // namespace

// Builds the whole map on each call and returns it by value, so a caller may alter its copy
// without affecting later calls. The map sorts by key, so the grouping of the entries below serves
// the reader and has no effect on the result. A key must appear once: a repeated one compiles
// without complaint, but the map keeps a single entry for it and the other value is lost. Look for
// an existing entry before adding one.
std::map<std::string, Value> applicationDefaults()
{
    // Keys match byte for byte, including case, and the spelling is not uniform:
    // "autoFadeDuration" has a capital F where "autofadeUsesBeatDuration" does not. Renaming a key
    // cuts it off from values that users have stored under the old name. Scales differ as well,
    // for example "outputBrightness" is 100.0 while "windowOpacity" is 1.0, so do not copy a
    // neighbour's number for a new entry. Some values are also written elsewhere: "cacheMBSize" is
    // 1000 here and RecordingExportParts has its own cacheMB of 1000, and changing one leaves the
    // other as it was.
    return {
        {"dbgPL", text("NO")},
        {"userWarnedVideoInputRecording", text("NO")},
        {"useMIDIClock", text("NO")},
        {"updatePreviewMix", text("-1.0")},
        {"updatePreviewChannel", text("-1.0")},
        {"quartzCompositionSize", text("100")},
        {"useSwapInterval1", text("YES")},
        {"outputQuality", text("100")},
        {"outputScalingMethod", text("0")},
        {"outputArrangement", text("0")},
        {"fullScreenOnStart", text("NO")},
        {"cacheFrames", text("YES")},
        {"cacheMBSize", text("1000")},
        {"linkXFaderToXFader", text("YES")},
        {"linkCueFaderToXFader", text("NO")},
        {"linkUpFadersToXFader", text("NO")},
        {"linkXFaderToAutofade", text("NO")},
        {"autoFadeDuration", text("2.0")},
        {"autoFadeDurationNormalisedExponent", text("0.25")},
        {"autoFadeBeatDurationNormalised", text("0.3")},
        {"autofadeUsesBeatDuration", text("NO")},
        {"reverseMIDIFader", text("NO")},
        {"linkUpfaderA", text("NO")},
        {"linkUpfaderB", text("NO")},
        {"infoScreenVisible", text("NO")},
        {"displayDebugBufferViews", text("NO")},
        {"floatingWindows", text("NO")},
        {"autoHideMenuBar", text("YES")},
        {"displayMediaBank", text("NO")},
        {"displayEffects", text("YES")},
        {"displayPresets", text("NO")},
        {"displayFXSequencer", text("NO")},
        {"displayMixerFX", text("NO")},
        // The sampler window's visibility; users' stored files carry the key spelled so.
        {"dispalySampler", text("NO")},
        {"displayPreviewA", text("YES")},
        {"displayPreviewB", text("YES")},
        {"displayPreviewO", text("YES")},
        {"displayMultiWindowControls", text("YES")},
        {"windowLayoutMode", text("0")},
        {"windowOpacity", text("1.0")},
        {"opacityControl", text("1.0")},
        {"opacityMedia", text("1.0")},
        {"opacityPresets", text("1.0")},
        {"crossfaderUseExt", text("YES")},
        {"upfaderUseExt", text("YES")},
        {"cuefaderUseExt", text("YES")},
        {"eqsUseExt", text("YES")},
        {"useExtMIDI", text("YES")},
        {"autofadeUsingVelocity", text("NO")},
        {"autofadeUsingCrossfaderPoint", text("0.5")},
        {"contourEnable", text("NO")},
        {"contourX", text("0.0")},
        {"contourUp", text("0.0")},
        {"contourUseExt", text("NO")},
        {"XFaderCut", text("0.0")},
        {"dunmarrowput", text("NO")},
        {"shareChannel1", text("NO")},
        {"shareChannel2", text("NO")},
        {"enableFrameBlending", text("YES")},
        {"enableAntialiasing", text("NO")},
        {"enableAdvancedOutput", text("NO")},
        {"externalControllerSelect", text("1")},
        {"forwardKeyDown", text("YES")},
        {"disableShortcuts", text("NO")},
        {"autoLoadFX", text("YES")},
        {"autoSaveFX", text("YES")},
        {"useSmoothing", text("YES")},
        {"unlinkedAudioBehaviour", text("0")},
        {"previewUpdateRate", text("0")},
        {"previewConstraints", text("0")},
        {"lowerFullScreenWindowLevel", text("NO")},
        {"loopMedia", text("YES")},
        {"zeroAlphaChannel", text("YES")},
        {"outputFlipHorizontal", text("NO")},
        {"outputFlipVertical", text("NO")},
        {"enableOutputColorCorrection", text("NO")},
        {"outputBrightness", text("100.0")},
        {"outputSaturation", text("100.0")},
        {"outputContrast", text("100.0")},
        {"enableBeatViews", text("YES")},
        {"enableDelayCompensation", text("NO")},
        {"delayCompensation", text("0.0")},
        {"notificationSize", text("0.5")},
        {"notificationPosition", text("0.0")},
        {"notifyOnTransition", text("YES")},
        {"notifyOnTransitionParameter", text("NO")},
        {"notifyOnEffect", text("YES")},
        {"notifyOnEffectParameter", text("NO")},
        {"notifyOnFXSequencer", text("YES")},
        // The interface theme: 0 dark, 1 light, 2 flat.
        {"interfaceTheme", text("0")},
        // The selected tab of the deck A, deck B and output tab strips.
        {"selTabA1", text("0")},
        {"selTabB1", text("0")},
        {"selTabO1", text("0")},
        {"showAdvancedMapping", text("NO")},
        {"exportDimensionsSelect", text("0")},
        {"exportEnableImageOverlay", text("YES")},
        {"exportEnableTextOverlay", text("YES")},
        {"exportEnableQuartzCompositionOverlay", text("YES")},
        {"exportPresetSelect", text("0")},
        // The export container and its maker as four-character codes (a QuickTime movie).
        {"exportComponentSubType", fourCharCode("MooV")},
        {"exportComponentManufacturer", fourCharCode("appl")},
        {"overlaysWindowVisible", text("NO")},
        {"imageOverlayEnabled", text("NO")},
        {"imageOverlayOpacity", text("1.0")},
        {"imageOverlayScale", text("1.0")},
        {"imageOverlayX", text("0.5")},
        {"imageOverlayY", text("0.5")},
        // Opaque white, as "red green blue alpha" in 0..1.
        {"textOverlayTextColor", text("1 1 1 1")},
        {"textOverlayEnabled", text("NO")},
        {"textOverlayText", text("")},
        {"textOverlayHeight", text("0.4")},
        {"textOverlayOpacity", text("1.0")},
        {"textOverlayRate", text("0.5")},
        {"textOverlayPosition", text("0.0")},
        {"textOverlayPositionX", text("0.0")},
        {"quartzCompositionOverlayEnabled", text("NO")},
        {"quartzCompositionOverlayOpacity", text("1.0")},
        {"quartzCompositionOverlayBlendMode", text("0")},
        {"videoInputOverlayEnabled", text("NO")},
        {"videoInputOverlayOpacity", text("1.0")},
        {"videoInputOverlayScale", text("1.0")},
        {"videoInputOverlayX", text("0.5")},
        {"videoInputOverlayY", text("0.5")},
        {"borderFillOverlayEnabled", text("YES")},
        {"borderFillOverlaySelect", text("0")},
        {"parametersWindow1Visible", text("NO")},
        {"parametersWindow2Visible", text("NO")},
        {"parametersWindowQCOverlayVisible", text("NO")},
        {"transitionModeTag", text("1")},
        // One flag per built-in transition: may the random-transition choice pick it.
        {"randomDissolve", text("YES")},
        {"randomDifference", text("YES")},
        {"randomMultiply", text("YES")},
        {"randomMinimum", text("YES")},
        {"randomMaximum", text("YES")},
        {"randomSlide", text("YES")},
        {"randomHold", text("YES")},
        {"randomCut", text("YES")},
        {"randomWipeH", text("YES")},
        {"randomWipeV", text("YES")},
        {"randomFlipH", text("YES")},
        {"randomFlipV", text("YES")},
        {"randomRGB", text("YES")},
        {"randomLumaKeyBlack", text("YES")},
        {"randomLumaKeyWhite", text("YES")},
        {"randomFadeInOut", text("YES")},
        {"randomCubeH", text("YES")},
        {"randomGrid", text("YES")},
        {"randomGrid2", text("YES")},
        {"randomGrid3", text("YES")},
        {"randomSwitch", text("YES")},
        {"randomSqueezeH", text("YES")},
        {"randomSqueezeV", text("YES")},
        {"randomStrobe", text("YES")},
        {"randomIris", text("YES")},
        {"randomWipeOutH", text("YES")},
        {"randomCorsanth", text("YES")},
    };
}

// A changed value in the table reaches just those users who have not stored their own under that
// key, because registered values act as a fallback. A new default is therefore no way to force a
// setting on existing installations.
void registerApplicationDefaults(platform::UserDefaults& defaults)
{
    // The map is a temporary that ends with this statement; this code keeps no copy of it.
    defaults.registerDefaults(applicationDefaults());
}

}  // namespace prasket
