/*
 * Plays an ISF composition as a media source whose frames are rendered on request. open reads the
 * file, builds the renderer and texture cache in the current GL context and notes which inputs the
 * composition can take; create wraps it for the media system and remembers why a file was refused.
 * Callers then set inputs and a time, and textureInfo or bindFrame renders one frame into a
 * texture from the cache. The GL objects belong to the context they were made in, so the
 * destructor frees them there or hands them to the release list. Preview pictures follow the same
 * path and are read back into memory.
 */
#include "composition/CompositionSource.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "composition/GLReleaseList.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/VideoFrameDecoder.h"
#include "kit/ConsoleLog.h"
#include "render/PixelBuffer.h"
#include "render/RenderContext.h"

namespace prasket {

namespace {

// The object's address is what load registers, so it has to exist for the whole run.
const MediaSourceClassFor<CompositionSource> compositionSourceClass("CompositionSource");
// Borrowed, and read without a lock: the context must outlive the previews made with it. While it
// is null no preview is made.
RenderContext* previewContext = nullptr;

constexpr float kPreviewWidth = 640.0f, kPreviewHeight = 480.0f;

bool hasCompositionExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/sets.fs/clip" has no extension, while
    // "/sets/clip.FS" passes, as case is ignored.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return strcasecmp(path.c_str() + dot + 1, "fs") == 0;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A bare file name such as "clip.fs" means the current folder; "/sets/clip.fs" gives "/sets".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool isNumber(IsfInputType type)
{
    return type == IsfInputType::Float || type == IsfInputType::Long;
}

// Whether a published input can take the well-known input of that index.
bool fits(const IsfInput& input, unsigned index)
{
    // A matching name is not enough, the type must suit too. Spectra need an audio input and
    // everything in the default case a float or long, so a bool input that bears a well-known name
    // counts as not published.
    switch (index) {
        case kMediaInputPath:
        case kMediaInputMediaTitle1:
        case kMediaInputMediaTitle2:
        case kMediaInputMediaAlbum1:
        case kMediaInputMediaAlbum2:
        case kMediaInputMediaArtist1:
        case kMediaInputMediaArtist2:
            return false;  // texts: ISF has no text inputs
        case kMediaInputAudioSpectrum1:
        case kMediaInputAudioSpectrum2:
            return input.type == IsfInputType::AudioFFT || input.type == IsfInputType::Audio;
        default:
            return isNumber(input.type);
    }
}

// The position is shared with _hasImageInput: index 0 is Image1, index 1 is Image2.
const char* const kImageKeys[2] = {"Image1", "Image2"};

// An image file named by a composition (PNG, JPEG, ... whatever FFmpeg reads), as RGBA rows from
// the top; nothing when it cannot be read.
std::optional<IsfPixels> readImportedImage(const std::string& path)
{
    QuickTimeSampleTableHelper table;
    VideoFrameDecoder::OpenResult result;
    auto decoder = VideoFrameDecoder::open(path, table, &result);
    if (!decoder || decoder->createDecompressionSession() != 0) return std::nullopt;
    std::shared_ptr<PixelBuffer> picture;
    // The first frame that arrives is kept and later ones are ignored. The callback may also come
    // without a frame, in which case picture stays null and the image counts as unreadable.
    decoder->decompressFrame(1, nullptr, [&](int64_t, const AVFrame* frame) {
        if (frame && !picture) picture = decoder->convertBGRA(frame);
    });
    if (!picture) return std::nullopt;
    IsfPixels pixels;
    pixels.width = picture->width();
    pixels.height = picture->height();
    // The result is packed tightly, 4 bytes a pixel, whereas the picture's rows may be padded.
    // That is why the two row starts below are computed differently. The sizes are widened before
    // multiplying so that a large image cannot overflow an int.
    pixels.rgba.resize(size_t(pixels.width) * size_t(pixels.height) * 4);
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* row = picture->data() + size_t(y) * picture->rowBytes();
        uint8_t* out = pixels.rgba.data() + size_t(y) * size_t(pixels.width) * 4;
        for (int x = 0; x < pixels.width; ++x) {
            // Swaps blue and red: the BGRA bytes 10, 20, 30, 255 become 30, 20, 10, 255.
            out[x * 4] = row[x * 4 + 2];
            out[x * 4 + 1] = row[x * 4 + 1];
            out[x * 4 + 2] = row[x * 4];
            out[x * 4 + 3] = row[x * 4 + 3];
        }
    }
    return pixels;
}

// Why the last create of each composition file made no source: it is made on the frame thread,
// and the main thread asks when it tells the performer. Guarded by refusalsLock.
std::mutex refusalsLock;
std::map<std::string, std::string> refusals;

void noteRefusal(const std::string& path, const std::string& reason)
{
    const std::lock_guard<std::mutex> guard(refusalsLock);
    // An empty reason means success and clears what an earlier attempt left, so a file that has
    // been repaired no longer reports its old refusal.
    if (reason.empty())
        refusals.erase(path);
    else
        refusals[path] = reason;
}

}  // namespace

