// Everything the frame reads of the overlays, held apart from any widget: the text overlay's
// text, font, colour, size, place, opacity, routing and effect, the image overlay's picture
// path, size, place, opacity, routing and effect, the composition overlay's path, on/off, opacity
// and blend mode, and the picture-in-picture camera's on/off, opacity, size and place. The overlays window, presets (on
// the frame thread) and state files write it; the frame loop takes snapshots of it. Each text, font and picture change
// bumps a counter, so the renderer copies a string only when it changed.
//
// One mutex guards all of it; every call holds it only to copy a few values, so the frame
// never waits on an edit for longer than that.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "overlays/OverlayEffectSettings.h"
#include "render/OverlayAttributes.h"

namespace prasket {

class OverlayStateModel {
public:
    OverlayStateModel();

    // The text overlay.
    void setText(const std::string& text);
    // A family or "Family Style" name (see OverlayFonts.h); one that names no installed font
    // leaves the font as it is.
    void setFont(const std::string& font);
    void setTextEnabled(bool enabled);
    void setTextColour(double red, double green, double blue);
    void setTextHeight(double height);
    void setTextPosition(double x, double y);  // offsets of the centre in half output widths
    void setTextOpacity(double opacity);
    void setTextOutputChannel(uint32_t channel);  // 0 deck A, 1 deck B, 2 the mix
    void setTextEffect(uint32_t tag, double value);
    // The text overlay's effect choice with one value per effect (lock-free of its own).
    OverlayEffectSettings& textEffect() { return textEffectSettings; }

    // The image overlay.
    void setImagePath(const std::string& path);
    void setImageEnabled(bool enabled);
    void setImageOpacity(double opacity);
    void setImageScale(double scale);           // 1 = as wide as the output
    void setImagePosition(double x, double y);  // 0..1, 0.5 centred
    void setImageOutputChannel(uint32_t channel);
    void setImageEffect(uint32_t tag, double value);
    OverlayEffectSettings& imageEffect() { return imageEffectSettings; }

    // The picture-in-picture camera: on/off, opacity, size around its centre (1 = the whole
    // output) and the place of its centre (0..1, 0.5 centred).
    struct VideoInputSnapshot {
        bool enabled = false;
        double opacity = 1.0, scale = 1.0, x = 0.5, y = 0.5;
    };
    void setVideoInputEnabled(bool enabled);
    void setVideoInputOpacity(double opacity);
    void setVideoInputScale(double scale);
    void setVideoInputPosition(double x, double y);
    VideoInputSnapshot videoInput() const;

    // The composition laid over the mix; empty for none. Off, opaque and Normal (blend mode 0)
    // at first.
    void setCompositionPath(const std::string& path);
    std::string compositionPath() const;
    uint32_t compositionCount() const;
    void setCompositionEnabled(bool enabled);
    void setCompositionOpacity(double opacity);
    void setCompositionBlendMode(uint32_t blendMode);  // a blend-mode number, 0..21
    // The border fill: the edge effect (its tag) that fills the bars beside a deck's picture.
    // Off at first, which draws what no border fill draws.
    void setBorderFill(bool enabled, int32_t edgeEffectTag);
    void borderFillSnapshot(BorderFillAttributes& snapshot) const;
    // Counters of the sources, moved by every change (the state files save what moved).
    uint32_t textCount() const;
    uint32_t fontCount() const;
    uint32_t imageCount() const;

    // Consistent copies for one frame.
    struct TextSnapshot {
        TextOverlayAttributes attributes;
        uint32_t textCount = 0, fontCount = 0;
    };
    struct ImageSnapshot {
        GraphicOverlayAttributes attributes;
        uint32_t imageCount = 0;
    };
    struct CompositionSnapshot {
        QuartzCompositionOverlayAttributes attributes;
        uint32_t compositionCount = 0;
    };
    void textSnapshot(TextSnapshot& snapshot) const;
    void imageSnapshot(ImageSnapshot& snapshot) const;
    void compositionSnapshot(CompositionSnapshot& snapshot) const;
    std::string text() const;
    std::string font() const;
    std::string imagePath() const;

private:
    mutable std::mutex lock;
    TextOverlayAttributes textAttributes;
    GraphicOverlayAttributes imageAttributes;
    QuartzCompositionOverlayAttributes compositionAttributes;
    BorderFillAttributes borderFill;
    VideoInputSnapshot videoInputState;
    OverlayEffectSettings textEffectSettings, imageEffectSettings;
    std::string textValue, fontValue, imagePathValue, compositionPathValue;
    uint32_t textCounter = 0, fontCounter = 0, imageCounter = 0, compositionCounter = 0;
};

}  // namespace prasket
