// Per-frame snapshots of the overlay settings: the image, text and composition overlays, the
// border fill and the published inputs of a composition. The frame loop takes one of each per
// frame on the display-link thread; the overlay renderer compares them with what it last applied,
// and the recorder drops a snapshot equal to the last one it queued of the same kind, then reads
// the queued ones on its writer thread without changing them. No lock.
//
// Copies and equality tests never touch `_renderTime`. Numbers compare by exact value, so a NaN
// never equals anything. A fresh object holds "not set" values (enabled with all bits set,
// opacities -1.0) so that it differs from any real snapshot.
#pragma once

#include <array>
#include <cstdint>

#include "render/OverlayEffectAttributes.h"
#include "render/TimedEvent.h"

namespace prasket {

class GraphicOverlayAttributes : public TimedEvent {
public:
    void copyFromGraphicOverlayAttributes(const GraphicOverlayAttributes& other);
    bool isEqualToAttributes(const GraphicOverlayAttributes& other) const;

    uint32_t _imageOverlayEnabled = 0xFFFFFFFFu;
    double _imageOverlayOpacity = -1.0;
    double _imageOverlayWidth = -1.0;
    double _imageOverlayPositionX = 0.5;
    double _imageOverlayPositionY = 0.5;
    uint32_t _imageOverlayOutputChannel = 2;  // 0 deck A, 1 deck B, 2 the mix
    OverlayEffectAttributes _imageEffectAttributes;
};

class TextOverlayAttributes : public TimedEvent {
public:
    void copyFromTextOverlayAttributes(const TextOverlayAttributes& other);
    bool isEqualToAttributes(const TextOverlayAttributes& other) const;

    uint32_t _textOverlayEnabled = 0xFFFFFFFFu;
    double _colorRed = 1.0;
    double _colorGreen = 1.0;
    double _colorBlue = 1.0;
    double _textOverlayHeight = -1.0;
    double _textOverlayX = -1.0;
    double _textOverlayY = -1.0;
    double _textOverlayOpacity = -1.0;
    uint32_t _textOverlayOutputChannel = 2;  // 0 deck A, 1 deck B, 2 the mix
    OverlayEffectAttributes _textEffectAttributes;
};

class QuartzCompositionOverlayAttributes : public TimedEvent {
public:
    void copyFromQuartzCompositionOverlayAttributes(const QuartzCompositionOverlayAttributes& other);
    bool isEqualToAttributes(const QuartzCompositionOverlayAttributes& other) const;

    uint32_t _quartzCompositionOverlayEnabled = 0xFFFFFFFFu;
    double _quartzCompositionOverlayOpacity = -1.0;
    uint8_t _quartzCompositionBlendMode = 0;  // blend mode of the composition over the mix
};

// The values of one composition source's generated controls.
class QuartzCompositionInputAttributes : public TimedEvent {
public:
    void copyFromQuartzCompositionInputAttributes(const QuartzCompositionInputAttributes& other);
    // Compares the sliders and buttons only: objects of one channel are compared.
    bool isEqualToAttributes(const QuartzCompositionInputAttributes& other) const;

    uint32_t _channel = 0;  // which composition source the values belong to
    std::array<float, 32> _sliders{};
    std::array<int8_t, 32> _buttons{};
};

class BorderFillAttributes : public TimedEvent {
public:
    void copyFromBorderFillAttributes(const BorderFillAttributes& other);
    bool isEqualToAttributes(const BorderFillAttributes& other) const;

    int32_t _enabled = 0;
    int32_t _selectTag = 0;  // the chosen edge effect's tag
};

}  // namespace prasket
