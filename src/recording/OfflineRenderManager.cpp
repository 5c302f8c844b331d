/*
 * Redraws a recorded performance frame by frame for a movie export, through the application's own
 * renderer, into an offscreen drawable. startWorking points the renderer at that drawable and
 * keeps the contexts it had; stopWorking hands them back, so the two calls belong in pairs around
 * the frames. For each time, renderFrame loads the recorded media, sets clocks and inputs, decides
 * whether to wait for a missing picture, and then draws. The packed result is read back at once by
 * renderForTime, or through the _inFlight queue, which beginFrame fills and takeFrame empties
 * oldest first. A false answer from a frame call can mean "ask again", so callers tell an ended
 * export apart by shouldStop.
 */
#include "recording/OfflineRenderManager.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <any>
#include <cstdio>

#include "composition/CompositionControls.h"
#include "composition/CompositionSource.h"
#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "overlays/OverlayRenderer.h"
#include "recording/FramePacking.h"
#include "recording/OutputDataReader.h"
#include "recording/PixelBufferReader.h"
#include "render/InternalAssertion.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"
#include "render/RenderAttributes.h"
#include "render/RenderContext.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket {

// The export's drawable: the context the export runs on, with one of two framebuffers of the
// packed rectangle bound whenever it is made current, so that the renderer's output stage (the
// packing filter) draws into it and the frame reader reads from it. Frames go to the two in
// turn: one frame is drawn while the one before waits, untouched, for its read-back.
class OffscreenTarget : public RenderContext {
public:
    // Enough for the in-flight limit of kReadBackDepth, also 2: when a third frame is drawn into
    // framebuffer 0, the drawing of the second has already started the read-back of the first.
    static constexpr int kFramebuffers = 2;

    explicit OffscreenTarget(std::shared_ptr<RenderContext> base) : _base(std::move(base)) {}
    ~OffscreenTarget() override
    {
        // Nothing is deleted when build never made the names or the context cannot be made
        // current. The base context is used directly, as this class's own makeCurrent would bind a
        // framebuffer about to be deleted.
        if (!_framebuffers[0] || !_base->makeCurrent()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(kFramebuffers, _framebuffers);
        glDeleteTextures(kFramebuffers, _textures);
        _base->doneCurrent();
    }

    // Makes both rectangle textures and their framebuffers, and leaves the context not current
    // whether or not they are complete. After a false answer the names still exist; the destructor
    // deletes them.
    bool build(int width, int height)
    {
        if (!_base->makeCurrent()) return false;
        glGenTextures(kFramebuffers, _textures);
        glGenFramebuffers(kFramebuffers, _framebuffers);
        bool complete = true;
        for (int index = 0; index < kFramebuffers; ++index) {
            glBindTexture(GL_TEXTURE_RECTANGLE, _textures[index]);
            // Nearest filtering keeps packed bytes of neighbouring texels from being blended if
            // the texture is sampled.
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // The null data pointer reserves storage only; the contents are undefined until a
            // frame is drawn.
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffers[index]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, _textures[index], 0);
            // One incomplete framebuffer makes the whole result false, but the loop still sets up
            // the other.
            complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _base->doneCurrent();
        return complete;
    }

    // The framebuffer the next frame draws into.
    int current() const { return _current; }
    // Changes the index only (0, 1, 0, ...). The GL binding follows at the next makeCurrent, so a
    // caller that goes on drawing must call that too.
    void drawIntoNext() { _current = (_current + 1) % kFramebuffers; }
    // Binds framebuffer `index` for reading (the current one stays bound for drawing).
    void bindForReading(int index) { glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffers[index]); }

    bool makeCurrent() override
    {
        if (!_base->makeCurrent()) return false;
        // GL_FRAMEBUFFER sets the draw and the read binding together, so this also undoes an
        // earlier bindForReading.
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffers[_current]);
        return true;
    }
    void doneCurrent() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        _base->doneCurrent();
    }

private:
    std::shared_ptr<RenderContext> _base;
    GLuint _textures[kFramebuffers] = {};
    GLuint _framebuffers[kFramebuffers] = {};
    int _current = 0;
};

namespace {

// A recording without border-fill records was made without it.
const BorderFillAttributes kNoBorderFill;

}  // namespace

