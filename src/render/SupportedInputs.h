// The song and audio-analysis inputs of the decks for one frame: per deck its audio level, an
// 8-band spectrum, its tempo and the song's title, artist and album. The frame loop makes and
// fills one SupportedInputs per frame on the display-link thread, lends it to the renderer and
// hands it to the recorder, which drops it when it equals the last one queued. No lock.
//
// The song strings are shared, not copied: the frame loop stores references to the string
// objects it holds under its own lock, so an unchanged song keeps the very same objects from
// frame to frame, and equality compares the objects, not their text. A new string object with
// the same text therefore counts as a change (a reload of the same song is recorded).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "render/TimedEvent.h"

namespace prasket {

using SharedString = std::shared_ptr<const std::string>;

class SupportedChannelInputs {
public:
    SupportedChannelInputs() = default;
    SupportedChannelInputs(const SupportedChannelInputs&) = delete;
    SupportedChannelInputs& operator=(const SupportedChannelInputs&) = delete;

    void setTitle(SharedString title) { _mediaTitle = std::move(title); }
    void setArtist(SharedString artist) { _mediaArtist = std::move(artist); }
    void setAlbum(SharedString album) { _mediaAlbum = std::move(album); }

    // Copies the numbers and shares the source's three string objects.
    void copyFromSupportedChannelInputs(const SupportedChannelInputs& other);
    // Numbers equal as floats and the very same three string objects (both null counts as same).
    bool isEqualToSupportedChannelInputs(const SupportedChannelInputs& other) const;

    float _audioLevel = 0.0f;
    std::array<float, 8> _audioSpectrum{};
    float _BPM = 120.0f;
    SharedString _mediaTitle;
    SharedString _mediaArtist;
    SharedString _mediaAlbum;
};

class SupportedInputs : public TimedEvent {
public:
    // One fresh SupportedChannelInputs per deck, in deck order.
    explicit SupportedInputs(uint32_t capacity);

    uint32_t numChannels() const { return _numChannels; }
    // Null when the index is not below numChannels().
    SupportedChannelInputs* channelInputs(uint32_t index);
    const SupportedChannelInputs* channelInputs(uint32_t index) const;

    // Null and a different deck count are unequal; two objects without decks are equal.
    bool isEqualToSupportedInputs(const SupportedInputs* other) const;
    // Unlike the other per-frame copies this one takes the render time too. A null source or
    // one of another deck count is ignored, leaving this object as it was.
    void copySupportedInputsFrom(const SupportedInputs* other);

private:
    uint32_t _numChannels;
    std::unique_ptr<SupportedChannelInputs[]> _supportedChannelInputs;
};

}  // namespace prasket
