/*
 * Keeps the settings of the text, image and composition overlays, turns the first two into GL
 * textures and hands one draw record per overlay and frame to the effect units controller. The
 * update and needs calls compare a value with the stored one, keep the new one and answer whether
 * it changed. Costly work is put off: setters mark the text or picture stale, and the next
 * renderAtTime rasterises or decodes it, so that call needs the GL context current. The
 * composition differs, being made as soon as its path is set. OverlayRenderer passes the output
 * size and each call on to the text and image renderers, which share no state with each other.
 */
#include "overlays/OverlayRenderer.h"

#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <cstring>

#include "overlays/GIFFrameDelays.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/TextRaster.h"
#include "render/OpenGLInfo.h"

namespace prasket {

namespace {

// Start value of counters and enabled flags. A first real value differs from it, so it is reported
// as a change.
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// Gives null for null units and for units of another class; the renderers take a null controller
// as nothing to draw.
OverlayEffectUnitsController* controllerOf(RenderOverlayEffectUnits* units)
{
    return dynamic_cast<OverlayEffectUnitsController*>(units);
}

// Stores a changed value and says so.
template <typename T>
bool store(T& field, T value)
{
    if (field == value) return false;
    field = value;
    return true;
}

// Asking also records the count: a second call with the same count answers false, so the caller
// has to act on the first true.
bool storeCounter(uint32_t& field, uint32_t count)
{
    return store(field, count);
}

// The pixels are rows of width * 4 bytes without gaps, in RGBA order. Returns null when the kit
// got no attributes, and the callers then draw nothing.
std::unique_ptr<OpenGLTextureRangeKit> textureFor(int width, int height, const void* pixels)
{
    auto kit = std::make_unique<OpenGLTextureRangeKit>(Size{double(width), double(height)}, long(width) * 4,
                                                       OpenGLTextureRangeKit::PixelOrder::RGBA);
    if (!kit->attributes()) return nullptr;
    kit->updateWithData(pixels);
    return kit;
}

}  // namespace

// ---- Text ----

void TextOverlayRenderer::reset()
{
    _text.clear();
    _font.clear();
    _trk.reset();
    _textureSize = {};
    // Values that real settings are not expected to have, so the next update stores each field and
    // reports a change. The output size is not reset and stays in force.
    _enabled = _textCount = _fontCount = kUnset;
    _red = _green = _blue = _height = _x = _y = _opacity = -1.0;
    initOverlayEffectAttributes(&_effect);
    _needsRedraw = true;
    _fontRenderScale = 1.0;
}

void TextOverlayRenderer::setOutputSize(Size size)
{
    // The output width goes into the rasterising, so a new size makes the texture stale; an equal
    // size must not cost a rebuild.
    if (size.width == _outputSize.width && size.height == _outputSize.height) return;
    _outputSize = size;
    _needsRedraw = true;
}

bool TextOverlayRenderer::needsNewText(uint32_t count)
{
    return storeCounter(_textCount, count);
}
bool TextOverlayRenderer::needsNewFont(uint32_t count)
{
    return storeCounter(_fontCount, count);
}

void TextOverlayRenderer::setText(const std::string& text)
{
    _text = text;
    _needsRedraw = true;
}

void TextOverlayRenderer::setFont(const std::string& font)
{
    _font = font;
    _needsRedraw = true;
}

// Colour and height are baked into the texture and make it stale; position, opacity and effect are
// read at each draw and need no rebuild. The caller learns of both kinds through the result.
bool TextOverlayRenderer::updatedTextAttributes(const TextOverlayAttributes* a)
{
    if (!a) return false;
    bool changed = store(_enabled, a->_textOverlayEnabled);
    bool look = store(_red, a->_colorRed);
    // The |= form evaluates its right side whatever look holds. With || a changed red would leave
    // green, blue and height unstored.
    look |= store(_green, a->_colorGreen);
    look |= store(_blue, a->_colorBlue);
    look |= store(_height, a->_textOverlayHeight);
    if (look) _needsRedraw = true;
    changed |= look;
    changed |= store(_x, a->_textOverlayX);
    changed |= store(_y, a->_textOverlayY);
    changed |= store(_opacity, a->_textOverlayOpacity);
    if (!isEqualOverlayEffectAttributes(&_effect, &a->_textEffectAttributes)) {
        copyOverlayEffectAttributes(&a->_textEffectAttributes, &_effect);
        changed = true;
    }
    return changed;
}

bool TextOverlayRenderer::requiresDepthBuffer(OverlayEffectUnitsController* controller) const
{
    return controller && _enabled == 1 && _opacity > 0.0 &&
           controller->requiresDepthBuffer(int32_t(_effect.fxSelectTag));
}

// Replaces the texture from the current text, font, colours and sizes. Empty text or an empty
// raster leaves no texture, which renderAtTime takes as nothing to draw.
void TextOverlayRenderer::rebuild()
{
    // Cleared before the work, so a text that cannot be rasterised is not tried again at every
    // frame but waits for the next change.
    _needsRedraw = false;
    _trk.reset();
    _textureSize = {};
    _fontRenderScale = 1.0;
    if (_text.empty()) return;
    TextRasterRequest request;
    request.text = _text;
    request.font = _font;
    request.outputWidth = _outputSize.width;
    request.height = _height;
    request.red = _red;
    request.green = _green;
    request.blue = _blue;
    request.maxTextureSize = GetOpenGLInfo()->maxTextureSize;
    const RasterisedText raster = rasteriseOverlayText(request);
    if (raster.width <= 0 || raster.height <= 0) return;
    _fontRenderScale = raster.fontRenderScale;
    _trk = textureFor(raster.width, raster.height, raster.pixels.data());
    if (_trk) _textureSize = {double(raster.width), double(raster.height)};
}

void TextOverlayRenderer::renderAtTime(double time, OverlayEffectUnitsController* controller)
{
    // Comes before the enabled test: text changed while the overlay is off is rasterised at the
    // next call too, and is ready when it is switched on.
    if (_needsRedraw) rebuild();
    if (_enabled != 1 || !_trk || !controller) return;
    OverlayEffectRenderAttributes record;
    record.time = time;
    record.values[0] = float(_effect.fxValue1);
    record.outputRect = {0.0, 0.0, _outputSize.width, _outputSize.height};
    record.textureRect = {0.0, 0.0, _textureSize.width, _textureSize.height};
    record.textureInfo = {_trk->target(), _trk->name()};
    record.overlayType = 0;
    record.opacity = float(_opacity);
    record.x = float(_x);
    record.y = float(_y);
    // Text shrunk to fit the texture size is drawn at the size its font size asks for.
    record.scale = float(1.0 / _fontRenderScale);
    record.slot = 0;
    controller->renderEffect(int32_t(_effect.fxSelectTag), &record);
}

// ---- Image ----

void ImageOverlayRenderer::reset()
{
    // With _wasEnabled unset, the next render sees a change of the enabled flag and restarts the
    // animation clock.
    _enabled = _imageCount = _wasEnabled = kUnset;
    _opacity = _width = _positionX = _positionY = -1.0;
    initOverlayEffectAttributes(&_effect);
    _trk.reset();
    _graphicPath.clear();
    _reader.reset();
    _readerFrame = -1;
    _loadTime = 0.0;
    _numFrames = 1;
    _frameTimes.clear();
    _animationDuration = 0.0f;
    _currentFrame = -1;
    _loopCount = _currentLoop = 0;
    _hasNewImage = false;
    // A placeholder until updateTRK learns the size of a picture.
    _graphicSize = {320, 240};
}

bool ImageOverlayRenderer::needsNewGraphic(uint32_t count)
{
    return storeCounter(_imageCount, count);
}

// Nothing is read here. Setting the same path again also causes a reload, which picks up a file
// whose contents changed.
void ImageOverlayRenderer::setGraphicPath(const std::string& path)
{
    _graphicPath = path;
    _hasNewImage = true;
}

bool ImageOverlayRenderer::updatedGraphicsAttributes(const GraphicOverlayAttributes* a)
{
    if (!a) return false;
    bool changed = store(_enabled, a->_imageOverlayEnabled);
    changed |= store(_opacity, a->_imageOverlayOpacity);
    changed |= store(_width, a->_imageOverlayWidth);
    changed |= store(_positionX, a->_imageOverlayPositionX);
    changed |= store(_positionY, a->_imageOverlayPositionY);
    if (!isEqualOverlayEffectAttributes(&_effect, &a->_imageEffectAttributes)) {
        copyOverlayEffectAttributes(&a->_imageEffectAttributes, &_effect);
        changed = true;
    }
    return changed;
}

bool ImageOverlayRenderer::requiresDepthBuffer(OverlayEffectUnitsController* controller) const
{
    return controller && _enabled == 1 && _opacity > 0.0 &&
           controller->requiresDepthBuffer(int32_t(_effect.fxSelectTag));
}

int32_t ImageOverlayRenderer::frameForTime(double time) const
{
    double sum = 0.0;
    for (size_t index = 0; index < _frameTimes.size(); ++index) {
        sum += double(_frameTimes[index]);
        if (sum > time) return int32_t(index);
    }
    return 0;
}

// The reader only moves forward. From frame 1, asking for 3 decodes 2 and 3; asking for 1 or 0
// opens the file anew and decodes from its start, as happens when an animation wraps round.
QImage ImageOverlayRenderer::readFrame(int32_t index)
{
    if (!_reader || index <= _readerFrame) {
        _reader = std::make_unique<QImageReader>(QString::fromStdString(_graphicPath));
        _readerFrame = -1;
    }
    QImage frame;
    while (_readerFrame < index) {
        frame = _reader->read();
        if (frame.isNull()) {
            // A failed reader is dropped, so the next request starts again with a fresh one.
            _reader.reset();
            return {};
        }
        ++_readerFrame;
    }
    return frame;
}

// Straight-alpha RGBA rows of the picture's size; a frame of another size is cropped or padded.
bool ImageOverlayRenderer::uploadFrame(const QImage& picture)
{
    const int width = int(_graphicSize.width), height = int(_graphicSize.height);
    if (picture.isNull() || width <= 0 || height <= 0) return false;
    QImage frame = picture.convertToFormat(QImage::Format_RGBA8888);
    if (frame.width() != width || frame.height() != height) frame = frame.copy(0, 0, width, height);
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
    for (int row = 0; row < height; ++row)
        std::memcpy(rows.data() + size_t(row) * size_t(width) * 4, frame.constScanLine(row), size_t(width) * 4);
    // Later frames reuse the first frame's texture. That relies on _graphicSize staying the same
    // between loads; updateTRK drops the texture before it sets another size.
    if (!_trk) {
        _trk = textureFor(width, height, rows.data());
        return bool(_trk);
    }
    _trk->updateWithData(rows.data());
    return true;
}

// Forgets the old picture and loads the one at _graphicPath. A still picture is uploaded here; for
// an animation only the delays are gathered, and renderAtTime decodes the frames as they fall due.
// An empty path or unreadable file leaves no texture.
void ImageOverlayRenderer::updateTRK(double time)
{
    _trk.reset();
    _reader.reset();
    _readerFrame = -1;
    _frameTimes.clear();
    _loadTime = time;
    _numFrames = 1;
    _loopCount = _currentLoop = 0;
    _animationDuration = 0.0f;
    _currentFrame = -1;
    if (_graphicPath.empty()) return;

    QImageReader reader(QString::fromStdString(_graphicPath));
    if (!reader.canRead()) return;
    if (reader.size().isValid()) _graphicSize = {double(reader.size().width()), double(reader.size().height())};
    const bool gif = QFileInfo(QString::fromStdString(_graphicPath)).suffix().toLower() == QLatin1String("gif");
    if (gif && reader.supportsAnimation() && reader.imageCount() > 1) {
        // The reader answers -1 for a file that loops for ever, 0 for one without a loop
        // extension (which plays once) and otherwise the repeats after the first play.
        const int loops = reader.loopCount();
        // Turns repeats into total plays, with 0 for no end: -1 becomes 0, 0 becomes 1 and 2
        // becomes 3.
        _loopCount = loops < 0 ? 0 : loops + 1;
        // The file's own delays where it can be read, since the reader turns a delay of 0 into
        // one of its own; such a frame is shown for one refresh.
        const std::optional<std::vector<double>> delays = gifFrameDelays(_graphicPath);
        // Decodes the whole file once to count its readable frames and collect a delay for each. A
        // damaged frame ends the animation there, and those before it still play.
        while (reader.canRead()) {
            if (reader.read().isNull()) break;
            const size_t index = _frameTimes.size();
            const double delay = delays && index < delays->size() ? (*delays)[index] : reader.nextImageDelay() / 1000.0;
            _frameTimes.push_back(delay > 0.0 ? float(delay) : 0.016666668f);
            _animationDuration += _frameTimes.back();
        }
        _numFrames = int32_t(_frameTimes.size());
        // No texture exists yet: _currentFrame is -1, so the next step of renderAtTime uploads the
        // first frame due.
        if (_numFrames > 1) return;
        _frameTimes.clear();
        _animationDuration = 0.0f;
        _numFrames = 1;
    }
    // Also reached by a GIF with fewer than two readable frames. The first reader may have been
    // read to its end, so a new one starts at the beginning.
    QImageReader still(QString::fromStdString(_graphicPath));
    const QImage picture = still.read();
    if (picture.isNull()) return;
    _graphicSize = {double(picture.width()), double(picture.height())};
    uploadFrame(picture);
}

void ImageOverlayRenderer::renderAtTime(double time, OverlayEffectUnitsController* controller)
{
    // While the overlay is off the flag stays set, and the file is not opened until it is enabled.
    if (_enabled == 1 && _hasNewImage) {
        _hasNewImage = false;
        updateTRK(time);
        _loadTime = time;
    }
    // Switching on or off restarts the animation, and so does a time earlier than the load time,
    // which keeps elapsed from going negative in the frame search.
    if (_wasEnabled != _enabled || _loadTime > time) {
        _wasEnabled = _enabled;
        _loadTime = time;
    }
    if (_numFrames >= 2) {
        if (_enabled != 1) return;
        const double elapsed = time - _loadTime;
        const double duration = double(_animationDuration);
        int32_t frame = duration > 0.0 ? frameForTime(std::fmod(elapsed, duration)) : 0;
        // Counts outside this range repeat without end. With 2 plays of 1.5 seconds, elapsed 3.0
        // gives loop 2, which reaches the count, and the last frame is held.
        if (_loopCount >= 1 && _loopCount <= 65534 && duration > 0.0) {
            _currentLoop = int32_t(std::floor(elapsed / duration));
            if (_currentLoop >= _loopCount) frame = _numFrames - 1;
        }
        if (frame != _currentFrame && frame >= 0) {
            // Set before decoding, so a frame that fails is not tried again at each refresh; the
            // picture already in the texture stays up meanwhile.
            _currentFrame = frame;
            uploadFrame(readFrame(frame));
        }
    }
    if (_enabled != 1 || !controller || !_trk) return;
    // Makes the drawn width depend on the output and not on the picture's resolution. For width 1,
    // output 1920 and picture 480 the scale is 0.5 * 4 = 2, which draws 960 pixels, half the
    // output.
    const double scale = _outputSize.width > 0 && _graphicSize.width > 0
                             ? _width * 0.5 * (_outputSize.width / _graphicSize.width)
                             : _width;
    OverlayEffectRenderAttributes record;
    record.time = time;
    record.values[0] = float(_effect.fxValue1);
    record.outputRect = {0.0, 0.0, _outputSize.width, _outputSize.height};
    record.textureRect = {0.0, 0.0, _graphicSize.width, _graphicSize.height};
    record.textureInfo = {_trk->target(), _trk->name()};
    record.overlayType = 1;
    record.opacity = float(_opacity);
    // Moves a position measured from 0 to 1 onto the record's offset from the centre: 0 gives -1,
    // 0.5 gives 0 and 1 gives 1.
    record.x = float(2.0 * _positionX - 1.0);
    record.y = float(2.0 * _positionY - 1.0);
    record.scale = float(scale);
    record.slot = 1;
    controller->renderEffect(int32_t(_effect.fxSelectTag), &record);
}

// ---- Both ----

OverlayRenderer::OverlayRenderer()
{
    reset();
}

// The size and a loaded composition with its path survive. Forgetting the failed path lets it be
// tried once more.
void OverlayRenderer::reset()
{
    text.reset();
    image.reset();
    _textOverlayOutputChannel = 2;
    _imageOverlayOutputChannel = 2;
    _compositionCount = 0xFFFFFFFFu;
    _compositionEnabled = 0xFFFFFFFFu;
    _compositionOpacity = -1.0;
    _compositionBlendMode = 0;
    _compositionFailedPath.reset();
}

void OverlayRenderer::setSize(Size size)
{
    _size = size;
    text.setOutputSize(size);
    image.setOutputSize(size);
    if (_composition) _composition->setSize(size);
}

bool OverlayRenderer::needsNewQuartzComposition(uint32_t count)
{
    return storeCounter(_compositionCount, count);
}

// No path removes the composition. A path that is already loaded, or that failed last time,
// returns early, so repeated calls neither rebuild it nor retry a bad file.
void OverlayRenderer::setQuartzCompositionOverlayPath(const std::optional<std::string>& path,
                                                      std::shared_ptr<RenderContext>,
                                                      std::shared_ptr<RenderPixelFormat>, Size size)
{
    if (!path) {
        _composition.reset();
        _compositionPath.clear();
        _compositionFailedPath.reset();
        return;
    }
    if (_composition && *path == _compositionPath) return;
    if (!_composition && _compositionFailedPath == path) return;
    _composition.reset();  // the old one goes before the new one takes its GL objects
    _compositionPath.clear();
    _compositionFailedPath.reset();
    // Without a maker the path is recorded as failed too, and is skipped until another path, no
    // path or a reset.
    if (_compositionMaker) _composition = _compositionMaker(*path, size);
    if (_composition)
        _compositionPath = *path;
    else
        _compositionFailedPath = *path;
}

bool OverlayRenderer::updatedQuartzCompositionAttributes(const QuartzCompositionOverlayAttributes* attributes)
{
    if (!attributes) return false;
    bool changed = store(_compositionEnabled, attributes->_quartzCompositionOverlayEnabled);
    // The store stands left of || so that it runs even when an earlier field changed.
    changed = store(_compositionOpacity, attributes->_quartzCompositionOverlayOpacity) || changed;
    return store(_compositionBlendMode, uint32_t(attributes->_quartzCompositionBlendMode)) || changed;
}

bool OverlayRenderer::updatedGraphicsAttributes(const GraphicOverlayAttributes* attributes)
{
    // Null is passed on for the answer false, before the channel below would be read through it.
    if (!attributes) return image.updatedGraphicsAttributes(attributes);
    const bool changed = image.updatedGraphicsAttributes(attributes);
    return store(_imageOverlayOutputChannel, attributes->_imageOverlayOutputChannel) || changed;
}

bool OverlayRenderer::updatedTextAttributes(const TextOverlayAttributes* attributes)
{
    if (!attributes) return text.updatedTextAttributes(attributes);
    const bool changed = text.updatedTextAttributes(attributes);
    return store(_textOverlayOutputChannel, attributes->_textOverlayOutputChannel) || changed;
}

// With units of another class nothing is drawn, but stale text is still rasterised.
void OverlayRenderer::renderTextOverlayAtTime(double time, RenderOverlayEffectUnits* units)
{
    text.renderAtTime(time, controllerOf(units));
}

void OverlayRenderer::renderImageOverlayAtTime(double time, RenderOverlayEffectUnits* units)
{
    image.renderAtTime(time, controllerOf(units));
}

bool OverlayRenderer::textOverlayRequiresDepthBuffer(RenderOverlayEffectUnits* units)
{
    return text.requiresDepthBuffer(controllerOf(units));
}

bool OverlayRenderer::graphicOverlayRequiresDepthBuffer(RenderOverlayEffectUnits* units)
{
    return image.requiresDepthBuffer(controllerOf(units));
}

}  // namespace prasket