// Builds the target first and the frame reader second; when the reader fails, the shared pointer
// frees the target's GL objects on the way out.
std::unique_ptr<OfflineRenderManager> OfflineRenderManager::create(std::shared_ptr<RenderContext> context,
                                                                   Rect exportRect, Rect readerRect)
{
    // Sizes are truncated to whole pixels below, so at least 1.0 is needed for a side of at least
    // 1: 0.9 would become 0, while 960.7 becomes 960.
    if (!context || readerRect.width < 1.0 || readerRect.height < 1.0) {
        DebugLogger::logMessage("Error: Cannot create OpenGL context in OfflineRenderManager");
        return nullptr;
    }
    auto target = std::make_shared<OffscreenTarget>(std::move(context));
    if (!target->build(int(readerRect.width), int(readerRect.height))) {
        DebugLogger::logMessage("Error: Cannot create OpenGL pixel buffer in OfflineRenderManager");
        return nullptr;
    }
    auto frameReader = FrameReader::create(uint32_t(readerRect.width), uint32_t(readerRect.height));
    if (!frameReader) {
        DebugLogger::logMessage("Error: Cannot create OpenGL pixel buffer in OfflineRenderManager");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<OfflineRenderManager>(
        new OfflineRenderManager(std::move(target), exportRect, readerRect, std::move(frameReader)));
}

// A returned time of -1.0 stands for "no picture yet"; mustWait replaces it with the current time
// at the first wait. The sampler's list is sized later, in renderFrame, when the number of
// channels is known.
OfflineRenderManager::OfflineRenderManager(std::shared_ptr<OffscreenTarget> target, Rect exportRect, Rect readerRect,
                                           std::unique_ptr<FrameReader> frameReader)
    : _target(std::move(target)),
      _exportRect(exportRect),
      _readerRect(readerRect),
      _frameReader(std::move(frameReader)),
      _lastFrameReturnedTime(kNumRenderChannels, -1.0),
      _now(secondsNow),
      _sleep(sleepForSeconds)
{
}

OfflineRenderManager::~OfflineRenderManager()
{
    stopWorking();
    // stopWorking does nothing when startWorking never took effect, yet beginFrame may have made
    // the reader. Its GL objects are then released here, with their context current.
    if (_pixelBufferReader && _target->makeCurrent()) {
        _pixelBufferReader.reset();
        _target->doneCurrent();
    }
}

// The last change events point into the old reader's records, so they are forgotten rather than
// compared with events of the new one.
void OfflineRenderManager::setDataReader(OutputDataReader* reader)
{
    _reader = reader;
    _lastGraphicChangeEvent = nullptr;
    _lastTextChangeEvent = nullptr;
}

void OfflineRenderManager::setOverlayRenderer(std::shared_ptr<OverlayRenderer> overlays,
                                              std::function<std::shared_ptr<MediaSource>()> compositionOverlaySource)
{
    _overlayRenderer = std::move(overlays);
    _compositionOverlaySource = std::move(compositionOverlaySource);
}

void OfflineRenderManager::setPreview(std::shared_ptr<RenderContext> context, std::function<Size()> size)
{
    _previewContext = std::move(context);
    _previewSize = std::move(size);
}

// Answers the wrapping target, not the context given to create: making it current also binds the
// framebuffer that the next frame is drawn into.
std::shared_ptr<RenderContext> OfflineRenderManager::glContext() const
{
    return _target;
}

bool OfflineRenderManager::isExportableArrangement(uint32_t arrangement)
{
    return arrangement == kOutputArrangementMix || arrangement == kOutputArrangementDeckA ||
           arrangement == kOutputArrangementDeckB;
}

bool OfflineRenderManager::setOutputArrangement(uint32_t arrangement)
{
    if (!isExportableArrangement(arrangement)) return false;
    _outputArrangement = arrangement;
    return true;
}

// The range is checked in renderFrame, not here: an end that is not after the start stops the
// export at the first frame asked for.
void OfflineRenderManager::setExportStartTime(double startTime, double endTime)
{
    _exportStartTime = startTime;
    _exportEndTime = endTime;
}

void OfflineRenderManager::setClock(std::function<double()> now, std::function<void(double)> sleep)
{
    _now = std::move(now);
    _sleep = std::move(sleep);
}

// Without a renderer nothing is changed and _working stays false, so a later stopWorking does
// nothing either. The contexts saved here are the ones stopWorking gives back, so it must run
// before this is called again.
void OfflineRenderManager::startWorking()
{
    if (!_renderer) return;
    // The renderer lets go of its GL objects with the context they were made in current; the
    // export draws on that same context.
    _target->makeCurrent();
    if (RenderOverlayRenderer* overlay = _renderer->firstOverlayRenderer()) overlay->reset();
    _renderer->resetForNewContext();
    _previousContext = _renderer->openGLContext();
    _renderer->setOpenGLContext(_target);
    _target->makeCurrent();
    // One place for each render channel and a last one for the mix: 2 + 1 = 3. Changing the
    // channel count without the array fails to compile here.
    static_assert(kNumRenderChannels + 1 == std::tuple_size_v<decltype(_previousPreviews)>);
    // The live previews are saved and detached, leaving the export's own mix preview, if one was
    // set, as the one installed.
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel) {
        _previousPreviews[channel] = _renderer->previewContext(channel);
        _renderer->setPreviewContext(nullptr, channel);
    }
    _previousPreviews[kNumRenderChannels] = _renderer->previewContextForMix();
    _renderer->setPreviewContextForMix(_previewContext, 0);
    _renderer->resetForNewContext();
    // The packing happens in the renderer's output stage, so what lands in the framebuffer is
    // already in the layout that the read-back copies out.
    _renderer->setOutputFilter(std::make_shared<RGBATo2yuvFilter>());
    // A negative time lets the first frame be previewed without waiting out kPreviewWait.
    _lastPreviewTime = -1.0;
    if (_overlayRenderer) {
        _overlayRenderer->reset();
        _renderer->addOverlayRenderer(_overlayRenderer);
    }
    // With no last change, the first frame applies the recorded picture and text whatever the
    // overlay renderer held before.
    _lastGraphicChangeEvent = nullptr;
    _lastTextChangeEvent = nullptr;
    _working = true;
}

