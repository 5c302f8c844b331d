// ContourManager: bends fader positions through a contour curve, the way a DJ mixer's
// fader-curve knob does. Contour 0 leaves a fader linear; the higher the contour, the sooner
// the fader reaches full level, until at contour 1 it jumps to full level as soon as it leaves
// its closed end. There is one contour for the crossfader ("crss") and one for the upfaders
// ("upfd"); each is either the application's own (from the preferences) or the contour knobs
// that the DJ software reports (one crossfader knob, one upfader knob per deck).
//
// Threads: the main thread writes the application's contours, the frame loop on the
// display-link thread writes the DJ software's and reads them all. Each contour is one byte
// (0..255 for 0..1) and each flag a single value, so every field is a relaxed atomic of its own
// and no lock is needed: a reader wants a recent value, not a consistent set.
#pragma once

#include <atomic>
#include <cstdint>

namespace prasket {

class ContourManager {
public:
    // Contour types: four-character codes, first character in the most significant byte.
    static constexpr uint32_t kCrossfaderContour = 0x63727373;  // "crss"
    static constexpr uint32_t kUpfaderContour = 0x75706664;     // "upfd"

    // The gain of fader value `fader` under contour `contour` (0..1), to 3 decimals.
    static float contour(float contour, float fader);

    // The fader value `value` of a fader of `type` (the upfader of deck `channel` 0 or 1),
    // bent by the contour in use; unchanged while contours are off or for another type.
    float contourFader(float value, uint32_t type, unsigned channel) const;
    // The contour in use for a type and channel (0..1); 0 for another type or a channel above 1.
    float contourForType(uint32_t type, unsigned channel) const;

    void setContourEnabled(bool enabled);
    void setUseExternalContourEnabled(bool enabled);
    // The application's contour of a type; another type is ignored.
    void setContour(float contour, uint32_t type);
    // The DJ software's contour: the crossfader knob (channel ignored) or deck `channel`'s
    // upfader knob; another type or a channel above 1 is ignored.
    void setExternalControllerContour(float contour, uint32_t type, unsigned channel);

private:
    std::atomic<bool> _contourEnabled{false};
    std::atomic<uint8_t> _SAFEcrossfaderContour{0};
    std::atomic<uint8_t> _SAFEupfaderContour{0};
    std::atomic<bool> _useExternalControllerContour{false};
    std::atomic<uint8_t> _SAFExcCrossfaderContour{0};
    std::atomic<uint8_t> _SAFExcUpfaderContour[2] = {0, 0};
};

}  // namespace prasket
