#include "app/FrameLoop.h"
#include "app/OutputPipeline.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "composition/GLReleaseList.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameTimes.h"
#include "app/OutputMathController.h"
#include "media/MediaBufferProtocol.h"
#include "media/MediaSource.h"
#include "platform/NativeSurfaceWatch.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/RenderAttributes.h"
#include "render/RenderContext.h"
#include "render/RenderSampleAttributes.h"

namespace prasket {

namespace {

// Stands in for the overlays' border fill while there are none: no fill.
const BorderFillAttributes kNoBorderFill;

// The transitions that show the desktop through a full-screen output.
constexpr uint32_t kBackgroundLeftTransition = 27;   // deck B over the desktop
constexpr uint32_t kBackgroundRightTransition = 28;  // deck A over the desktop
constexpr uint32_t kBackgroundTransition = 29;       // the mix, at the transition's value

void resetSupportedInputs(SupportedInputs& inputs)
{
    for (uint32_t channel = 0; channel < inputs.numChannels(); ++channel) {
        SupportedChannelInputs* record = inputs.channelInputs(channel);
        record->_audioLevel = 0.0f;
        record->_audioSpectrum.fill(0.0f);
        record->_BPM = 120.0f;
        record->setTitle(nullptr);
        record->setArtist(nullptr);
        record->setAlbum(nullptr);
    }
    inputs._renderTime = 0.0;
}

void resetSampleChannels(RenderSampleChannelsAttributes& channels)
{
    for (uint32_t channel = 0; channel < channels.numChannels(); ++channel) {
        RenderSampleChannelAttributes* record = channels.sampleChannelAttributes(channel);
        record->_mediaTime = 0.0;
        record->_display = 0;
        record->_compositionMode = 0;
        record->_useAlpha = 1;
        record->_scale = 1.0f;
        record->_offsetX = record->_offsetY = 0.0f;
        record->_preparedFrames = 0;
        record->_renderTime = 0.0;
    }
    channels._renderTime = 0.0;
}

// A record is reused unless the recorder still holds it; then the frame takes a new one.
template <class Record, class... Arguments>
bool renew(std::shared_ptr<Record>& record, Arguments... arguments)
{
    if (record && record.use_count() == 1) {
        // The recorder's writer thread read the record before it let go of it, and this frame's
        // writes must come after those reads. Reading the owner count is relaxed; a copy's
        // increment of it is an acquire-release operation on the count the recorder released,
        // which orders the writes on any processor and which the thread sanitizer sees too.
        [[maybe_unused]] const std::shared_ptr<Record> acquired = record;
        return false;
    }
    record = std::make_shared<Record>(arguments...);
    return true;
}

// Empties the overlays' record of a frame but keeps the storage of its snapshot list, which the
// overlays fill again in the next frame.
void clearOverlayFrame(OverlayFrame& frame)
{
    std::vector<std::shared_ptr<TimedEvent>> snapshots = std::move(frame.recordedSnapshots);
    snapshots.clear();
    frame = OverlayFrame{};
    frame.recordedSnapshots = std::move(snapshots);
}

void copySlot(const EffectSlotValues& values, RenderEffectAttributes& slot)
{
    slot.blendMode = values.blendMode;
    slot.mix = values.mix;
    slot.value1 = values.value1;
    slot.value2 = values.value2;
    slot.effectTag = values.effectTag;
}

}  // namespace

FrameLoop::FrameLoop() : _mixer(_settings) {}

FrameLoop::~FrameLoop()
{
    // The writer's completions use the capture lock and arrays, which are members destroyed
    // before the writer: its last job must finish while they still exist.
    _thumbnailWriter.stop();
}

void FrameLoop::setParts(const FrameLoopParts& parts)
{
    _parts = parts;
    _mixer.setParts(parts.mixer);
}

void FrameLoop::setOutputTarget(std::shared_ptr<RenderContext> context, Size bounds)
{
    _outputContext = std::move(context);
    _bounds = bounds;
}

void FrameLoop::renderGL(const platform::DisplayLinkTimeStamp& output, const platform::DisplayLinkTimeStamp& now,
                         double secondsNow)
{
    const int64_t refreshPeriod =
        now.videoTimeScale > 0
            ? now.videoRefreshPeriod * platform::DisplayLinkTimeStamp::kNanosecondTimeScale / now.videoTimeScale
            : 0;
    FrameTimer timer(refreshPeriod);
    _mixer.run(output, now, secondsNow, _sources, _frame);

    OpenGLRenderer* renderer = _parts.renderer;
    if (renderer && _outputContext && renderer->openGLContext() != _outputContext)
        renderer->setOpenGLContext(_outputContext);
    const OutputGeometry geometry = outputGeometry();
    _outputOpacity.store(outputOpacityFor(_frame));
    // A hidden output (closed, minimised) still draws the frame offscreen while anything reads
    // its pictures: the previews, frame sharing, a recording, thumbnails, a still. Only showing
    // it in the view waits until the window shows again.
    const bool shown = _renderSettings.outputExposed.load();
    const bool mixRead = mixIsRead();
    const bool previewsShown = previewsAreShown();
    RenderContext* context = renderer ? renderer->openGLContext().get() : nullptr;
    if (context) context->setViewShown(shown);
    const bool drawing = context && (shown || mixRead || previewsShown || picturesAreRead()) && context->makeCurrent();
    if (!drawing) {
        timer.cancel();
        _frame.overlayPresets = {};
        // Nothing is drawn, but the sources loaded here are made in the renderer's context:
        // when it cannot be had either, the loads wait for a later frame.
        if (context && context->makeCurrent()) {
            doDisplayThreadLoads();
            GLReleaseList::releaseForCurrentContext();
            context->doneCurrent();
        }
        return;
    }
    timer.lap(FramePhase::Mixer);
    renderer->setFrameOutput(_renderSettings.viewChanging.load());
    renewRecords(_frame.connected);
    if (_supportedInputs) fillSupportedInputs();
    setUpRenderer(geometry);
    fillChannelRecords(geometry);
    fillSequencerAndMixerFX(_frame.mix);

    clearOverlayFrame(_overlays);
    // Snapshots are only made for a recording: the recorder keeps each one it is handed.
    if (RecorderService* recorder = _parts.mixer.services.recordingManager) {
        _overlays.wantsRecordedSnapshots = recorder->isRecording();
        _overlays.recordingStarts = _overlays.wantsRecordedSnapshots && recorder->needsSessionHeader();
    }
    if (OverlayService* overlays = _parts.mixer.services.overlays) {
        overlays->takeOverlayState(_frame.overlayPresets, geometry.pipelineSize, _overlays);
        if (_overlays.overlayRenderer) renderer->addOverlayRenderer(_overlays.overlayRenderer);
    }
    _frame.overlayPresets = {};

    RenderChannelAttributes* channels = _renderAttributes->channelAttributesArray();
    for (unsigned deck = 0; deck < 2; ++deck)
        prepareSource(_sources[deck].get(), &channels[deck]);
    prepareSampler();
    if (CompositionParameterService* parameters = _parts.mixer.services.compositionParameters) {
        OverlayService* overlays = _parts.mixer.services.overlays;
        const std::shared_ptr<MediaSource> overlay = overlays ? overlays->compositionOverlay() : nullptr;
        parameters->updateCompositions({_sources[0].get(), _sources[1].get(), overlay.get()});
    }
    timer.lap(FramePhase::Prepare);

    // Without a reader of the mix's picture after the frame, the renderer may draw the mix
    // straight into the view and keep none; the previews take their pictures at their own size.
    // A hidden output's view is an offscreen surface of another size, so the mix stays in its pipe.
    OutputPluginSlots* outputPlugin = _parts.mixer.services.outputPlugin;
    AdvancedOutputService* advancedOutput = _parts.mixer.services.advancedOutput;
    // The previews' sizes and whether they are drawn after this frame are known before it, so
    // that the renderer can draw their pictures beside the frame's own draws.
    const bool previewsDrawn = preparePreviews() && previewsShown;
    renderer->setPreviewsShown(previewsDrawn);
    if (previewsDrawn) {
        renderer->presentPreviewsApart(&platform::NativeSurfaceWatch::surfaceLock());
        const bool debugBuffers = _renderSettings.displayDebugBuffers.load();
        std::array<RenderMediaBuffer*, kNumRenderChannels> buffers{};
        for (unsigned deck = 0; deck < 2; ++deck) {
            MediaSource* source = _sources[deck].get();
            buffers[deck] = debugBuffers && source ? source->mediaBuffer() : nullptr;
        }
        renderer->setPreviewBuffers(buffers);
    }
    renderer->setMixPictureNeeded(mixRead || !shown);
    renderer->setDeckPicturesRead(outputPlugin != nullptr && outputPlugin->readsPictures());
    renderer->renderAtTime(_frame.clock.frameTime, _renderAttributes.get(), _sampleAttributes.get(),
                           _sampleChannels.get(), _supportedInputs.get(), geometry.advancedOutput,
                           _overlays.borderFill ? _overlays.borderFill.get() : &kNoBorderFill, _overlays.pip);
    timer.lap(FramePhase::Mix);
    renderer->uploadNextPictures();
    timer.lap(FramePhase::Uploads);
    if (outputPlugin) outputPlugin->renderOutputSlots(*renderer);
    queueToRecorder(geometry);
    timer.lap(FramePhase::OutputSlots);
    // Counted apart from the swap, which would wait for the same draws before its copy.
    if (shown && timer.timing()) {
        glFinish();
        timer.lap(FramePhase::MixDrawn);
    }

    if (shown) renderer->openGLContext()->swapBuffers();
    timer.lap(FramePhase::Swap);
    if (previewsDrawn) drawPreviews();
    if (advancedOutput) advancedOutput->renderEditorPreview(*renderer);
    timer.lap(FramePhase::Previews);
    captureImages();
    // GL objects of sources another thread let go since the last frame.
    GLReleaseList::releaseForCurrentContext();
    doDisplayThreadLoads();
    clearOverlayFrame(_overlays);
    renderer->openGLContext()->doneCurrent();
    timer.lap(FramePhase::After);
    _framesRendered.fetch_add(1);
}

bool FrameLoop::mixIsRead()
{
    OutputPluginSlots* outputPlugin = _parts.mixer.services.outputPlugin;
    AdvancedOutputService* advancedOutput = _parts.mixer.services.advancedOutput;
    return (outputPlugin != nullptr && outputPlugin->readsMix()) ||
           (advancedOutput != nullptr && advancedOutput->readsMix()) || _renderSettings.keepMixPicture.load();
}

bool FrameLoop::previewsAreShown()
{
    PreviewHost* previews = _parts.mixer.services.previews;
    return previews != nullptr && previews->previewsVisible();
}

bool FrameLoop::picturesAreRead()
{
    // Frame sharing of a deck reads that deck's picture, the mix's or not.
    OutputPluginSlots* outputPlugin = _parts.mixer.services.outputPlugin;
    if (outputPlugin != nullptr && outputPlugin->readsPictures()) return true;
    RecorderService* recorder = _parts.mixer.services.recordingManager;
    if (recorder != nullptr && recorder->isRecording()) return true;
    std::lock_guard guard(_imageCaptureLock);
    return _bCaptureImage[0] || _bCaptureImage[1];
}

// The Background transitions let the desktop behind a full-screen output show through: the
// window's opacity follows the frame's mix (or the transition's value), as the picture does.
float FrameLoop::outputOpacityFor(const MixerFrame& frame)
{
    switch (frame.transitionTag) {
        case kBackgroundLeftTransition:
            return std::clamp(frame.mix, 0.0f, 1.0f);
        case kBackgroundRightTransition:
            return std::clamp(1.0f - frame.mix, 0.0f, 1.0f);
        case kBackgroundTransition:
            return std::clamp(float(frame.transitionValue), 0.0f, 1.0f);
        default:
            return 1.0f;
    }
}

FrameLoop::OutputGeometry FrameLoop::outputGeometry()
{
    OutputGeometry geometry;
    geometry.pipelineSize = _bounds;
    OutputMathController* output = _parts.outputMath;
    if (!output) return geometry;
    Size mappingSize;
    AdvancedOutputService* advanced = _parts.mixer.services.advancedOutput;
    geometry.advancedOutput = advanced ? advanced->outputForFrame(&mappingSize) : nullptr;
    output->lock();
    // The projection mapping renders the output at its own size.
    output->setOverrideOutput(geometry.advancedOutput != nullptr);
    if (geometry.advancedOutput) output->setOverrideDimensions(mappingSize);
    output->setOutputDimensions(_bounds);
    output->setOutputArrangement(_renderSettings.outputArrangement.load());
    geometry.pipelineSize =
        outputPipelineSize(*output, _bounds, geometry.advancedOutput ? std::optional<Size>(mappingSize) : std::nullopt);
    geometry.scalingMethod = int32_t(output->scalingMethod());
    output->unlock();
    return geometry;
}

void FrameLoop::renewRecords(bool connected)
{
    if (!renew(_renderAttributes, 2)) {
        for (uint32_t channel = 0; channel < _renderAttributes->numChannels(); ++channel)
            InitRenderChannelAttributes(_renderAttributes->channelAttributes(channel));
        InitRenderTransitionAttributes(_renderAttributes->transitionAttributes());
    }
    _supportedInputs.reset();
    if (connected) {
        if (!renew(_supportedInputsStore, 2u)) resetSupportedInputs(*_supportedInputsStore);
        _supportedInputs = _supportedInputsStore;
    }
    if (!renew(_sampleAttributes)) {
        _sampleAttributes->_mix = 0.0f;
        _sampleAttributes->_outputChannel = 0;
        _sampleAttributes->_renderTime = 0.0;
    }
    if (!renew(_sampleChannels, int32_t(SamplerService::kNumChannels))) resetSampleChannels(*_sampleChannels);
}

void FrameLoop::fillSupportedInputs()
{
    ExternalControlInterface* dj = _parts.mixer.services.externalControl;
    for (unsigned deck = 0; deck < 2 && dj; ++deck) {
        SupportedChannelInputs* inputs = _supportedInputs->channelInputs(deck);
        inputs->_audioLevel = float(std::max(0.0, dj->outputLevel(deck)));
        for (unsigned bin = 0; bin < 8; ++bin)
            inputs->_audioSpectrum[bin] = float(dj->FFTBin(bin, deck));
        inputs->_BPM = float(_frame.bpm[deck]);
    }
    std::lock_guard guard(_variableLock);
    for (unsigned deck = 0; deck < 2; ++deck) {
        SupportedChannelInputs* inputs = _supportedInputs->channelInputs(deck);
        inputs->setTitle(_songName[deck]);
        inputs->setArtist(_songArtist[deck]);
        inputs->setAlbum(_songAlbum[deck]);
    }
}

void FrameLoop::setUpRenderer(const OutputGeometry& geometry)
{
    OpenGLRenderer& renderer = *_parts.renderer;
    renderer.setBounds({0.0, 0.0, _bounds.width, _bounds.height});
    renderer.setOutputArrangement(_renderSettings.outputArrangement.load());
    renderer.setOutputSize(geometry.pipelineSize);
    renderer.setScalingMethod(geometry.scalingMethod);
    renderer.setEnableAntiAliasing(_renderSettings.enableAntiAliasing.load());
    renderer.setOutputColorCorrection(_renderSettings.outputEnableColorCorrection.load(),
                                      _renderSettings.outputBrightness.load(), _renderSettings.outputContrast.load(),
                                      _renderSettings.outputSaturation.load());
    renderer.setOutputIsFlippedHorizontal(_renderSettings.outputFlipHorizontal.load(),
                                          _renderSettings.outputFlipVertical.load());
    for (unsigned deck = 0; deck < 2; ++deck)
        if (renderer.mediaSource(deck) != _sources[deck]) renderer.setMediaSource(_sources[deck], deck);
    SamplerService* sampler = _parts.mixer.services.samplerManager;
    for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel) {
        std::shared_ptr<RenderSource> source = sampler ? sampler->bufferedMediaSource(channel) : nullptr;
        if (renderer.sampleSource(channel) != source) renderer.setSampleSource(std::move(source), channel);
    }
}