void OfflineRenderManager::stopWorking()
{
    // The flag makes a second call harmless, which matters because the destructor calls this too.
    if (!_working) return;
    _working = false;
    _target->makeCurrent();
    // Empties every loaded channel. A source's GL objects are released before it is ejected, and
    // the target is made current again for each one, since ejecting hands control to the
    // application.
    auto empty = [this](OfflineMediaChannels* channels) {
        if (!channels) return;
        for (uint32_t channel = 0; channel < channels->numChannels(); ++channel) {
            if (const auto source = channels->mediaSource(channel)) {
                _target->makeCurrent();
                source->openGLDealloc();
                channels->ejectMedia(channel);
            }
        }
    };
    empty(_decks);
    empty(_sampler);
    _target->makeCurrent();
    // Released while the target is current, as its buffers belong to that context. Frames still in
    // flight are lost: takeFrame answers false without this reader.
    _pixelBufferReader.reset();
    if (_renderer) {
        _target->makeCurrent();
        // The renderer must not keep the sources of the channels just emptied, nor go on packing
        // its output once it draws live again.
        for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
            _renderer->setMediaSource(nullptr, channel);
        for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel)
            _renderer->setSampleSource(nullptr, channel);
        _renderer->setOutputFilter(nullptr);
        // The preview belongs to the export's window, which goes away after the export; the live
        // previews draw again.
        for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
            _renderer->setPreviewContext(std::move(_previousPreviews[channel]), channel);
        _renderer->setPreviewContextForMix(std::move(_previousPreviews[kNumRenderChannels]), 0);
        _renderer->resetForNewContext();
        if (RenderOverlayRenderer* overlay = _renderer->firstOverlayRenderer()) overlay->reset();
        // The offscreen framebuffer goes with this object, on this thread, not with the renderer's
        // next frame.
        _renderer->setOpenGLContext(std::move(_previousContext));
    }
    _target->doneCurrent();
}

// Without a reader every time is valid. The end itself counts: with a duration of 10.0, 10.0 is
// valid and 10.01 is not. There is no lower bound.
bool OfflineRenderManager::isTimeValid(double time) const
{
    return !_reader || time <= _reader->duration();
}

// Drops frames begun but not taken. The list of failed files is kept, so a second pass does not
// try to load them again, and so is the list of unloadable media.
void OfflineRenderManager::resetForNewPass()
{
    if (_pixelBufferReader) _pixelBufferReader->clear();
    _inFlight.clear();
    _lastSampleFrameReturnedTime.clear();
    // The next pass sets the picture and the text again, even when unchanged.
    _lastGraphicChangeEvent = nullptr;
    _lastTextChangeEvent = nullptr;
}

