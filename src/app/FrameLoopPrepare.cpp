// The per-frame preparation of sources and inputs: frames of the decks and the sampler, the
// inputs that compositions get from the DJ software and the mixer, and image capture.
#include <any>
#include <vector>

#include "app/FrameLoop.h"
#include "app/FrameTimes.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "render/InternalAssertion.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"

namespace prasket {

// preparedFrames goes to 0 before anything else, so an empty deck or a source that is not ready
// reports no frames. The clock times are copied whether or not the media is ready; without a
// source or a clock the record keeps its earlier times.
void FrameLoop::prepareSource(MediaSource* source, RenderChannelAttributes* record)
{
    if (!record) return;
    record->preparedFrames = 0;
    if (!source) return;
    if (source->isMediaReady()) {
        // Asked before doBufferedMediaWork, so images that only that call makes available are
        // picked up on the next frame.
        const bool imagesAvailable = source->areImagesAvailableNow();
        source->doBufferedMediaWork();
        if (imagesAvailable) {
            const unsigned wanted = source->supportsFrameBlending() && record->frameBlending ? 2 : 1;
            record->preparedFrames = uint8_t(source->prepareFramesWhileLive(wanted));
            // One miss is counted however many frames are short: with blending wanted is 2, and 1
            // or 0 prepared frames both add 1. A source that had no images available is not
            // counted.
            if (record->preparedFrames < wanted)
                if (FrameTimeCounters* times = frametimes::counters()) frametimes::add(times->decodeMisses, 1);
        }
    }
    if (TimeSource* clock = source->timeSource()) {
        record->mediaTime = clock->mediaTime();
        record->mediaRenderTime = clock->mediaRenderTime();
    }
}

// Stricter than prepareSource: a source that is not ready leaves the record's media time as it
// was, and a frame is prepared only when the sampler service and the source's clock both exist.
void FrameLoop::prepareSamplerSource(MediaSource* source, RenderSampleChannelAttributes* record, unsigned channel)
{
    if (!record) return;
    record->_preparedFrames = 0;
    if (!source || !source->isMediaReady()) return;
    const bool imagesAvailable = source->areImagesAvailableNow();
    source->doBufferedMediaWork();
    SamplerService* sampler = _parts.mixer.services.samplerManager;
    if (!sampler) return;
    sampler->updatePlayState(channel);
    if (TimeSource* clock = source->timeSource()) {
        if (imagesAvailable) record->_preparedFrames = uint8_t(source->prepareFramesWhileLive(1));
        record->_mediaTime = clock->mediaTime();
    }
}

void FrameLoop::updateSupportedInputsForMediaSource(MediaSource* source, unsigned channel,
                                                    RenderChannelAttributes* records, SupportedInputs* inputs)
{
    // The arguments are checked before the source, so a bad call fails even with nothing loaded.
    // channel has to be 0 or 1 because 1 - channel is unsigned: 2 would give a huge index.
    if (!records || channel > 1)
        failInternalAssertion("FrameLoop::updateSupportedInputsForMediaSource",
                              "nil for channelAttributes in updateChannelInputs");
    if (!source || !source->hasSupportedInputs()) return;
    const RenderChannelAttributes& own = records[channel];
    const RenderChannelAttributes& other = records[1 - channel];
    ExternalControlInterface* dj = _parts.mixer.services.externalControl;
    const bool connected = dj && dj->isConnected(false);
    auto mediaTimeOf = [](MediaSource* deckSource) {
        TimeSource* clock = deckSource ? deckSource->timeSource() : nullptr;
        return clock ? clock->mediaTime() : 0.0;
    };
    // The deck's own position comes from the DJ software while it is connected. The opposite one
    // comes from that deck's loaded source first, and from the DJ software when that deck is
    // empty.
    const double ownPosition = connected ? dj->songPosition(channel) : mediaTimeOf(_sources[channel].get());
    MediaSource* otherSource = _sources[1 - channel].get();
    const double otherPosition = otherSource ? mediaTimeOf(otherSource)
                                 : connected ? dj->songPosition(1 - channel)
                                             : 0.0;

    // Compositions count the decks from 1: channel 0 is sent as 1.
    source->setInputToIndex(kMediaInputDeck, long(channel + 1));
    source->setInputToDouble(kMediaInputMix, own.mix);
    source->setInputToDouble(kMediaInputVelocity1, own.velocity);
    source->setInputToDouble(kMediaInputVelocity2, own.oppositeVelocity);
    source->setInputToDouble(kMediaInputPosition1, ownPosition);
    source->setInputToDouble(kMediaInputPosition2, otherPosition);
    source->setInputToDouble(kMediaInputBeat1, own.beat);
    source->setInputToDouble(kMediaInputBeat2, other.beat);
    // The mix, velocity, position and beat values have been sent by now; without inputs the sound,
    // tempo and title values are not touched.
    if (!inputs) return;

    const SupportedChannelInputs* mine = inputs->channelInputs(channel);
    const SupportedChannelInputs* theirs = inputs->channelInputs(1 - channel);
    if (!mine || !theirs) return;
    // The any holds exactly a std::vector<double>, so a reader has to cast to that type.
    auto spectrum = [](const SupportedChannelInputs& channelInputs) {
        return std::any(std::vector<double>(channelInputs._audioSpectrum.begin(), channelInputs._audioSpectrum.end()));
    };
    if (source->hasInput(kMediaInputAudioSpectrum1))
        source->setInputToValue(kMediaInputAudioSpectrum1, spectrum(*mine));
    if (source->hasInput(kMediaInputAudioSpectrum2))
        source->setInputToValue(kMediaInputAudioSpectrum2, spectrum(*theirs));
    source->setInputToDouble(kMediaInputAudioLevel1, mine->_audioLevel);
    source->setInputToDouble(kMediaInputAudioLevel2, theirs->_audioLevel);
    source->setInputToDouble(kMediaInputBPM1, mine->_BPM);
    source->setInputToDouble(kMediaInputBPM2, theirs->_BPM);
    const std::pair<unsigned, SharedString> strings[] = {
        {kMediaInputMediaTitle1, mine->_mediaTitle},   {kMediaInputMediaTitle2, theirs->_mediaTitle},
        {kMediaInputMediaAlbum1, mine->_mediaAlbum},   {kMediaInputMediaAlbum2, theirs->_mediaAlbum},
        {kMediaInputMediaArtist1, mine->_mediaArtist}, {kMediaInputMediaArtist2, theirs->_mediaArtist}};
    // A missing text is sent as an empty string, so it replaces the text of earlier media.
    for (const auto& [input, text] : strings)
        source->setInputToValue(input, std::any(text ? *text : std::string()));
}

// All three change under one lock, so a reader that holds _variableLock never sees the title of
// one song with the artist of another.
void FrameLoop::setSongData(unsigned deck, SharedString title, SharedString artist, SharedString album)
{
    if (deck > 1) return;
    std::lock_guard guard(_variableLock);
    _songName[deck] = std::move(title);
    _songArtist[deck] = std::move(artist);
    _songAlbum[deck] = std::move(album);
}

void FrameLoop::requestImageCapture(unsigned deck, const std::string& name)
{
    if (deck > 1) return;
    std::lock_guard guard(_imageCaptureLock);
    _capturedImageString[deck] = name;
    _bImageCaptured[deck] = false;
    _bCaptureImage[deck] = true;
    // The number tells requests apart in the writer's callback: if request 4 is still being
    // written when request 5 comes in, the end of 4 no longer matches and cannot mark 5 as
    // captured.
    ++_captureRequest[deck];
}

bool FrameLoop::imageCaptured(unsigned deck)
{
    if (deck > 1) return false;
    std::lock_guard guard(_imageCaptureLock);
    return _bImageCaptured[deck];
}

// Deck A's request wins when both are set; deck B's is served on a later frame. A capture that
// returns no picture leaves the request set for the next frame. The picture is handed to the
// writer thread; only a thumbnail that was written counts as captured.
void FrameLoop::captureImages()
{
    unsigned deck;
    {
        // The lock covers the choice of the deck but not the capture, so a new request does not
        // wait for the renderer.
        std::lock_guard guard(_imageCaptureLock);
        if (!_bCaptureImage[0] && !_bCaptureImage[1]) return;
        deck = _bCaptureImage[0] ? 0 : 1;
    }
    OpenGLRenderer::CapturedImage captured = _parts.renderer->captureImage(
        deck, {double(ThumbnailWriter::kThumbnailWidth), double(ThumbnailWriter::kThumbnailHeight)});
    if (captured.empty()) return;
    std::string name;
    uint64_t request;
    {
        // Name, number and flag are handled in one step after the capture. A request that came in
        // while the picture was being taken is served by that picture, under the newer name.
        std::lock_guard guard(_imageCaptureLock);
        name = _capturedImageString[deck];
        request = _captureRequest[deck];
        _bCaptureImage[deck] = false;
    }
    ThumbnailWriter::Image image{captured.width, captured.height, std::move(captured.bgra)};
    _thumbnailWriter.write(std::move(image), name, [this, deck, request](bool written) {
        std::lock_guard guard(_imageCaptureLock);
        if (written && request == _captureRequest[deck]) _bImageCaptured[deck] = true;
    });
}

}  // namespace prasket