void FrameLoop::fillChannelRecords(const OutputGeometry&)
{
    RenderChannelAttributes* channels = _renderAttributes->channelAttributesArray();
    const bool frameBlending = _renderSettings.enableFrameBlending.load();
    for (unsigned deck = 0; deck < 2; ++deck) {
        RenderChannelAttributes& record = channels[deck];
        record.mix = deck == 0 ? 1.0f - _frame.mix : _frame.mix;
        record.brightness = float(_frame.upfader[deck]);
        record.velocity = float(_frame.velocity[deck]);
        record.oppositeVelocity = float(_frame.velocity[1 - deck]);
        record.beat = _frame.beat[deck];
        record.frameBlending = frameBlending ? 1 : 0;
        copySlot(_frame.effectSlots[deck], record.channelEffect);
    }
    for (unsigned deck = 0; deck < 2; ++deck)
        updateSupportedInputsForMediaSource(_sources[deck].get(), deck, channels, _supportedInputs.get());
    if (OverlayService* overlays = _parts.mixer.services.overlays)
        updateSupportedInputsForMediaSource(overlays->compositionOverlay().get(), 0, channels, _supportedInputs.get());

    RenderTransitionAttributes* transition = _renderAttributes->transitionAttributes();
    transition->mix = _frame.mix;
    transition->transitionTag = uint16_t(_frame.transitionTag);
    transition->cutIndex = uint8_t(_mixer.cutIndex());
    transition->holdIndex = uint8_t(_mixer.holdIndex());
    transition->stayIndex = uint8_t(_mixer.stayIndex().load());
    transition->value1 = float(_frame.transitionValue);
    copySlot(_frame.effectSlots[2], transition->transitionEffect);
    transition->renderTime = _frame.clock.secondsNow + _frame.clock.lookAhead;
}