// Brings one channel to the recorded path: releases the old source, tells the renderer, loads,
// then polls until the source is ready, has failed or the polls run out. It may return with
// another context current, so renderFrame makes the target current after the last load.
void OfflineRenderManager::loadRecordedMedia(OfflineMediaChannels& channels, uint32_t channel, const std::string& path,
                                             bool sampler)
{
    // Media that could not be loaded stays out (the channel empty) rather than tried every frame.
    const std::string wanted = hasFailedToLoad(path) ? std::string() : path;
    // The usual way out, as the path stays the same from frame to frame. It also covers a failed
    // file on a channel that is already empty, where both texts are empty.
    if (wanted == channels.mediaPath(channel)) return;
    if (const auto source = channels.mediaSource(channel)) {
        _target->makeCurrent();
        // The old source's GL objects are released with the context they were used in, before
        // loadMedia replaces the source.
        source->openGLDealloc();
    }
    _target->makeCurrent();
    if (sampler)
        _renderer->onSamplerChannelLoad(channel);
    else
        _renderer->onLoad(channel);
    channels.loadMedia(channel, wanted);
    // Loading hands the old source to the application, which may make its own context current.
    _target->makeCurrent();
    // A source whose file would not open says so with an error and never becomes ready.
    const auto failed = [&] {
        const std::shared_ptr<MediaSource> source = channels.mediaSource(channel);
        // rfind with position 0 tests for a prefix: a warning that starts with "Error" is a
        // failure, any other warning is not. A channel left without a source counts as failed too.
        return !source || (source->hasWarning() && source->warningString().rfind("Error", 0) == 0);
    };
    // At most 1024 sleeps of 0.001 s, so about one second of requested waiting. An empty path has
    // nothing to wait for and skips the loop.
    for (int poll = 0; !wanted.empty() && poll < kReadyPolls; ++poll) {
        // Asked first: a source learns that its file did not open when it completes.
        const bool ready = channels.isMediaReady(channel);
        if (failed()) {
            DebugLogger::logMessage("Warning: the recorded media " + path + " could not be loaded for the export.");
            // The path cannot be in the list yet: a listed one would have made the wanted path
            // empty, and the loop would not have run.
            _failedMedia.push_back(path);
            // A deck shows what it holds; a pad's file counts only once the pad is shown.
            if (!sampler) noteUnloadable(path);
            if (const auto source = channels.mediaSource(channel)) source->openGLDealloc();
            // Ejecting leaves the channel empty, which is what the next frame will want for this
            // path.
            channels.ejectMedia(channel);
            _target->makeCurrent();
            return;
        }
        if (ready) return;
        _sleep(kReadyPollSleep);
    }
    if (wanted.empty()) return;
    // Slow is not failed: the source stays loaded and the path stays out of the failed list.
    // renderFrame finds it not ready and applies the retry rule.
    DebugLogger::logMessage(std::string(sampler ? "Warning: sample media not ready (" : "Warning: media not ready (") +
                            path + ").");
    _target->makeCurrent();
}

bool OfflineRenderManager::hasFailedToLoad(const std::string& path) const
{
    return std::find(_failedMedia.begin(), _failedMedia.end(), path) != _failedMedia.end();
}

void OfflineRenderManager::noteUnloadable(const std::string& path)
{
    if (std::find(_unloadableMedia.begin(), _unloadableMedia.end(), path) == _unloadableMedia.end())
        _unloadableMedia.push_back(path);
}

// Patience counts from the channel's last picture, or from the first wait if there was none. With
// a last picture at 10.0, a try at 13.9 waits and one at 14.0 gives up, so the frame is drawn
// without it. The time is not moved on giving up, so later frames do not wait for this channel
// until it delivers again.
bool OfflineRenderManager::mustWait(double& lastFrameReturnedTime, MediaSource* source, double now)
{
    if (lastFrameReturnedTime < 0.0) lastFrameReturnedTime = now;
    if (now >= lastFrameReturnedTime + kMediaPatience) return false;
    if (source && source->isThreaded()) waitForPicture(*source);
    return true;
}

void OfflineRenderManager::waitForPicture(MediaSource& source)
{
    // 0.1 / 0.002 gives 50 polls. Fifty additions of 0.002 may end a hair below 0.1, and the 1e-9
    // margin prevents a 51st sleep.
    for (double slept = 0.0; slept < kThreadedSourceSleep - 1e-9; slept += kThreadedSourcePoll) {
        _sleep(kThreadedSourcePoll);
        // As the frame asks: a source without images does not hold it back either.
        if (source.isMediaReady() && (!source.areImagesAvailableNow() || source.prepareFrames(1) != 0)) return;
    }
}

