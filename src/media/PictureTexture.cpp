/*
 * Keeps one picture in a texture that the first successful upload makes, later uploads refill and
 * release drops.
 */
#include "media/PictureTexture.h"

#include <QImage>

#include "render/OpenGLTextureRangeKit.h"

namespace prasket {

PictureTexture::PictureTexture() = default;
PictureTexture::~PictureTexture() = default;

bool PictureTexture::upload(const QImage& picture, Size size)
{
    // Size and row length are fixed when the kit is made; a picture with other dimensions needs
    // release() first.
    if (!_kit) {
        if (picture.isNull() || picture.bytesPerLine() <= 0 || size.width <= 0 || size.height <= 0) return false;
        _kit = std::make_unique<OpenGLTextureRangeKit>(size, picture.bytesPerLine(),
                                                       OpenGLTextureRangeKit::PixelOrder::RGBA);
        // Without attributes the kit is dropped, so bind answers false.
        if (!_kit->attributes()) {
            _kit.reset();
            return false;
        }
    }
    _kit->updateWithData(picture.constBits(), 0);
    return true;
}

bool PictureTexture::bind() const
{
    if (!_kit) return false;
    _kit->bind();
    return true;
}

void PictureTexture::unbind() const
{
    if (_kit) _kit->unbind();
}

void PictureTexture::release()
{
    _kit.reset();
}

}  // namespace prasket
