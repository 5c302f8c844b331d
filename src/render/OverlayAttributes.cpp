/*
 * Copies and compares overlay settings field by field. Both lists are kept by hand, so a new field
 * has to go into the copy and the test of its class: left out of the copy it keeps its old value,
 * left out of the test a change to it alone passes for no change. Effect settings nested in a
 * snapshot go through helpers of their own.
 */
#include "render/OverlayAttributes.h"

namespace prasket {

void GraphicOverlayAttributes::copyFromGraphicOverlayAttributes(const GraphicOverlayAttributes& other)
{
    _imageOverlayEnabled = other._imageOverlayEnabled;
    _imageOverlayOpacity = other._imageOverlayOpacity;
    _imageOverlayWidth = other._imageOverlayWidth;
    _imageOverlayPositionX = other._imageOverlayPositionX;
    _imageOverlayPositionY = other._imageOverlayPositionY;
    _imageOverlayOutputChannel = other._imageOverlayOutputChannel;
    // The helper takes the source first and the destination second.
    copyOverlayEffectAttributes(&other._imageEffectAttributes, &_imageEffectAttributes);
}

// The enabled flag does not short-cut the test: moving an overlay that is switched off still makes
// the snapshots unequal. The effect settings are compared last, only once the plain fields agree.
bool GraphicOverlayAttributes::isEqualToAttributes(const GraphicOverlayAttributes& other) const
{
    return _imageOverlayEnabled == other._imageOverlayEnabled && _imageOverlayOpacity == other._imageOverlayOpacity &&
           _imageOverlayWidth == other._imageOverlayWidth && _imageOverlayPositionX == other._imageOverlayPositionX &&
           _imageOverlayPositionY == other._imageOverlayPositionY &&
           _imageOverlayOutputChannel == other._imageOverlayOutputChannel &&
           isEqualOverlayEffectAttributes(&_imageEffectAttributes, &other._imageEffectAttributes);
}

// Takes over colour, place, size, opacity, channel and effects. The text and its font are not held
// here but travel in TextChangeEvent, so equal attributes say nothing about whether the wording
// changed.
void TextOverlayAttributes::copyFromTextOverlayAttributes(const TextOverlayAttributes& other)
{
    _textOverlayEnabled = other._textOverlayEnabled;
    _colorRed = other._colorRed;
    _colorGreen = other._colorGreen;
    _colorBlue = other._colorBlue;
    _textOverlayHeight = other._textOverlayHeight;
    _textOverlayX = other._textOverlayX;
    _textOverlayY = other._textOverlayY;
    _textOverlayOpacity = other._textOverlayOpacity;
    _textOverlayOutputChannel = other._textOverlayOutputChannel;
    copyOverlayEffectAttributes(&other._textEffectAttributes, &_textEffectAttributes);
}

bool TextOverlayAttributes::isEqualToAttributes(const TextOverlayAttributes& other) const
{
    // Exact comparison of doubles: a colour computed as 0.1 + 0.2 differs from one stored as 0.3.
    return _textOverlayEnabled == other._textOverlayEnabled && _colorRed == other._colorRed &&
           _colorGreen == other._colorGreen && _colorBlue == other._colorBlue &&
           _textOverlayHeight == other._textOverlayHeight && _textOverlayX == other._textOverlayX &&
           _textOverlayY == other._textOverlayY && _textOverlayOpacity == other._textOverlayOpacity &&
           _textOverlayOutputChannel == other._textOverlayOutputChannel &&
           isEqualOverlayEffectAttributes(&_textEffectAttributes, &other._textEffectAttributes);
}

void QuartzCompositionOverlayAttributes::copyFromQuartzCompositionOverlayAttributes(
    const QuartzCompositionOverlayAttributes& other)
{
    _quartzCompositionOverlayEnabled = other._quartzCompositionOverlayEnabled;
    _quartzCompositionOverlayOpacity = other._quartzCompositionOverlayOpacity;
    _quartzCompositionBlendMode = other._quartzCompositionBlendMode;
}

bool QuartzCompositionOverlayAttributes::isEqualToAttributes(const QuartzCompositionOverlayAttributes& other) const
{
    return _quartzCompositionOverlayEnabled == other._quartzCompositionOverlayEnabled &&
           _quartzCompositionOverlayOpacity == other._quartzCompositionOverlayOpacity &&
           _quartzCompositionBlendMode == other._quartzCompositionBlendMode;
}

void QuartzCompositionInputAttributes::copyFromQuartzCompositionInputAttributes(
    const QuartzCompositionInputAttributes& other)
{
    // The channel is copied although the equality test ignores it; without it the copied values
    // would no longer tell their composition source.
    _channel = other._channel;
    _sliders = other._sliders;
    _buttons = other._buttons;
}

// Values of channel 0 and channel 1 with the same sliders and buttons come out equal, so the
// caller has to pair objects by channel first.
bool QuartzCompositionInputAttributes::isEqualToAttributes(const QuartzCompositionInputAttributes& other) const
{
    // Element-wise ==, so a NaN slider never compares equal.
    return _sliders == other._sliders && _buttons == other._buttons;
}

void BorderFillAttributes::copyFromBorderFillAttributes(const BorderFillAttributes& other)
{
    _enabled = other._enabled;
    _selectTag = other._selectTag;
}

// Both fields start at 0, so a fresh object equals a snapshot that holds 0 and 0.
bool BorderFillAttributes::isEqualToAttributes(const BorderFillAttributes& other) const
{
    return _enabled == other._enabled && _selectTag == other._selectTag;
}

}  // namespace prasket