// Positions, velocities and beats come from the render state and need both decks' records.
// Spectrum, level and titles are set only when both channels have recorded inputs; otherwise the
// source keeps the values it had.
void OfflineRenderManager::updateSourceInputs(MediaSource* source, uint32_t channel, const RenderChannelAttributes* own,
                                              const RenderChannelAttributes* opposite, const SupportedInputs* inputs)
{
    if (!source || !own || !opposite || !source->hasSupportedInputs()) return;
    // The deck input counts from 1: channel 0 is given as 1, channel 1 as 2.
    source->setInputToIndex(kMediaInputDeck, long(channel + 1));
    source->setInputToDouble(kMediaInputMix, own->mix);
    source->setInputToDouble(kMediaInputPosition1, own->mediaTime);
    source->setInputToDouble(kMediaInputPosition2, opposite->mediaTime);
    source->setInputToDouble(kMediaInputVelocity1, own->velocity);
    source->setInputToDouble(kMediaInputVelocity2, opposite->velocity);
    source->setInputToDouble(kMediaInputBeat1, own->beat);
    source->setInputToDouble(kMediaInputBeat2, opposite->beat);
    const uint32_t other = channel == 0 ? 1 : 0;
    const SupportedChannelInputs* mine = inputs ? inputs->channelInputs(channel) : nullptr;
    const SupportedChannelInputs* theirs = inputs ? inputs->channelInputs(other) : nullptr;
    if (!mine || !theirs) return;
    auto bands = [](const SupportedChannelInputs& record) {
        return std::any(std::vector<double>(record._audioSpectrum.begin(), record._audioSpectrum.end()));
    };
    // The hasInput test comes first so that the spectrum is not copied into a new vector on every
    // frame for a composition that does not use it.
    if (source->hasInput(kMediaInputAudioSpectrum1)) source->setInputToValue(kMediaInputAudioSpectrum1, bands(*mine));
    if (source->hasInput(kMediaInputAudioSpectrum2)) source->setInputToValue(kMediaInputAudioSpectrum2, bands(*theirs));
    source->setInputToDouble(kMediaInputAudioLevel1, mine->_audioLevel);
    source->setInputToDouble(kMediaInputAudioLevel2, theirs->_audioLevel);
    // A missing text is sent as an empty one, so a title from earlier media does not linger.
    auto text = [](const SharedString& value) { return std::any(value ? *value : std::string()); };
    source->setInputToValue(kMediaInputMediaTitle1, text(mine->_mediaTitle));
    source->setInputToValue(kMediaInputMediaTitle2, text(theirs->_mediaTitle));
    source->setInputToValue(kMediaInputMediaAlbum1, text(mine->_mediaAlbum));
    source->setInputToValue(kMediaInputMediaAlbum2, text(theirs->_mediaAlbum));
    source->setInputToValue(kMediaInputMediaArtist1, text(mine->_mediaArtist));
    source->setInputToValue(kMediaInputMediaArtist2, text(theirs->_mediaArtist));
}

// A null source fails the cast and is ignored, so callers need not test for it.
void OfflineRenderManager::updateQCInputs(double time, uint32_t channel, MediaSource* source)
{
    auto* composition = dynamic_cast<CompositionSource*>(source);
    if (!_reader || !composition || !composition->isfRenderer()) return;
    double startTime = 0.0, endTime = 0.0;
    // Numbers below mediaChannels() are decks. applyRecordedOverlays passes mediaChannels()
    // itself, the first number beyond them, to reach the overlay's cut points.
    if (channel < _reader->mediaChannels())
        _reader->mediaCutPoints(time, channel, &startTime, &endTime);
    else
        _reader->qcOverlayCutPoints(time, channel, &startTime, &endTime);
    if (const QuartzCompositionInputAttributes* values =
            _reader->quartzCompositionInputAttributesForTime(time, channel, startTime, endTime))
        compositioncontrols::apply(*composition->isfRenderer(), *values);
}

// Expects both the overlay renderer and the reader to be set; renderFrame checks them before it
// calls.
void OfflineRenderManager::applyRecordedOverlays(double time, const RenderAttributes& attributes,
                                                 const SupportedInputs* inputs)
{
    OverlayRenderer& overlays = *_overlayRenderer;
    // A switched-off overlay is sent as off; otherwise exactly as recorded, so that what was not
    // drawn live is not drawn here either.
    if (const GraphicOverlayAttributes* recorded = _reader->graphicOverlayAttributesForTime(time)) {
        // The record is const and belongs to the reader, so a switch of the export is applied to a
        // copy and leaves the recording unchanged.
        GraphicOverlayAttributes applied;
        applied.copyFromGraphicOverlayAttributes(*recorded);
        if (!_enableImageOverlay) applied._imageOverlayEnabled = 0;
        overlays.updatedGraphicsAttributes(&applied);
    }
    if (const TextOverlayAttributes* recorded = _reader->textOverlayAttributesForTime(time)) {
        TextOverlayAttributes applied;
        applied.copyFromTextOverlayAttributes(*recorded);
        if (!_enableTextOverlay) applied._textOverlayEnabled = 0;
        overlays.updatedTextAttributes(&applied);
    }
    const GraphicChangeEvent* graphic = _reader->graphicChangeEventForTime(time);
    if (graphic && (!_lastGraphicChangeEvent || !graphic->isEqualToEvent(_lastGraphicChangeEvent)))
        overlays.setGraphicPath(graphic->graphicPath().value_or(std::string()));
    // Stored even when null. If a change is in force, then none, then the same one again, it
    // counts as new and the picture is set a second time. The text below follows the same rule.
    _lastGraphicChangeEvent = graphic;
    const TextChangeEvent* text = _reader->textChangeEventForTime(time);
    if (text && (!_lastTextChangeEvent || !text->isEqualToEvent(_lastTextChangeEvent))) {
        overlays.setText(text->textString().value_or(std::string()));
        overlays.setFont(text->fontString().value_or(std::string()));
    }
    _lastTextChangeEvent = text;

    const Size exportSize{_exportRect.width, _exportRect.height};
    if (const QuartzCompositionOverlayChangeEvent* change = _reader->quartzCompositionOverlayChangeEventForTime(time)) {
        // Loads only when the path differs from the loaded one; an empty path removes it.
        const std::string path = change->quartzCompositionPath().value_or(std::string());
        overlays.setQuartzCompositionOverlayPath(path.empty() ? std::nullopt : std::optional(path), _target, nullptr,
                                                 exportSize);
    }
    if (const QuartzCompositionOverlayAttributes* recorded = _reader->quartzCompositionOverlayAttributesForTime(time)) {
        QuartzCompositionOverlayAttributes applied;
        applied.copyFromQuartzCompositionOverlayAttributes(*recorded);
        if (!_enableQuartzCompositionOverlay) applied._quartzCompositionOverlayEnabled = 0;
        overlays.updatedQuartzCompositionAttributes(&applied);
    }
    const std::shared_ptr<MediaSource> composition =
        _compositionOverlaySource && overlays.quartzCompositionOverlay() ? _compositionOverlaySource() : nullptr;
    // The overlay lies over the mix but is fed as channel 0: deck 0 is its own side and deck 1 the
    // opposite one. With no composition loaded the source is null and both calls return at once.
    updateSourceInputs(composition.get(), 0, attributes.channelAttributes(0), attributes.channelAttributes(1), inputs);
    updateQCInputs(time, _reader->mediaChannels(), composition.get());
}

