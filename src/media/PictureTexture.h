// The texture of a picture kept in memory (8-bit RGBA, first row at the top), shared by the
// sources that show pictures: made on the first upload, replaced by nothing until released.
// Display-link thread, with the renderer's GL context current; release with a context current.
#pragma once

#include <memory>

#include "render/Geometry.h"

class QImage;

namespace prasket {

class OpenGLTextureRangeKit;

class PictureTexture {
public:
    PictureTexture();
    ~PictureTexture();
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;

    // Uploads the picture (of `size` pixels, Format_RGBA8888), making the texture on the first
    // call; answers whether the texture exists. A picture without rows or size makes none.
    bool upload(const QImage& picture, Size size);
    bool created() const { return _kit != nullptr; }
    // Binds the texture; false when there is none.
    bool bind() const;
    void unbind() const;
    void release();

private:
    std::unique_ptr<OpenGLTextureRangeKit> _kit;
};

}  // namespace prasket