void FrameLoop::fillSequencerAndMixerFX(float mix)
{
    RenderTransitionAttributes* transition = _renderAttributes->transitionAttributes();
    if (FXSequencerService* sequencer = _parts.mixer.services.fxSequencer) {
        sequencer->lockSequencer();
        sequencer->updateWithBeat(mix < 0.5f ? _frame.beat[0] : _frame.beat[1], transition->renderTime);
        sequencer->fillEffectAttributes(transition->sequencerEffects, &transition->sequencerMix);
        sequencer->unlockSequencer();
    }
    if (MixerFXService* mixerFX = _parts.mixer.services.mixerFX) {
        RenderChannelAttributes* channels = _renderAttributes->channelAttributesArray();
        mixerFX->lockMixerFX();
        mixerFX->updateWithBeat(_frame.beat[0], 0);
        mixerFX->updateWithBeat(_frame.beat[1], 1);
        for (unsigned deck = 0; deck < 2; ++deck)
            mixerFX->fillEffectAttributes(channels[deck].mixerFXEffects, kNumMixerFXSlots, deck);
        mixerFX->unlockMixerFX();
    }
}

void FrameLoop::prepareSampler()
{
    SamplerService* sampler = _parts.mixer.services.samplerManager;
    if (!sampler) return;
    const bool deckA = _frame.mix < 0.5f;
    sampler->lockSamplerManager();
    _sampleAttributes->_mix = float(sampler->mix());
    _sampleAttributes->_outputChannel = sampler->samplerOutputChannel();
    for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel) {
        sampler->setBeat(deckA ? _frame.beat[0] : _frame.beat[1]);
        sampler->setBPM(deckA ? _frame.bpm[0] : _frame.bpm[1]);
        sampler->fillRenderSampleChannelAttributes(_sampleChannels->sampleChannelAttributes(channel), channel);
    }
    sampler->unlockSamplerManager();
    for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel) {
        RenderSampleChannelAttributes* record = _sampleChannels->sampleChannelAttributes(channel);
        if (!sampler->channelExists(channel) || !record) continue;
        const bool playing = sampler->isPlaying(channel);
        record->_display = playing ? 1 : 0;
        if (playing) prepareSamplerSource(sampler->bufferedMediaSource(channel).get(), record, channel);
    }
}