// Draws and reads back in one call, without changing framebuffers. The buffer needs four bytes per
// packed texel, so a reader 960 wide takes rows of 3840 bytes. When renderFrame answers false the
// buffer is left untouched.
bool OfflineRenderManager::renderForTime(double time, uint8_t* imageBuffer)
{
    if (!renderFrame(time)) return false;
    const bool read = _frameReader->readFrameIntoBuffer(imageBuffer, _frameReader->width() * 4);
    showPreview();
    return read;
}

// False means that nothing was queued: two frames are already waiting to be taken, the reader
// could not be made, or renderFrame could not draw yet. After true, the caller owes one takeFrame.
bool OfflineRenderManager::beginFrame(double time)
{
    if (int(_inFlight.size()) >= kReadBackDepth) return false;
    if (!_pixelBufferReader) {
        _target->makeCurrent();
        _pixelBufferReader =
            PixelBufferReader::create(uint32_t(_readerRect.width), uint32_t(_readerRect.height), kReadBackDepth);
    }
    if (!_pixelBufferReader || !renderFrame(time)) return false;
    // The frame before this one had to be finished before this one's later passes could read
    // what they drew, so reading it back now hardly waits. This frame's own read-back waits until
    // it is taken or the next one is drawn, while the rasteriser finishes it.
    startReadBacks();
    // Queued after startReadBacks has run, so this frame's own read-back is not started yet.
    _inFlight.push_back({_target->current(), false, false});
    // Hands the commands to GL so that drawing can begin, without waiting for it to end as
    // glFinish would.
    glFlush();
    showPreview();
    // Moves on only after the frame's framebuffer number is queued and the preview is shown. The
    // makeCurrent that follows is what binds the other framebuffer.
    _target->drawIntoNext();
    _target->makeCurrent();
    return true;
}

// Takes the oldest frame. Its read-back has usually been started by the next beginFrame; for the
// last frame of an export there is no next one, so it is started here.
bool OfflineRenderManager::takeFrame(uint8_t* imageBuffer)
{
    if (_inFlight.empty() || !_pixelBufferReader) return false;
    _target->makeCurrent();
    startReadBack(_inFlight.front());
    // Copied before pop_front, which destroys the entry.
    const bool failed = _inFlight.front().failed;
    _inFlight.pop_front();
    // A failed start put nothing in the pixel buffers, so take is skipped; it would otherwise be
    // asked for a read-back that does not belong to this frame.
    return !failed && _pixelBufferReader->take(imageBuffer, _frameReader->width() * 4);
}

// Goes oldest first, so read-backs start in the same order in which takeFrame collects them.
void OfflineRenderManager::startReadBacks()
{
    for (FrameInFlight& frame : _inFlight)
        startReadBack(frame);
}

void OfflineRenderManager::startReadBack(FrameInFlight& frame)
{
    if (frame.reading) return;
    // Set before the outcome is known: a start that fails is remembered as failed and not tried
    // again.
    frame.reading = true;
    _target->bindForReading(frame.framebuffer);
    frame.failed = !_pixelBufferReader->start();
    // The read binding returns to the framebuffer being drawn into, so code that reads from the
    // current target is not left on an older frame.
    _target->bindForReading(_target->current());
}