void CompositionSource::load()
{
    static std::once_flag once;
    // Callers may ask for the registration repeatedly; the flag lets it happen once, also when
    // threads race.
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&compositionSourceClass); });
}

const MediaSourceClass& CompositionSource::mediaSourceClass()
{
    return compositionSourceClass;
}

void CompositionSource::setPreviewContext(RenderContext* context)
{
    previewContext = context;
}

const std::string& CompositionSource::keyForSupportedInput(unsigned input)
{
    // Asked several times a frame: the list is made once.
    static const std::vector<std::string> keys = MediaSource::supportedInputKeys();
    // Both statics live to the end of the run, so the returned reference stays valid, also the
    // empty one for an index out of range.
    static const std::string none;
    return input < keys.size() ? keys[input] : none;
}

std::shared_ptr<MediaSource> CompositionSource::create(const std::string& path, RenderContext* openGLContext, Size size,
                                                       uint32_t videoMemory)
{
    // The frame thread makes its compositions with its context current. A deck or pad that loads
    // on the thread that asks (the export's loads) may have had the context taken away by the
    // hand-over of the medium it replaced: the context it creates with is made current for the
    // creation and let go again, so that the thread is left as it was found.
    const bool madeCurrent = openGLContext && !currentNativeGLContext() && openGLContext->makeCurrent();
    std::string error;
    auto source = open(path, size, videoMemory, &error);
    // By now a source that failed to open is already gone, freed inside open while the context was
    // still current.
    if (madeCurrent) openGLContext->doneCurrent();
    if (!source) ConsoleLog("Composition %s refused: %s", path.c_str(), error.c_str());
    // Called on success as well, with an empty reason. Sources opened directly through open, as
    // plug-ins and previews do, leave no entry.
    noteRefusal(path, source ? std::string() : "the composition could not be opened: " + error);
    return source;
}

std::string CompositionSource::whyRefused(const std::string& path)
{
    // The text is copied under the lock, so the caller's string is unaffected by a create on
    // another thread. Empty means the last create worked or none was tried.
    const std::lock_guard<std::mutex> guard(refusalsLock);
    const auto found = refusals.find(path);
    return found == refusals.end() ? std::string() : found->second;
}

std::shared_ptr<CompositionSource> CompositionSource::open(const std::string& path, Size size, uint32_t videoMemory,
                                                           std::string* error)
{
    // Returns a null pointer that converts to the function's result, and tolerates a caller who
    // wants no reason.
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return nullptr;
    };
    if (!hasCompositionExtension(path)) return fail("not a composition file (.fs)");
    // Written as a negation so that NaN is refused too; every comparison with it is false.
    if (!(size.width >= 1.0 && size.height >= 1.0)) return fail("the render size is empty");
    IsfReadResult read = readIsfFile(path);
    if (!read.document) return fail(read.error.text());
    // Its shaders and textures are made at once: without a context the first GL call would end
    // the program.
    if (!currentNativeGLContext()) return fail("no GL context is current to make it in");

    std::shared_ptr<CompositionSource> source(new CompositionSource());
    source->_MBVideoMemory = videoMemory;
    source->_videoTextureBuffer = std::make_unique<VideoTextureBuffer>();
    source->_videoTextureBuffer->setMaxMemoryMBSize(videoMemory);
    source->_videoTextureBuffer->scaleCacheToSize(float(size.width), float(size.height));
    source->_size = size;
    // Remembered for the destructor, which may free the GL objects directly only while this
    // context is current.
    source->_glContext = currentNativeGLContext();

    IsfError buildError;
    // The document is moved into the renderer, so from here on it is read through
    // renderer->document(). The folder and the image reader go along for the picture files a
    // composition names.
    source->renderer =
        IsfRenderer::create(std::move(*read.document), size, &buildError, folderOf(path), readImportedImage);
    // The half-made source is destroyed on this return with the context still current, so its
    // texture cache is freed at once.
    if (!source->renderer) return fail(buildError.text());

    const IsfDocument& document = source->renderer->document();
    // The answers are worked out once because the inputs are fixed with the document, and hasInput
    // can then be a plain lookup during playback.
    for (unsigned i = 0; i < kNumWellKnownInputs; ++i) {
        const IsfInput* input = document.input(keyForSupportedInput(i));
        source->_hasInput[i] = input && fits(*input, i);
    }
    for (unsigned i = 0; i < 2; ++i) {
        const IsfInput* input = document.input(kImageKeys[i]);
        source->_hasImageInput[i] = input && input->type == IsfInputType::Image;
    }
    source->_hasSupportedInput =
        std::any_of(source->_hasInput.begin(), source->_hasInput.end(), [](bool has) { return has; }) ||
        source->_hasImageInput[0] || source->_hasImageInput[1];
    // Either kind of input, number or picture, is enough to switch the time source's mode.
    source->_timeSource.setSystemTimeIsRenderTime(source->_hasSupportedInput);
    source->_path = path;
    return source;
}

