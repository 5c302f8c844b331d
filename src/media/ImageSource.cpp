#include "media/ImageSource.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "media/GIFParser.h"
#include "media/ImageUtils.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

const MediaSourceClassFor<ImageSource> imageSourceClass("ImageSource");

constexpr float kDefaultFrameDelay = 1.0f / 60.0f;

std::string lowerCaseExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The form every frame is kept in for upload: 8-bit samples, RGBA in memory.
QImage uploadForm(const QImage& image)
{
    const QImage eightBit = ImageUtils::convertTo8BitImage(image);
    return (eightBit.isNull() ? image : eightBit).convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

void ImageSource::load()
{
    static std::once_flag once;
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&imageSourceClass); });
}

const MediaSourceClass& ImageSource::mediaSourceClass()
{
    return imageSourceClass;
}

std::vector<std::string> ImageSource::supportedFileExtensions()
{
    std::vector<std::string> extensions;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        extensions.push_back(format.toLower().toStdString());
    return extensions;
}

std::shared_ptr<PixelBuffer> ImageSource::createPreviewImageForFile(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    // ARGB32 lies in memory as B, G, R, A on the little-endian machines we run on.
    const QImage bgra = uploadForm(image).convertToFormat(QImage::Format_ARGB32);
    auto preview = PixelBuffer::create(PixelFormat::BGRA32, bgra.width(), bgra.height());
    if (!preview) return nullptr;
    const size_t rowLength = static_cast<size_t>(bgra.width()) * 4;
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(preview->data() + static_cast<size_t>(y) * preview->rowBytes(), bgra.constScanLine(y), rowLength);
    return preview;
}

std::shared_ptr<MediaSource> ImageSource::create(const std::string& path, RenderContext*, Size, uint32_t)
{
    return sourceWithFile(path);
}

std::shared_ptr<ImageSource> ImageSource::sourceWithFile(const std::string& path)
{
    std::shared_ptr<ImageSource> source(new ImageSource(path));
    if (!source->loadFile()) return nullptr;
    return source;
}

ImageSource::ImageSource(std::string path) : _path(std::move(path)) {}

ImageSource::~ImageSource() = default;

bool ImageSource::loadFile()
{
    QImageReader reader(QString::fromStdString(_path));
    const QImage first = reader.read();
    if (first.isNull()) return false;
    _hasAlpha = first.hasAlphaChannel();
    _size = {static_cast<double>(first.width()), static_cast<double>(first.height())};
    _frames.push_back(uploadForm(first));
    if (_frames.back().isNull()) return false;

    if (lowerCaseExtension(_path) == "gif" && reader.supportsAnimation()) {
        // The decoder reports each frame's own delay, in milliseconds, right after reading it.
        std::vector<float> reported{static_cast<float>(std::max(reader.nextImageDelay(), 0)) / 1000.0f};
        while (reader.canRead()) {
            const QImage frame = reader.read();
            if (frame.isNull()) break;
            _frames.push_back(uploadForm(frame));
            reported.push_back(static_cast<float>(std::max(reader.nextImageDelay(), 0)) / 1000.0f);
        }
        if (_frames.size() > 1) {
            float delay = kDefaultFrameDelay;
            const bool stated = GIFParser(_path).parseForFrameDelay(&delay);
            if (stated && delay <= 0.0f) delay = kDefaultFrameDelay;
            _frameTimes = stated ? std::vector<float>(_frames.size(), delay) : reported;
        }
    }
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
    const bool animated = _frames.size() > 1;
    const int frame = animated ? frameForTime() : 0;
    if (_textureCreated && frame == _currentFrame) return 1;
    _currentFrame = frame;
    const QImage& picture = _frames[static_cast<size_t>(frame)];
    if (!_textureCreated) {
        if (picture.bytesPerLine() <= 0 || _size.width <= 0 || _size.height <= 0) return 0;
        _textureRangeKit = std::make_unique<OpenGLTextureRangeKit>(_size, picture.bytesPerLine(),
                                                                   OpenGLTextureRangeKit::PixelOrder::RGBA);
        if (!_textureRangeKit->attributes()) {
            _textureRangeKit.reset();
            return 0;
        }
        _textureCreated = true;
    }
    _textureRangeKit->updateWithData(picture.constBits(), 0);
    return 1;
}

bool ImageSource::bindFrame(unsigned frameOffset)
{
    if (frameOffset != 0 || _frames.empty() || !_textureRangeKit) return false;
    _textureRangeKit->bind();
    return _textureCreated;
}

void ImageSource::unbindFrame(unsigned frameOffset)
{
    if (frameOffset == 0 && _textureRangeKit) _textureRangeKit->unbind();
}

void ImageSource::openGLDealloc()
{
    _textureRangeKit.reset();
    _textureCreated = false;
}

}  // namespace prasket