// Loads media on every channel first, then sets clocks and prepares pictures, then decides whether
// to wait, and draws last. A try that has to wait ends before drawing, and a repeat for the same
// time sets the same state again.
bool OfflineRenderManager::renderFrame(double time)
{
    if (!_renderer) failInternalAssertion("OfflineRenderManager::renderForTime", "Error: no renderer");
    if (!_decks) failInternalAssertion("OfflineRenderManager::renderForTime", "Error: no deck manager");
    if (!_sampler) failInternalAssertion("OfflineRenderManager::renderForTime", "Error: no sample manager");
    if (!_reader) return false;
    if (_lastSampleFrameReturnedTime.empty()) _lastSampleFrameReturnedTime.assign(_sampler->numChannels(), -1.0);

    const double span = _exportEndTime - _exportStartTime;
    // Written as a negated comparison so that a NaN is caught along with zero and negative spans.
    // A range from 5.0 to 5.0 sets _shouldStop, which nothing here clears again.
    if (!(span > 0.0)) {
        char line[64];
        std::snprintf(line, sizeof line, "Invalid duration (%f).", span);
        DebugLogger::logMessage(std::string(line));
        _shouldStop = true;
        return false;
    }
    // For a range from 10 to 30, time 15 gives 0.25. The value is not clamped, so times outside
    // the range give less than 0 or more than 1.
    _progress = (time - _exportStartTime) / span;
    if (_shouldStop) return false;

    // A recording without a render state for the time is a frame that cannot be made.
    std::unique_ptr<RenderAttributes> attributes = _reader->renderAttributesForTime(time);
    if (!attributes) return false;
    const RenderSampleAttributes* sampleAttributes = _reader->renderSampleAttributesForTime(time);
    std::unique_ptr<RenderSampleChannelsAttributes> sampleChannels =
        _reader->renderSampleChannelsAttributesForTime(time);
    SupportedInputs inputs(kNumRenderChannels);
    const SupportedInputs* recordedInputs = _reader->supportedInputsForTime(time);
    if (recordedInputs) inputs.copySupportedInputsFrom(recordedInputs);

    const Size exportSize{_exportRect.width, _exportRect.height};
    // The output settings are given again for every frame, so a change made through the setters
    // takes effect with the next one.
    _renderer->setOpenGLContext(_target);
    _target->makeCurrent();
    _renderer->setBounds({0.0, 0.0, exportSize.width, exportSize.height});
    _renderer->setOutputArrangement(_outputArrangement);
    _renderer->setOutputSize(exportSize);
    _renderer->setScalingMethod(_scalingMethod);
    _renderer->setOutputColorCorrection(false, 1.0, 1.0, 1.0);
    _renderer->setOutputIsFlippedHorizontal(false, false);

    const uint32_t decks = std::min<uint32_t>(_decks->numChannels(), kNumRenderChannels);
    for (uint32_t deck = 0; deck < decks; ++deck)
        loadRecordedMedia(*_decks, deck, _reader->mediaPathForTime(time, deck), false);
    const uint32_t samples = std::min<uint32_t>(_sampler->numChannels(), kNumSampleChannels);
    // Kept for the pad loop below, which needs each path again to tell a pad with a failed file
    // from one that holds nothing.
    std::vector<std::string> samplePaths(samples);
    for (uint32_t channel = 0; channel < samples; ++channel) {
        samplePaths[channel] = _reader->samplePathForTime(time, channel);
        loadRecordedMedia(*_sampler, channel, samplePaths[channel], true);
    }
    // Loading may have left another context current, and preparing pictures below needs the
    // target's.
    _target->makeCurrent();

    // Read once, after the loads, so that all channels of this try are measured against the same
    // moment.
    const double now = _now();
    std::vector<bool> deckWaiting(decks, false);
    for (uint32_t deck = 0; deck < decks; ++deck) {
        RenderChannelAttributes* record = attributes->channelAttributes(deck);
        const std::shared_ptr<MediaSource> source = _decks->mediaSource(deck);
        _renderer->setMediaSource(source, deck);
        if (!source || !record) continue;
        record->frameBlending = _enableFrameBlending ? 1 : 0;
        // The clock is set even on a source that is not ready, so that it can head for the right
        // time while the frame is retried.
        source->setMediaTime(record->mediaTime, kTimeLogicAbsolute, record->mediaRenderTime, kTimeLogicAbsolute,
                             record->velocity);
        if (!source->isMediaReady()) {
            deckWaiting[deck] = true;
            continue;
        }
        updateSourceInputs(source.get(), deck, record, attributes->channelAttributes(deck == 0 ? 1 : 0),
                           recordedInputs ? &inputs : nullptr);
        updateQCInputs(time, deck, source.get());
        // Asked before doBufferedMediaWork, so the answer describes the source as it was before
        // that work. A source without images gets its buffered work but does not hold the frame
        // back.
        const bool imagesAvailable = source->areImagesAvailableNow();
        source->doBufferedMediaWork();
        if (!imagesAvailable) continue;
        const unsigned wanted = source->supportsFrameBlending() && _enableFrameBlending ? 2 : 1;
        record->preparedFrames = uint8_t(source->prepareFrames(wanted));
        // Before the start of the media there is no picture to expect: at a media time of -0.5,
        // zero prepared frames still count as delivered and the deck's patience starts afresh.
        if (record->preparedFrames != 0 || record->mediaTime < 0.0)
            _lastFrameReturnedTime[deck] = now;
        else
            deckWaiting[deck] = true;
    }

    std::vector<bool> sampleWaiting(samples, false);
    for (uint32_t channel = 0; channel < samples; ++channel) {
        RenderSampleChannelAttributes* record =
            sampleChannels ? sampleChannels->sampleChannelAttributes(channel) : nullptr;
        const std::shared_ptr<MediaSource> source = _sampler->mediaSource(channel);
        _renderer->setSampleSource(source, channel);
        // A pad pressed in the recording whose file would not load leaves a gap in the movie.
        if (record && record->_display && hasFailedToLoad(samplePaths[channel])) noteUnloadable(samplePaths[channel]);
        // A pad that is not shown does not hold the frame back, even if its source is not ready.
        if (!source || !record || !record->_display) continue;
        source->setMediaTime(record->_mediaTime, kTimeLogicAbsolute, record->_renderTime, kTimeLogicAbsolute, 1.0);
        if (!source->isMediaReady()) {
            sampleWaiting[channel] = true;
            continue;
        }
        const bool imagesAvailable = source->areImagesAvailableNow();
        source->doBufferedMediaWork();
        if (!imagesAvailable) continue;
        record->_preparedFrames = uint8_t(source->prepareFrames(1));
        if (record->_preparedFrames != 0 || record->_mediaTime < 0.0)
            _lastSampleFrameReturnedTime[channel] = now;
        else
            sampleWaiting[channel] = true;
    }

    // Every waiting channel is asked, without stopping at the first, so each one's patience starts
    // running and each threaded source gets its decoding time. Two waiting threaded decks can
    // therefore make one try sleep for about 0.2 s.
    bool retry = false;
    for (uint32_t deck = 0; deck < decks; ++deck)
        if (deckWaiting[deck] && mustWait(_lastFrameReturnedTime[deck], _decks->mediaSource(deck).get(), now))
            retry = true;
    for (uint32_t channel = 0; channel < samples; ++channel)
        if (sampleWaiting[channel] &&
            mustWait(_lastSampleFrameReturnedTime[channel], _sampler->mediaSource(channel).get(), now))
            retry = true;
    if (retry) return false;

    if (_overlayRenderer) {
        _renderer->addOverlayRenderer(_overlayRenderer);
        applyRecordedOverlays(time, *attributes, recordedInputs ? &inputs : nullptr);
        // The overlay calls may load a composition or ask the application for its source, so the
        // target is made current again before drawing.
        _target->makeCurrent();
    }
    const BorderFillAttributes* borderFill = _reader->borderFillAttributesForTime(time);
    _renderer->renderAtTime(time, attributes.get(), sampleAttributes, sampleChannels.get(),
                            recordedInputs ? &inputs : nullptr, nullptr, borderFill ? borderFill : &kNoBorderFill,
                            nullptr);
    // As in live play: the decks' next pictures go up while the rasteriser draws this frame.
    _renderer->uploadNextPictures();
    // Leaves the framebuffer just drawn bound for the caller, which reads it back or queues it.
    _target->makeCurrent();
    return true;
}

// Both callers show the preview after their read-back work and while the frame's framebuffer is
// still the current one.
void OfflineRenderManager::showPreview()
{
    if (!_previewContext) return;
    const double now = _now();
    // After a preview at 10.0, a frame at 10.25 is skipped and one at 10.26 is shown, as the
    // comparison is strict.
    if (_lastPreviewTime >= 0.0 && !(now > _lastPreviewTime + kPreviewWait)) return;
    _lastPreviewTime = now;
    _renderer->setPreviewSizeForMix(_previewSize ? _previewSize() : Size{}, 0);
    _renderer->renderPreviewOutput(0);
    // Drawing the preview uses another context, so the target and its framebuffer are bound again
    // for what follows.
    _target->makeCurrent();
}

}  // namespace prasket
