// TextureKit: a texture a bundle fills from bytes it holds in memory. Rows come top row first
// and land flipped, so that texture row 0 is at the bottom. Three forms: a rectangle texture
// with clamp-to-edge wrapping (the texture-range kit), a rectangle texture with clamp wrapping
// (the 2D kit) and a one-dimensional texture (the 1D kit).
//
// The texture is defined from the kit's own storage at creation and replaced from it at each
// update. When the storage cannot be allocated (or would exceed 1 GiB) the kit says so on the
// bundle's log and has no texture: binding and updating it then do nothing, and the bundle draws
// without it; the host goes on.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace prasket::bundle {

class TextureKit {
public:
    enum class Kind { Range, Texture2D, Texture1D };

    // rowBytes 0 means width x 4; rows narrower than width x 4 bytes hold three samples per
    // pixel. Four-sample bytes are blue, green, red, alpha when pixelOrderReversed, else red,
    // green, blue, alpha. Fractions of the size are dropped.
    TextureKit(Kind kind, float width, float height, int32_t rowBytes, bool pixelOrderReversed);
    // Bytes in red, green, blue(, alpha) order.
    static TextureKit nsImageCompatible(Kind kind, float width, float height, int32_t rowBytes)
    {
        return TextureKit(kind, width, height, rowBytes, false);
    }
    ~TextureKit();
    TextureKit(TextureKit&& other) noexcept;
    TextureKit(const TextureKit&) = delete;
    TextureKit& operator=(const TextureKit&) = delete;
    TextureKit& operator=(TextureKit&&) = delete;

    bool valid() const { return _name != 0; }
    GLenum target() const { return _target; }
    GLuint name() const { return _name; }
    uint32_t samplesPerPixel() const { return _samplesPerPixel; }
    GLenum format() const { return _format; }
    GLenum type() const { return _type; }
    uint32_t width() const { return _width; }
    uint32_t height() const { return _height; }
    uint32_t rowBytes() const { return _rowBytes; }
    size_t storageSize() const { return _storage.size(); }
    GLint unpackAlignment() const { return _samplesPerPixel == 4 ? 4 : 1; }

    // Copies rowBytes x height bytes, flipped, into the storage and uploads them; the texture
    // stays bound. The unpack state is as it was before.
    void updateWithData(const uint8_t* pixels);
    void bind() const;
    void unbind() const;

private:
    void beginUnpack();
    void endUnpack() const;

    GLenum _target;
    GLuint _name = 0;
    uint32_t _samplesPerPixel;
    GLenum _format;
    GLenum _type;
    uint32_t _width;
    uint32_t _height;
    uint32_t _rowBytes;
    std::vector<uint8_t> _storage;
    GLint _savedAlignment = 0;
    GLint _savedRowLength = 0;
};

}  // namespace prasket::bundle
