/*
 * Shows the cover picture stored in an mp3 or m4a file as a single still frame. Both kinds get the
 * picture from coverArtOfFile, put it into the shared cover and then raise its loaded flag. The
 * drawing side checks that flag before it touches the picture, so size and prepareFrames can be
 * called while a load is still running. prepareFrames hands the picture to the texture, and
 * bindFrame works from the texture alone.
 */
#include "media/AlbumArtSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <thread>

#include "media/ImageUtils.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

const MediaSourceClassFor<AlbumArtMP3Source> mp3Class("AlbumArtMP3Source");
const MediaSourceClassFor<AlbumArtM4ASource> m4aClass("AlbumArtM4ASource");

constexpr Size kSizeWithoutPicture{128, 128};

}  // namespace

QImage coverArtOfFile(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
    QImage picture;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        // A flagged stream without bytes is passed over; the first one with bytes ends the search,
        // even if they then fail to decode.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0) continue;
        // fromData decodes into pixels the QImage owns, so the picture stays valid after the close
        // below frees the packet.
        picture = QImage::fromData(stream->attached_pic.data, stream->attached_pic.size);
        break;
    }
    avformat_close_input(&format);
    return picture.isNull() ? picture : ImageUtils::textureForm(picture);
}

AlbumArtSource::AlbumArtSource(std::string path) : _path(std::move(path)), _cover(std::make_shared<Cover>()) {}

std::shared_ptr<PixelBuffer> AlbumArtSource::createPreviewImageForFile(const std::string& path)
{
    return ImageUtils::bgraPixelBuffer(coverArtOfFile(path));
}

void AlbumArtSource::setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                                  double externalVelocity)
{
    _timeSource.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic);
    _timeSource.setExternalVelocity(externalVelocity);
}

Size AlbumArtSource::size()
{
    // Pairs with the release store made after the picture is written. Until then, and for a file
    // without a picture, the answer is 128 by 128.
    if (!_cover->loaded.load(std::memory_order_acquire)) return kSizeWithoutPicture;
    std::lock_guard<std::mutex> guard(_cover->lock);
    if (_cover->picture.isNull()) return kSizeWithoutPicture;
    return {static_cast<double>(_cover->picture.width()), static_cast<double>(_cover->picture.height())};
}

unsigned AlbumArtSource::prepareFrames(unsigned)
{
    // The picture is uploaded once; later frames only bind it.
    if (_texture.created()) return 1;
    if (!_cover->loaded.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> guard(_cover->lock);
    const Size pictureSize{static_cast<double>(_cover->picture.width()), static_cast<double>(_cover->picture.height())};
    return _texture.upload(_cover->picture, pictureSize) ? 1 : 0;
}

bool AlbumArtSource::bindFrame(unsigned frameOffset)
{
    return frameOffset == 0 && _texture.bind();
}

void AlbumArtSource::unbindFrame(unsigned frameOffset)
{
    if (frameOffset == 0) _texture.unbind();
}

void AlbumArtSource::openGLDealloc()
{
    _texture.release();
}

void AlbumArtMP3Source::load()
{
    static std::once_flag once;
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&mp3Class); });
}

const MediaSourceClass& AlbumArtMP3Source::mediaSourceClass()
{
    return mp3Class;
}

std::shared_ptr<MediaSource> AlbumArtMP3Source::create(const std::string& path, RenderContext*, Size, uint32_t)
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<MediaSource>(new AlbumArtMP3Source(path));
}

AlbumArtMP3Source::AlbumArtMP3Source(std::string path) : AlbumArtSource(std::move(path))
{
    // The loader keeps only the cover alive, so the picture it writes never goes with the source.
    _loader = std::thread([cover = _cover, filePath = _path] {
        QImage picture = coverArtOfFile(filePath);
        {
            std::lock_guard<std::mutex> guard(cover->lock);
            cover->picture = std::move(picture);
        }
        // Raised for a null picture too, so isMediaAlmostReady turns true even when the file has
        // no cover.
        cover->loaded.store(true, std::memory_order_release);
    });
}

void AlbumArtMP3Source::prepareForEject()
{
    // Once joined, the thread is no longer joinable, so a second call does nothing.
    if (_loader.joinable()) _loader.join();
}

AlbumArtMP3Source::~AlbumArtMP3Source()
{
    // Destroying a std::thread that is still joinable ends the program; this covers a source that
    // was never ejected.
    if (_loader.joinable()) _loader.join();
}

void AlbumArtM4ASource::load()
{
    static std::once_flag once;
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&m4aClass); });
}

const MediaSourceClass& AlbumArtM4ASource::mediaSourceClass()
{
    return m4aClass;
}

std::shared_ptr<MediaSource> AlbumArtM4ASource::create(const std::string& path, RenderContext*, Size, uint32_t)
{
    return std::shared_ptr<MediaSource>(new AlbumArtM4ASource(path));
}

AlbumArtM4ASource::AlbumArtM4ASource(std::string path) : AlbumArtSource(std::move(path))
{
    // No lock is needed during construction, and create returns with the cover already loaded.
    _cover->picture = coverArtOfFile(_path);
    _cover->loaded.store(true, std::memory_order_release);
}

}  // namespace prasket