CompositionSource::~CompositionSource()
{
    if (!renderer && !_videoTextureBuffer) return;
    // Usually the last reference goes on the thread that renders, with the context current. When
    // another holder lets it go elsewhere (a hand-over, a panel, the quit), the GL objects wait
    // for the next thread that has their context current.
    if (currentNativeGLContext() == _glContext) {
        openGLDealloc();
        return;
    }
    // Keeps both objects together until they can be freed. Members are destroyed in reverse order,
    // so the cache goes before the renderer, as in openGLDealloc.
    struct GLObjects {
        std::unique_ptr<IsfRenderer> renderer;
        std::unique_ptr<VideoTextureBuffer> textureCache;
    };
    GLReleaseList::retire(_glContext,
                          std::make_shared<GLObjects>(GLObjects{std::move(renderer), std::move(_videoTextureBuffer)}));
}

void CompositionSource::openGLDealloc()
{
    // The objects' own context must be current. Both pointers are null afterwards, which the other
    // methods check before they use them.
    _videoTextureBuffer.reset();
    renderer.reset();
}

void CompositionSource::setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                                     double externalVelocity)
{
    // Stores the time and draws nothing; the next textureInfo renders at it.
    _timeSource.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic);
    _timeSource.setExternalVelocity(externalVelocity);
}

uint32_t CompositionSource::prepareFrames(uint32_t)
{
    // A composition has one frame to offer, the one for the current time, however many are asked
    // for. This matches textureInfo, which refuses any offset but 0.
    return renderer ? 1 : 0;
}

bool CompositionSource::textureInfo(TextureInfo* info, uint32_t frameOffset)
{
    if (!renderer || !_videoTextureBuffer || frameOffset != 0) return false;
    // The cache supplies the buffer, the renderer fills it, and the cache then makes a texture of
    // it. Nothing is reused between calls, so asking twice renders twice.
    const GLuint buffer = _videoTextureBuffer->newImageBuffer();
    if (!buffer) return false;
    // Keeps the composition's clock from going negative: a media time of -0.25 s is drawn as 0.
    const double time = std::max(0.0, _timeSource.mediaRenderTime());
    if (!renderer->renderToTexture(buffer, time)) {
        // A failed render has to give its buffer back, or the cache would lose one with every
        // failing frame.
        _videoTextureBuffer->releaseImageBuffer(buffer);
        ConsoleLogOnce("CompositionSource", _path, "Composition %s cannot draw: %s", _path.c_str(),
                       renderer->lastError().c_str());
        return false;
    }
    const GLuint texture = _videoTextureBuffer->createTextureFrom(buffer, frameNumber());
    if (!texture) return false;
    if (info) *info = TextureInfo{GL_TEXTURE_RECTANGLE, texture};
    return true;
}

bool CompositionSource::bindFrame(uint32_t frameOffset)
{
    TextureInfo info{};
    if (!textureInfo(&info, frameOffset)) return false;
    BindTextureInfo(&info);
    // Kept so that unbindFrame can undo exactly this binding. Call unbindFrame after a true
    // result, and before the next bindFrame, which overwrites the record.
    boundFrame = info;
    return true;
}

void CompositionSource::unbindFrame(uint32_t)
{
    UnbindTextureInfo(&boundFrame);
    boundFrame = {};
}

Size CompositionSource::size()
{
    std::lock_guard locked(_sizeLock);
    return _size;
}

void CompositionSource::setSize(Size size)
{
    // An empty or NaN size is ignored and the old one stays in force.
    if (!(size.width >= 1.0 && size.height >= 1.0)) return;
    {
        // The lock covers _size alone. The cache and the renderer are resized outside it, so it
        // gives no protection against a render on another thread.
        std::lock_guard locked(_sizeLock);
        _size = size;
    }
    if (_videoTextureBuffer) _videoTextureBuffer->scaleCacheToSize(float(size.width), float(size.height));
    if (renderer) renderer->setRenderSize(size);
}

bool CompositionSource::hasInput(uint32_t input)
{
    // The bound check comes first, since the overlay face passes on indices of its own range.
    return input < kNumWellKnownInputs && _hasInput[input];
}

