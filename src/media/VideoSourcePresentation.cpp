// Frame presentation of VideoSource: the frame for the render time and the next one, uploaded
// into the two texture slots when the renderer binds them; frame blending; the preview image;
// beat and tempo. Display-link thread with the renderer's context current, except the preview.
#include <cmath>
#include <random>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/HapTextureUploader.h"
#include "media/MediaSourceBuffer.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/VideoFrameDecoder.h"
#include "media/VideoSource.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"

namespace prasket {

unsigned VideoSource::prepareFramesOrStandIn(unsigned framesWanted, bool standInAllowed)
{
    _blendedSampleNumber = -1;
    _preparedPictures = {};
    if (!_isReady || !_mediaSourceBuffer) return 0;
    if (!_mediaBuffered) return _unbufferedFrame ? 1 : 0;
    int64_t current, next;
    if (_decodeInThread) {
        lockObject();
        current = SAFEGetNextSampleNum(0);
        next = SAFEGetNextSampleNum(1);
        unlockObject();
    } else {
        current = _mediaSourceBuffer->sampleNumForTime(_timeSource.mediaRenderTime());
        next = _mediaSourceBuffer->nextDisplaySampleNum(current);
    }
    if (current < 0) return 0;
    unsigned ready = 0;
    _mediaSourceBuffer->lockObject();
    if (_mediaSourceBuffer->hasFrame(current)) {
        keepPreparedPicture(0, current);
        ready = 1;
        if (framesWanted == 2 && next >= 0 && _mediaSourceBuffer->hasFrame(next)) {
            keepPreparedPicture(1, next);
            ready = 2;
        }
    } else if (const int64_t standIn =
                   standInAllowed ? _mediaSourceBuffer->decodedFrameNearest(current, !pictureShown()) : -1;
               standIn >= 0) {
        // The decoder is behind the play head (a busy machine, or an output drawing fewer frames
        // than the clip has). The newest picture it has stands in, without blending, so the media
        // still moves, and a source that has shown nothing yet shows its first picture instead of
        // waiting for one that is never there in time. After a jump the ring offers none on the
        // way to the target: the renderer keeps the picture shown until the target's is there.
        keepPreparedPicture(0, standIn);
        ready = 1;
    }
    _mediaSourceBuffer->unlockObject();
    return ready;
}

bool VideoSource::pictureShown() const
{
    return textureRangeAttributes[0].sampleNumber >= 0 || _hapSampleNumber >= 0;
}

void VideoSource::keepPreparedPicture(unsigned frameOffset, int64_t sampleNumber)
{
    attemptToCopyTRKForSampleNum(sampleNumber, frameOffset);
    _preparedPictures[frameOffset] = {sampleNumber, _mediaSourceBuffer->getFrame(sampleNumber)};
}

void VideoSource::swapTRK(unsigned source, unsigned dest)
{
    std::swap(textureRangeAttributes[source], textureRangeAttributes[dest]);
}

void VideoSource::attemptToCopyTRKForSampleNum(int64_t sampleNumber, unsigned frameOffset)
{
    // A picture uploaded ahead becomes the current or next one without a new upload.
    if (textureRangeAttributes[frameOffset].sampleNumber == sampleNumber) return;
    for (unsigned slot = 0; slot < textureRangeAttributes.size(); ++slot)
        if (slot != frameOffset && textureRangeAttributes[slot].sampleNumber == sampleNumber) {
            swapTRK(slot, frameOffset);
            return;
        }
}

std::shared_ptr<PixelBuffer> VideoSource::frameForSample(int64_t sampleNumber)
{
    // The pixel buffer is shared, so it can be uploaded after the ring is unlocked.
    _mediaSourceBuffer->lockObject();
    auto buffer = _mediaSourceBuffer->getFrame(sampleNumber);
    _mediaSourceBuffer->unlockObject();
    return buffer;
}

OpenGLTextureRangeKit* VideoSource::uploadIntoSlot(unsigned slot, int64_t sampleNumber, const PixelBuffer& buffer)
{
    // A picture is uploaded when it is bound if it was not uploaded ahead (just after a clip is
    // loaded): the upload binds on the active unit, where a program drawing several pictures may
    // have bound another one's texture already.
    const KeptRectangleBinding kept;
    OpenGLTextureRangeKitAttributes& attributes = textureRangeAttributes[slot];
    if (!attributes.textureRangeKit || attributes.width != buffer.width() || attributes.height != buffer.height() ||
        attributes.pixelFormat != buffer.pixelFormat()) {
        attributes.textureRangeKit = std::make_unique<OpenGLTextureRangeKit>(buffer);
        attributes.sampleNumber = -1;
        attributes.width = buffer.width();
        attributes.height = buffer.height();
        attributes.pixelFormat = buffer.pixelFormat();
    }
    if (attributes.sampleNumber != sampleNumber) {
        attributes.sampleNumber = sampleNumber;
        attributes.textureRangeKit->update(buffer, 0);
    }
    return attributes.textureRangeKit.get();
}

bool VideoSource::drawHapFrame(int64_t sampleNumber, const PixelBuffer& buffer)
{
    if (!_hapTextureUploader) _hapTextureUploader = std::make_unique<HapTextureUploader>();
    const Size picture = {double(buffer.width()), double(buffer.height())};
    if (_hapSampleNumber != sampleNumber || _hapTextureUploader->pictureSize().width != picture.width ||
        _hapTextureUploader->pictureSize().height != picture.height) {
        _hapSampleNumber = -1;
        if (!_hapTextureUploader->setPixelBuffer(buffer)) return false;
        if (!_hapFBO || _hapFBO->quadSize().width != picture.width || _hapFBO->quadSize().height != picture.height)
            _hapFBO = OpenGLFBOKit::initFBOWithSize(picture, false, false);
        if (!_hapFBO) return false;
        // Drawn once per new sample; rebinding an unchanged one only binds the framebuffer's texture.
        _hapTextureUploader->drawInto(*_hapFBO);
        _hapSampleNumber = sampleNumber;
    }
    _hapFBO->bind();
    return true;
}

bool VideoSource::bindPicture(unsigned slot, int64_t sampleNumber, const PixelBuffer& buffer, PicturePlanes* planes)
{
    if (isBlockFormat(buffer.pixelFormat())) return planes == nullptr && drawHapFrame(sampleNumber, buffer);
    OpenGLTextureRangeKit* kit = uploadIntoSlot(slot, sampleNumber, buffer);
    if (slot == 1) _blendedSampleNumber = sampleNumber;
    if (planes != nullptr) return kit->bindPlanes(*planes);
    kit->bind();
    return true;
}

// The sample shown at that frame offset (0 the current frame, 1 the next), or -1.
int64_t VideoSource::frameSampleNumber(unsigned frameOffset)
{
    if (_preparedPictures[frameOffset].picture) return _preparedPictures[frameOffset].sampleNumber;
    if (_decodeInThread) {
        lockObject();
        const int64_t sampleNumber = SAFEGetNextSampleNum(frameOffset);
        unlockObject();
        return sampleNumber;
    }
    const int64_t sampleNumber = _mediaSourceBuffer->sampleNumForTime(_timeSource.mediaRenderTime());
    return frameOffset == 1 ? _mediaSourceBuffer->nextDisplaySampleNum(sampleNumber) : sampleNumber;
}

std::shared_ptr<PixelBuffer> VideoSource::framePicture(unsigned frameOffset, int64_t sampleNumber)
{
    const PreparedPicture& prepared = _preparedPictures[frameOffset];
    if (prepared.picture && prepared.sampleNumber == sampleNumber) return prepared.picture;
    return frameForSample(sampleNumber);
}

bool VideoSource::bindFrame(unsigned frameOffset)
{
    if (!_isReady || frameOffset >= 2) return false;
    if (!_mediaBuffered) {
        if (frameOffset != 0 || !_unbufferedFrame) return false;
        return bindPicture(0, 0, *_unbufferedFrame, nullptr);
    }
    if (!_mediaSourceBuffer) return false;
    const int64_t sampleNumber = frameSampleNumber(frameOffset);
    if (sampleNumber < 0) return false;
    const auto buffer = framePicture(frameOffset, sampleNumber);
    if (!buffer) return false;
    return bindPicture(frameOffset, sampleNumber, *buffer, nullptr);
}

void VideoSource::unbindFrame(unsigned frameOffset)
{
    if (frameOffset >= 2) return;
    if (_useHap) {
        if (_hapFBO) _hapFBO->unbind();
        return;
    }
    if (textureRangeAttributes[frameOffset].textureRangeKit)
        textureRangeAttributes[frameOffset].textureRangeKit->unbind();
}

bool VideoSource::bindFramePlanes(uint32_t frameOffset, PicturePlanes& planes)
{
    if (!_isReady || frameOffset >= 2 || _useHap) return false;
    if (!_mediaBuffered) {
        if (frameOffset != 0 || !_unbufferedFrame) return false;
        return bindPicture(0, 0, *_unbufferedFrame, &planes);
    }
    if (!_mediaSourceBuffer) return false;
    const int64_t sampleNumber = frameSampleNumber(frameOffset);
    if (sampleNumber < 0) return false;
    const auto buffer = framePicture(frameOffset, sampleNumber);
    return buffer && bindPicture(frameOffset, sampleNumber, *buffer, &planes);
}

bool VideoSource::bindShownFramePlanes(uint32_t frameOffset, PicturePlanes& planes)
{
    // Each slot holds the picture last bound from it until the next prepared frame swaps it (or
    // the media is let go); the next frame's slot is uploaded into only when its picture changes.
    if (frameOffset >= 2) return false;
    const auto& slot = textureRangeAttributes[frameOffset];
    if (_useHap || slot.sampleNumber < 0 || !slot.textureRangeKit || !slot.textureRangeKit->bindPlanes(planes))
        return false;
    if (frameOffset == 1) _blendedSampleNumber = slot.sampleNumber;
    return true;
}

void VideoSource::unbindFramePlanes(uint32_t frameOffset)
{
    if (frameOffset < 2 && textureRangeAttributes[frameOffset].textureRangeKit)
        textureRangeAttributes[frameOffset].textureRangeKit->unbindPlanes();
}

void VideoSource::uploadNextPicture()
{
    // Into the next frame's slot, which this frame drew from only when it blended the same
    // picture in; the next frame's preparation makes it the current slot without an upload.
    if (!_isReady || !_mediaBuffered || !_mediaSourceBuffer || _useHap) return;
    const int64_t sampleNumber = frameSampleNumber(1);
    if (sampleNumber < 0 || textureRangeAttributes[0].sampleNumber == sampleNumber) return;
    // A picture blended into the frame shown stays until the next preparation: a stale pipe or a
    // preview drawn after the frame blends it again (and the next frame most likely shows it).
    // The picture after it goes into the third slot, which no draw of this frame reads, for the
    // frame that moves on to blend it in.
    const bool blended = _blendedSampleNumber >= 0 && textureRangeAttributes[1].sampleNumber == _blendedSampleNumber;
    unsigned slot = 1;
    int64_t wanted = sampleNumber;
    if (blended || textureRangeAttributes[1].sampleNumber == sampleNumber) {
        if (!blended) return;
        slot = 2;
        wanted = _mediaSourceBuffer->nextDisplaySampleNum(sampleNumber);
        if (wanted < 0 || wanted == sampleNumber || textureRangeAttributes[2].sampleNumber == wanted) return;
    }
    const auto buffer = slot == 1 ? framePicture(1, wanted) : frameForSample(wanted);
    if (buffer && !isBlockFormat(buffer->pixelFormat())) uploadIntoSlot(slot, wanted, *buffer);
}

void VideoSource::cleanUpTRA()
{
    _preparedPictures = {};
    for (auto& slot : textureRangeAttributes) {
        slot.sampleNumber = -1;
        slot.textureRangeKit.reset();
    }
    _hapTextureUploader.reset();
    _hapFBO.reset();
    _hapSampleNumber = -1;
}

void VideoSource::openGLDealloc()
{
    cleanUpTRA();
}

bool VideoSource::supportsFrameBlending()
{
    // The Hap picture is drawn into one framebuffer, so there is no second frame to blend.
    return _mediaBuffered && !_useHap;
}

double VideoSource::getFrameBlendingMix()
{
    if (!_sampleTableHelper || !_mediaBuffered) return 0.0;
    lockObject();
    const double renderTime = _timeSource.mediaRenderTime();
    const int64_t shown = static_cast<int64_t>(_frameNumber.load());
    double mix = 0.0;
    if (renderTime >= 0.0) {
        const QuickTimeSampleTableHelper& table = *_sampleTableHelper;
        const double at = table.displayTimeIntervalForShowTime(renderTime) * table.mediaTimeScale();
        const double shownTime = static_cast<double>(table.displayTimeForSample(shown));
        const double nextTime =
            static_cast<double>(table.displayTimeForSample(table.displayNextSampleForShowTime(renderTime)));
        mix = shownTime == nextTime ? 1.0 : std::floor((at - shownTime) * 100.0 / (nextTime - shownTime)) * 0.01;
    }
    unlockObject();
    return mix;
}

bool VideoSource::requiresClear()
{
    lockObject();
    const bool outside = !_timeSource.isMediaRenderTimeWithinDuration();
    unlockObject();
    return outside;
}

std::shared_ptr<PixelBuffer> VideoSource::createPreviewImageForFile(const std::string& path)
{
    QuickTimeSampleTableHelper table;
    VideoFrameDecoder::OpenResult result;
    auto decoder = VideoFrameDecoder::open(path, table, &result);
    if (!decoder || decoder->createDecompressionSession() != 0) return nullptr;
    // A random point between 10 % and 90 % of the movie.
    static std::minstd_rand random(std::random_device{}());
    const double fraction = (random() % 1024) / 1024.0 * 0.8 + 0.1;
    int64_t sample = table.displaySampleForShowTime(fraction * table.showTimeDuration());
    if (sample < 1) sample = 1;
    std::shared_ptr<PixelBuffer> image;
    decoder->decompressFrame(sample, nullptr, [&](int64_t decoded, const AVFrame* frame) {
        if (frame && decoded >= sample && !image) image = decoder->convertBGRA(frame);
    });
    return image;
}

}  // namespace prasket