void FrameLoop::queueToRecorder(const OutputGeometry& geometry)
{
    RecorderService* recorder = _parts.mixer.services.recordingManager;
    if (!recorder || !recorder->isRecording()) return;
    recorder->lock();
    if (recorder->hasOutputDataRecorder()) {
        const double time = _renderAttributes->transitionAttributes()->renderTime;
        const bool newRecording = recorder->needsSessionHeader();
        // The overlays hand only what changed since their last hand-over unless told that the
        // frame starts a recording. A recording started while this frame was drawn, after its
        // overlays were taken, would get none of theirs: it begins with the next frame instead.
        if (newRecording && !_overlays.recordingStarts) {
            recorder->unlock();
            return;
        }
        if (newRecording) {
            RecordingSessionHeader header;
            header.width = uint32_t(geometry.pipelineSize.width);
            header.height = uint32_t(geometry.pipelineSize.height);
            header.scalingMethod = geometry.scalingMethod;
            recorder->addSessionHeader(header);
        }
        recorder->addObjectToQueue(_renderAttributes);
        const std::shared_ptr<TimedEvent> frameEvents[] = {_sampleAttributes, _sampleChannels};
        for (const auto& event : frameEvents) {
            event->_renderTime = time;
            recorder->addObjectToQueue(event);
        }
        for (const auto& event : _overlays.recordedSnapshots) {
            if (!event) continue;
            event->_renderTime = time;
            recorder->addObjectToQueue(event);
        }
        OverlayService* overlays = _parts.mixer.services.overlays;
        const std::shared_ptr<MediaSource> overlayComposition = overlays ? overlays->compositionOverlay() : nullptr;
        _recordedChanges.queue(*recorder, newRecording, time, _overlays.borderFill.get(),
                               _overlays.compositionAttributes,
                               {_sources[0].get(), _sources[1].get(), overlayComposition.get()});
        if (_supportedInputs) {
            _supportedInputs->_renderTime = time;
            recorder->addObjectToQueue(std::shared_ptr<TimedEvent>(_supportedInputs));
        }
        if (DeckManager* decks = _parts.mixer.deckManager)
            for (unsigned deck = 0; deck < decks->numDecks(); ++deck)
                if (Deck* target = decks->deck(deck)) recorder->setMediaPath(target->mediaPath(), deck, time);
        if (SamplerService* sampler = _parts.mixer.services.samplerManager)
            for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel)
                recorder->setSamplePath(sampler->channelMediaPath(channel), channel, time);
    }
    recorder->unlock();
}

