/*
 * Holds the current overlay values behind one mutex and hands them out as copies. Setters for the
 * text, font, image path and composition path ignore an equal value and otherwise store it and
 * bump a counter; the plain attributes are simply overwritten. A reader takes a snapshot, compares
 * its counters with those it saw last, and fetches a string by a separate call when one moved. The
 * effect choices live in their own settings objects and are merged into the snapshots.
 */
#include "overlays/OverlayStateModel.h"

#include "overlays/OverlayFonts.h"

namespace prasket {

// Off, white, centred and opaque, at the default height; the image as wide as the output.
OverlayStateModel::OverlayStateModel()
{
    // Colour, channels and image position are not set here and keep the defaults of their
    // attribute types.
    textAttributes._textOverlayEnabled = 0;
    textAttributes._textOverlayHeight = 0.4;
    textAttributes._textOverlayX = 0.0;
    textAttributes._textOverlayY = 0.0;
    textAttributes._textOverlayOpacity = 1.0;
    imageAttributes._imageOverlayEnabled = 0;
    imageAttributes._imageOverlayOpacity = 1.0;
    // The width counts in half output widths, so 2.0 is the full output, the same as
    // setImageScale(1).
    imageAttributes._imageOverlayWidth = 2.0;
    compositionAttributes._quartzCompositionOverlayEnabled = 0;
    compositionAttributes._quartzCompositionOverlayOpacity = 1.0;
    compositionAttributes._quartzCompositionBlendMode = 0;
}

// Setting the same text again leaves the counter still, so the renderer does not fetch it again.
// The string and counter change under one lock; a reader calling text() after its snapshot may get
// a newer string than its count, and the next snapshot then shows the moved counter.
void OverlayStateModel::setText(const std::string& text)
{
    std::lock_guard guard(lock);
    if (text == textValue) return;
    textValue = text;
    ++textCounter;
}

// Neither an unusable name nor the current one moves the counter, so neither makes the state files
// write the font again.
void OverlayStateModel::setFont(const std::string& font)
{
    // A name from another machine's preset or state file that names no font here keeps the
    // font the performer has; looked up before the lock, which the frame takes.
    if (!overlayFontNameIsUsable(font)) return;
    std::lock_guard guard(lock);
    if (font == fontValue) return;
    fontValue = font;
    ++fontCounter;
}

// Stored as exactly 1 or 0, because the renderer's shown() tests its copy for 1.
void OverlayStateModel::setTextEnabled(bool enabled)
{
    std::lock_guard guard(lock);
    textAttributes._textOverlayEnabled = enabled ? 1 : 0;
}

// The three parts change under one lock, so a snapshot cannot mix two colours.
void OverlayStateModel::setTextColour(double red, double green, double blue)
{
    std::lock_guard guard(lock);
    textAttributes._colorRed = red;
    textAttributes._colorGreen = green;
    textAttributes._colorBlue = blue;
}

void OverlayStateModel::setTextHeight(double height)
{
    std::lock_guard guard(lock);
    textAttributes._textOverlayHeight = height;
}

// Both offsets are set together, so no frame sees the text moved along one axis only.
void OverlayStateModel::setTextPosition(double x, double y)
{
    std::lock_guard guard(lock);
    textAttributes._textOverlayX = x;
    textAttributes._textOverlayY = y;
}

void OverlayStateModel::setTextOpacity(double opacity)
{
    std::lock_guard guard(lock);
    textAttributes._textOverlayOpacity = opacity;
}

void OverlayStateModel::setTextOutputChannel(uint32_t channel)
{
    std::lock_guard guard(lock);
    textAttributes._textOverlayOutputChannel = channel;
}

// The effect is selected first because the settings keep one value per effect: the value has to
// land on the new effect, not on the one chosen before.
void OverlayStateModel::setTextEffect(uint32_t tag, double value)
{
    textEffectSettings.selectEffect(tag);
    textEffectSettings.setValue1(value);
}

// An empty path is a change like any other: clearing a set picture bumps the counter, so the
// removal also reaches the renderer and the state file.
void OverlayStateModel::setImagePath(const std::string& path)
{
    std::lock_guard guard(lock);
    if (path == imagePathValue) return;
    imagePathValue = path;
    ++imageCounter;
}

void OverlayStateModel::setImageEnabled(bool enabled)
{
    std::lock_guard guard(lock);
    imageAttributes._imageOverlayEnabled = enabled ? 1 : 0;
}

void OverlayStateModel::setVideoInputEnabled(bool enabled)
{
    std::lock_guard guard(lock);
    videoInputState.enabled = enabled;
}

void OverlayStateModel::setVideoInputOpacity(double opacity)
{
    std::lock_guard guard(lock);
    videoInputState.opacity = opacity;
}

// Kept as given, where setImageScale doubles its value: here 1 already stands for the whole
// output.
void OverlayStateModel::setVideoInputScale(double scale)
{
    std::lock_guard guard(lock);
    videoInputState.scale = scale;
}

void OverlayStateModel::setVideoInputPosition(double x, double y)
{
    std::lock_guard guard(lock);
    videoInputState.x = x;
    videoInputState.y = y;
}

// The copy is made before the guard lets go, so its fields belong together.
OverlayStateModel::VideoInputSnapshot OverlayStateModel::videoInput() const
{
    std::lock_guard guard(lock);
    return videoInputState;
}

void OverlayStateModel::setImageOpacity(double opacity)
{
    std::lock_guard guard(lock);
    imageAttributes._imageOverlayOpacity = opacity;
}

// Turns the scale into half output widths: 0.5 is stored as 1.0, half as wide as the output.
void OverlayStateModel::setImageScale(double scale)
{
    std::lock_guard guard(lock);
    imageAttributes._imageOverlayWidth = 2.0 * scale;
}

void OverlayStateModel::setImagePosition(double x, double y)
{
    std::lock_guard guard(lock);
    imageAttributes._imageOverlayPositionX = x;
    imageAttributes._imageOverlayPositionY = y;
}

void OverlayStateModel::setImageOutputChannel(uint32_t channel)
{
    std::lock_guard guard(lock);
    imageAttributes._imageOverlayOutputChannel = channel;
}

// Selects before setting the value, for the same reason as setTextEffect.
void OverlayStateModel::setImageEffect(uint32_t tag, double value)
{
    imageEffectSettings.selectEffect(tag);
    imageEffectSettings.setValue1(value);
}

// Attributes and counters are copied under one lock, so a count never belongs to a different
// moment than the attributes beside it.
void OverlayStateModel::textSnapshot(TextSnapshot& snapshot) const
{
    std::lock_guard guard(lock);
    snapshot.attributes.copyFromTextOverlayAttributes(textAttributes);
    // Filled in after the copy, as the setters here keep the effect in textEffectSettings and not
    // in textAttributes.
    snapshot.attributes._textEffectAttributes = {textEffectSettings.selectTag(), textEffectSettings.value1()};
    snapshot.textCount = textCounter;
    snapshot.fontCount = fontCounter;
}

void OverlayStateModel::imageSnapshot(ImageSnapshot& snapshot) const
{
    std::lock_guard guard(lock);
    snapshot.attributes.copyFromGraphicOverlayAttributes(imageAttributes);
    snapshot.attributes._imageEffectAttributes = {imageEffectSettings.selectTag(), imageEffectSettings.value1()};
    snapshot.imageCount = imageCounter;
}

// The counter drives both the renderer's reload and saveChangedSources, so choosing the current
// path again causes neither.
void OverlayStateModel::setCompositionPath(const std::string& path)
{
    std::lock_guard guard(lock);
    if (path == compositionPathValue) return;
    compositionPathValue = path;
    ++compositionCounter;
}

std::string OverlayStateModel::compositionPath() const
{
    std::lock_guard guard(lock);
    return compositionPathValue;
}

void OverlayStateModel::setCompositionEnabled(bool enabled)
{
    std::lock_guard guard(lock);
    compositionAttributes._quartzCompositionOverlayEnabled = enabled ? 1 : 0;
}

void OverlayStateModel::setCompositionOpacity(double opacity)
{
    std::lock_guard guard(lock);
    compositionAttributes._quartzCompositionOverlayOpacity = opacity;
}

// A number above 255 is stored as 0, Normal. Without the test, 257 would be cut to 1 and select
// another mode.
void OverlayStateModel::setCompositionBlendMode(uint32_t blendMode)
{
    std::lock_guard guard(lock);
    // The record holds a byte: a number beyond it would wrap into another mode.
    compositionAttributes._quartzCompositionBlendMode = uint8_t(blendMode <= 0xFF ? blendMode : 0);
}

// The tag is stored even when the fill is switched off, and both change together for the next
// snapshot.
void OverlayStateModel::setBorderFill(bool enabled, int32_t edgeEffectTag)
{
    std::lock_guard guard(lock);
    borderFill._enabled = enabled ? 1 : 0;
    borderFill._selectTag = edgeEffectTag;
}

void OverlayStateModel::borderFillSnapshot(BorderFillAttributes& snapshot) const
{
    std::lock_guard guard(lock);
    snapshot.copyFromBorderFillAttributes(borderFill);
}

void OverlayStateModel::compositionSnapshot(CompositionSnapshot& snapshot) const
{
    std::lock_guard guard(lock);
    snapshot.attributes.copyFromQuartzCompositionOverlayAttributes(compositionAttributes);
    snapshot.compositionCount = compositionCounter;
}

// Lets the state files check for a change without copying the path. Counters are unsigned and may
// wrap, so compare them for inequality, not for order.
uint32_t OverlayStateModel::compositionCount() const
{
    std::lock_guard guard(lock);
    return compositionCounter;
}

uint32_t OverlayStateModel::textCount() const
{
    std::lock_guard guard(lock);
    return textCounter;
}

uint32_t OverlayStateModel::fontCount() const
{
    std::lock_guard guard(lock);
    return fontCounter;
}

uint32_t OverlayStateModel::imageCount() const
{
    std::lock_guard guard(lock);
    return imageCounter;
}

// Returns a copy, which the caller can go on using while another thread sets a new text.
std::string OverlayStateModel::text() const
{
    std::lock_guard guard(lock);
    return textValue;
}

std::string OverlayStateModel::font() const
{
    std::lock_guard guard(lock);
    return fontValue;
}

std::string OverlayStateModel::imagePath() const
{
    std::lock_guard guard(lock);
    return imagePathValue;
}

}  // namespace prasket
