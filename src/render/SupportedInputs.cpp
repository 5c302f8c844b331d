/*
 * Copies and compares the decks' song and analysis inputs for one frame. The container checks that
 * both sides have the same deck count, then passes each pair of decks to the per-deck operation;
 * that check is what keeps the shared index inside both arrays.
 */
#include "render/SupportedInputs.h"

namespace prasket {

void SupportedChannelInputs::copyFromSupportedChannelInputs(const SupportedChannelInputs& other)
{
    _audioLevel = other._audioLevel;
    _audioSpectrum = other._audioSpectrum;
    _BPM = other._BPM;
    _mediaTitle = other._mediaTitle;
    _mediaArtist = other._mediaArtist;
    _mediaAlbum = other._mediaAlbum;
}

bool SupportedChannelInputs::isEqualToSupportedChannelInputs(const SupportedChannelInputs& other) const
{
    // The spectrum compares its eight bands one by one, while the strings compare as pointers, so
    // no text is read.
    return _audioSpectrum == other._audioSpectrum && _audioLevel == other._audioLevel && _BPM == other._BPM &&
           _mediaTitle == other._mediaTitle && _mediaArtist == other._mediaArtist && _mediaAlbum == other._mediaAlbum;
}

SupportedInputs::SupportedInputs(uint32_t capacity) : _numChannels(capacity)
{
    // Without decks the array stays null; the index checks and the loops then never reach it.
    if (_numChannels != 0) _supportedChannelInputs = std::make_unique<SupportedChannelInputs[]>(_numChannels);
}

SupportedChannelInputs* SupportedInputs::channelInputs(uint32_t index)
{
    return index < _numChannels ? &_supportedChannelInputs[index] : nullptr;
}

const SupportedChannelInputs* SupportedInputs::channelInputs(uint32_t index) const
{
    return index < _numChannels ? &_supportedChannelInputs[index] : nullptr;
}

bool SupportedInputs::isEqualToSupportedInputs(const SupportedInputs* other) const
{
    if (!other || other->_numChannels != _numChannels) return false;
    for (uint32_t channel = 0; channel < _numChannels; ++channel) {
        if (!_supportedChannelInputs[channel].isEqualToSupportedChannelInputs(
                other->_supportedChannelInputs[channel])) {
            return false;
        }
    }
    return true;
}

void SupportedInputs::copySupportedInputsFrom(const SupportedInputs* other)
{
    if (!other || other->_numChannels != _numChannels) return;
    // The stamp is taken after the check above, so an ignored source does not leave a new time
    // beside old inputs.
    _renderTime = other->_renderTime;
    for (uint32_t channel = 0; channel < _numChannels; ++channel) {
        _supportedChannelInputs[channel].copyFromSupportedChannelInputs(other->_supportedChannelInputs[channel]);
    }
}

}  // namespace prasket