bool FrameLoop::stepPreviewCounter()
{
    if (_previewLoop > _renderSettings.previewUpdateRateTag.load() || _previewLoop == 0) {
        _previewLoop = 1;
        return true;
    }
    ++_previewLoop;
    return false;
}

// Sets the previews' sizes and steps their frame counter; true when they are drawn after this frame.
bool FrameLoop::preparePreviews()
{
    PreviewHost* previews = _parts.mixer.services.previews;
    const auto sizes = previews ? previews->previewSizes() : std::nullopt;
    if (!sizes) return false;
    OpenGLRenderer& renderer = *_parts.renderer;
    renderer.setPreviewSize((*sizes)[0], 0);
    renderer.setPreviewSize((*sizes)[1], 1);
    renderer.setPreviewSizeForMix((*sizes)[2], 0);
    return stepPreviewCounter();
}

// The previews' pictures of this frame, handed to the renderer's presenter, which shows them in
// their windows on a thread of its own (the output's next frame does not wait for them).
void FrameLoop::drawPreviews()
{
    OpenGLRenderer& renderer = *_parts.renderer;
    renderer.presentPreviews();
    if (FrameTimeCounters* counters = frametimes::counters())
        if (const PreviewPresenter* presenter = renderer.previewPresenter()) {
            counters->previewFramesShown.store(presenter->framesShown(), std::memory_order_relaxed);
            counters->previewFramesDropped.store(presenter->framesDropped(), std::memory_order_relaxed);
        }
}

void FrameLoop::doDisplayThreadLoads()
{
    if (DeckManager* decks = _parts.mixer.deckManager)
        for (unsigned index = 0; index < decks->numDecks(); ++index) {
            Deck* deck = decks->deck(index);
            if (deck && deck->isLoadedInDisplayThread() && deck->needsDisplayThreadLoad()) deck->doDisplayThreadLoad();
        }
    if (SamplerService* sampler = _parts.mixer.services.samplerManager)
        for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel)
            if (sampler->isLoadedInDisplayThread(channel) && sampler->needsDisplayThreadLoad(channel))
                sampler->doDisplayThreadLoad(channel);
}

}  // namespace prasket
