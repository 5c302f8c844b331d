/*
 * Decodes a picture file completely into 8-bit RGBA frames, then serves one texture showing the
 * frame that the clock calls for. The factory path runs from create through sourceWithFile to
 * loadFile, which fills the frames, their times and the clock's duration without touching GL.
 * During playback setMediaTime moves the clock, prepareFrames asks frameForTime for an index and
 * uploads if needed, and bindFrame then makes the texture current. _frameTimes is filled only for
 * animations and then runs parallel to _frames.
 */
#include "media/ImageSource.h"

#include <QImageReader>

#include <algorithm>
#include <mutex>

#include "media/GIFParser.h"
#include "media/ImageUtils.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

const MediaSourceClassFor<ImageSource> imageSourceClass("ImageSource");

constexpr float kDefaultFrameDelay = 1.0f / 60.0f;

// Gives "gif" for "/a/Clip.GIF" and nothing for "/a.b/clip", where the last dot belongs to a
// folder.
std::string lowerCaseExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

void ImageSource::load()
{
    static std::once_flag once;
    // The registry is given the address of a static object, which stays valid for the rest of the
    // run; call_once keeps repeated calls from registering it twice.
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&imageSourceClass); });
}

const MediaSourceClass& ImageSource::mediaSourceClass()
{
    return imageSourceClass;
}

std::vector<std::string> ImageSource::supportedFileExtensions()
{
    // Asked on every factory lookup; the decoder's plug-ins do not change while the program runs.
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> list;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            list.push_back(format.toLower().toStdString());
        return list;
    }();
    return extensions;
}

// There is no check after reading, because a null image passes through both helpers as null and
// comes out as a null buffer.
std::shared_ptr<PixelBuffer> ImageSource::createPreviewImageForFile(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    return ImageUtils::bgraPixelBuffer(ImageUtils::textureForm(reader.read()));
}

// The context, size and memory arguments are not used: loading only decodes, and the texture is
// made later by prepareFrames.
std::shared_ptr<MediaSource> ImageSource::create(const std::string& path, RenderContext*, Size, uint32_t)
{
    return sourceWithFile(path);
}

std::shared_ptr<ImageSource> ImageSource::sourceWithFile(const std::string& path)
{
    // The constructor is private, so make_shared cannot reach it and the object is created with
    // new.
    std::shared_ptr<ImageSource> source(new ImageSource(path));
    if (!source->loadFile()) return nullptr;
    return source;
}

std::string ImageSource::whyUnreadable(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // The size is asked for without decoding the pixels, so it can be had for a picture that is
    // too large to decode.
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    // The reader refuses to decode an image whose pixels in their decoded form exceed its
    // allocation limit; a form it cannot tell yet counts as 32 bits a pixel.
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // Worked in doubles so that large sides cannot overflow. A picture of 20000 x 10000 at 32 bits
    // is 800,000,000 bytes, about 762.9 MB, which a limit of 256 would refuse.
    const double megabytes = double(size.width()) * double(size.height()) * bits / 8.0 / (1024.0 * 1024.0);
    const int limit = QImageReader::allocationLimit();
    // A limit of 0 means that the reader has none, so size cannot be the reason.
    if (limit <= 0 || megabytes <= limit) return {};
    return "the picture is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
           " pixels, too large to open (" + std::to_string(int(megabytes)) + " MB decoded, at most " +
           std::to_string(limit) + " MB); make it smaller";
}

bool ImageSource::loadFile()
{
    QImageReader reader(QString::fromStdString(_path));
    const QImage first = reader.read();
    if (first.isNull()) return false;
    // Alpha is read from the decoded image, because textureForm turns it into a format that has an
    // alpha channel whatever the picture had.
    _hasAlpha = first.hasAlphaChannel();
    _size = {static_cast<double>(first.width()), static_cast<double>(first.height())};
    _frames.push_back(ImageUtils::textureForm(first));
    if (_frames.back().isNull()) return false;

    // Only files named .gif are read past the first frame; other formats that can animate are
    // shown as a still picture.
    if (lowerCaseExtension(_path) == "gif" && reader.supportsAnimation()) {
        // The decoder reports each frame's own delay, in milliseconds, right after reading it.
        std::vector<float> reported{static_cast<float>(std::max(reader.nextImageDelay(), 0)) / 1000.0f};
        while (reader.canRead()) {
            const QImage frame = reader.read();
            // A later frame that cannot be decoded ends the animation there, and the frames
            // already read are kept.
            if (frame.isNull()) break;
            _frames.push_back(ImageUtils::textureForm(frame));
            reported.push_back(static_cast<float>(std::max(reader.nextImageDelay(), 0)) / 1000.0f);
        }
        if (_frames.size() > 1) {
            float delay = kDefaultFrameDelay;
            // A delay found by the parser replaces the decoder's values for the whole animation: 5
            // frames at a stated 0.1 s give five equal times and a duration of 0.5 s.
            const bool stated = GIFParser(_path).parseForFrameDelay(&delay);
            if (stated && delay <= 0.0f) delay = kDefaultFrameDelay;
            _frameTimes = stated ? std::vector<float>(_frames.size(), delay) : reported;
        }
    }
    // The duration is the sum of the frame times, the same span that frameForTime walks. A still
    // picture leaves the clock's duration alone.
    if (_frames.size() > 1) {
        double total = 0.0;
        for (float time : _frameTimes)
            total += time;
        _timeSource.setDuration(total);
    }
    return true;
}

void ImageSource::setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                               double externalVelocity)
{
    _timeSource.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic);
    _timeSource.setExternalVelocity(externalVelocity);
}

// Spans include their start and exclude their end. With times 0.25, 0.5 and 0.25, a render time of
// 0.25 gives frame 1, 0.75 gives frame 2, and 1.0 falls past the end and gives 0. A frame of zero
// length holds no time and is passed over.
int ImageSource::frameForTime() const
{
    if (_frameTimes.empty()) return 0;
    const double time = _timeSource.mediaRenderTime();
    double end = 0.0;
    for (size_t i = 0; i < _frameTimes.size(); ++i) {
        end += _frameTimes[i];
        if (time < end) return static_cast<int>(i);
    }
    return 0;
}

unsigned ImageSource::prepareFrames(unsigned)
{
    if (_frames.empty()) return 0;
    // A still picture is uploaded once; an animation only when the shown frame changes.
    const int frame = _frames.size() > 1 ? frameForTime() : 0;
    // The created test is what brings about the first upload, since _currentFrame starts at 0 and
    // would already match frame 0.
    if (_texture.created() && frame == _currentFrame) return 1;
    _currentFrame = frame;
    return _texture.upload(_frames[static_cast<size_t>(frame)], _size) ? 1 : 0;
}

bool ImageSource::bindFrame(unsigned frameOffset)
{
    // prepareFrames offers at most one frame, so offset 0 is the only one that can be bound.
    return frameOffset == 0 && _texture.bind();
}

void ImageSource::unbindFrame(unsigned frameOffset)
{
    if (frameOffset == 0) _texture.unbind();
}

// Only the texture goes; the decoded frames stay in memory with the source.
void ImageSource::openGLDealloc()
{
    _texture.release();
}

}  // namespace prasket