void CompositionSource::setInputToDouble(unsigned input, double value)
{
    if (!hasInput(input) || !renderer) return;
    renderer->setInputValue(keyForSupportedInput(input), value);
}

void CompositionSource::setInputToIndex(unsigned input, long index)
{
    setInputToDouble(input, double(index));
}

void CompositionSource::setInputToValue(unsigned input, const std::any& value)
{
    if (!hasInput(input) || !renderer) return;
    const std::string& key = keyForSupportedInput(input);
    // The type must match exactly: a list of doubles or one double. Anything else in the value,
    // such as an int, a float or a string, leaves the input unchanged.
    if (const auto* numbers = std::any_cast<std::vector<double>>(&value)) {
        const IsfInput* published = renderer->document().input(key);
        // Inputs that are held as pictures take the list as float samples; the others take it as a
        // value of several numbers.
        if (published && published->isImage())
            renderer->setInputSamples(key, std::vector<float>(numbers->begin(), numbers->end()));
        else
            renderer->setInputValue(key, *numbers);
    } else if (const auto* number = std::any_cast<double>(&value)) {
        renderer->setInputValue(key, *number);
    }
}

bool CompositionSource::setNamedValue(const std::string& name, double value)
{
    // Goes by name and bypasses the well-known inputs, which is how keys such as "progress" or
    // "Parameter1" get in. False means there is no renderer or it did not take the value.
    return renderer && renderer->setInputValue(name, value);
}

bool CompositionSource::setNamedImage(const std::string& name, const IsfImage& image)
{
    return renderer && renderer->setInputImage(name, image);
}

bool CompositionSource::publishes(const std::string& name) const
{
    return renderer && renderer->document().input(name) != nullptr;
}

bool CompositionSource::OverlayFace::hasInput(uint32_t input)
{
    // The two picture inputs are not among the well-known ones, so they are answered here before
    // the rest is passed on.
    if (input == kCompositionInputImage1) return source._hasImageInput[0];
    if (input == kCompositionInputImage2) return source._hasImageInput[1];
    return source.hasInput(input);
}

void CompositionSource::OverlayFace::setInputImage(uint32_t input, const CompositionInputImage& image)
{
    if (input != kCompositionInputImage1 && input != kCompositionInputImage2) return;
    const unsigned which = input == kCompositionInputImage1 ? 0 : 1;
    if (!source._hasImageInput[which]) return;
    source.setNamedImage(kImageKeys[which], IsfImage{image.texture.name, image.size, image.flipped});
}

std::shared_ptr<PixelBuffer> CompositionSource::createPreviewImageForFile(const std::string& path)
{
    if (!previewContext || !previewContext->makeCurrent()) return nullptr;
    std::shared_ptr<PixelBuffer> picture;
    {
        // The block ends the source's life before doneCurrent below. Its destructor then still
        // finds the context current and frees the GL objects directly instead of leaving them to
        // the release list.
        std::string error;
        auto source = open(path, Size{kPreviewWidth, kPreviewHeight}, 0, &error);
        if (source) {
            // A random moment from 1 to 58 s, so that thumbnails of one file differ.
            const double time = double(std::rand() % 1024) / 1024.0 * 57.0 + 1.0;
            // The remainder runs from 0 to 1023: 0 gives 1 s, 512 gives 29.5 s and 1023 just under
            // 58 s.
            source->setMediaTime(time, kTimeLogicAbsolute, time, kTimeLogicAbsolute, 1.0);
            TextureInfo frame{};
            if (source->textureInfo(&frame, 0))
                picture = PixelBuffer::create(PixelFormat::BGRA32, int(kPreviewWidth), int(kPreviewHeight));
            if (picture) {
                GLuint framebuffer = 0;
                GLint previous = 0;
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
                // glReadPixels reads from a framebuffer, not from a texture, so the frame is
                // attached to a temporary one and the previous binding restored afterwards.
                glGenFramebuffers(1, &framebuffer);
                glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, frame.name, 0);
                // One row is 640 times 4, or 2560 bytes, already a multiple of 4. Rows are read
                // singly, which turns the picture over and allows for padded rows: row 0 comes
                // from y 479, row 479 from y 0.
                glPixelStorei(GL_PACK_ALIGNMENT, 4);
                // GL's rows start at the bottom; a picture's rows start at the top.
                for (int row = 0; row < picture->height(); ++row)
                    glReadPixels(0, picture->height() - 1 - row, picture->width(), 1, GL_BGRA, GL_UNSIGNED_BYTE,
                                 picture->data() + size_t(row) * picture->rowBytes());
                glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
                glDeleteFramebuffers(1, &framebuffer);
            }
        }
    }
    // Reached whether or not a picture was made. The thread is left without a current context,
    // even if it had another one before the call.
    previewContext->doneCurrent();
    return picture;
}

}  // namespace prasket
