#include "kit/TextureKit.h"

#include <cstring>
#include <new>
#include <utility>

#include "kit/BundleFrame.h"

namespace prasket::bundle {

namespace {
// Larger storage is treated as an allocation that failed: no bundle picture comes near it, and a
// damaged size must not take the host's memory.
constexpr uint64_t kMaxStorageBytes = uint64_t(1) << 30;

uint32_t wholePixels(float value)
{
    return value > 0 ? uint32_t(value) : 0;
}
}  // namespace

TextureKit::TextureKit(Kind kind, float width, float height, int32_t rowBytes, bool pixelOrderReversed)
    : _target(kind == Kind::Texture1D ? GL_TEXTURE_1D : GL_TEXTURE_RECTANGLE_ARB),
      _width(wholePixels(width)),
      _height(wholePixels(height))
{
    _samplesPerPixel = rowBytes != 0 && int64_t(_width) * 4 > rowBytes ? 3 : 4;
    _format = _samplesPerPixel == 4 ? (pixelOrderReversed ? GL_BGRA : GL_RGBA) : GL_RGB;
    _type = _samplesPerPixel == 4 ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
    _rowBytes = rowBytes > 0 ? uint32_t(rowBytes) : _width * _samplesPerPixel;
    const uint64_t size = uint64_t(_rowBytes) * _height;
    try {
        if (size > kMaxStorageBytes) throw std::bad_alloc();
        _storage.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        logLine("OpenGL Texture Kit: Failure Allocating Memory For Texture Storage");
        return;
    }

    GLint previous = 0;
    glGetIntegerv(kind == Kind::Texture1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_RECTANGLE_ARB, &previous);
    glGenTextures(1, &_name);
    beginUnpack();
    glBindTexture(_target, _name);
    const GLint wrap = kind == Kind::Range ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(_target, GL_TEXTURE_WRAP_S, wrap);
    if (kind != Kind::Texture1D) glTexParameteri(_target, GL_TEXTURE_WRAP_T, wrap);
    if (kind == Kind::Texture1D)
        glTexImage1D(_target, 0, GL_RGBA8, GLsizei(_width), 0, _format, _type, _storage.data());
    else
        glTexImage2D(_target, 0, GL_RGBA8, GLsizei(_width), GLsizei(_height), 0, _format, _type, _storage.data());
    endUnpack();
    glBindTexture(_target, GLuint(previous));
}

TextureKit::TextureKit(TextureKit&& other) noexcept
    : _target(other._target),
      _name(std::exchange(other._name, 0)),
      _samplesPerPixel(other._samplesPerPixel),
      _format(other._format),
      _type(other._type),
      _width(other._width),
      _height(other._height),
      _rowBytes(other._rowBytes),
      _storage(std::move(other._storage))
{
}

TextureKit::~TextureKit()
{
    if (!_name) return;
    glDeleteTextures(1, &_name);
    glBindTexture(_target, 0);
}

void TextureKit::beginUnpack()
{
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &_savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment());
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &_savedRowLength);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(_rowBytes / _samplesPerPixel));
}

void TextureKit::endUnpack() const
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, _savedRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, _savedAlignment);
}

void TextureKit::updateWithData(const uint8_t* pixels)
{
    if (!_name || !pixels) return;
    const size_t rowBytes = _rowBytes;
    for (uint32_t row = 0; row < _height; ++row)
        std::memcpy(&_storage[(_height - 1 - row) * rowBytes], pixels + row * rowBytes, rowBytes);
    glBindTexture(_target, _name);
    beginUnpack();
    if (_target == GL_TEXTURE_1D)
        glTexSubImage1D(_target, 0, 0, GLsizei(_width), _format, _type, _storage.data());
    else
        glTexSubImage2D(_target, 0, 0, 0, GLsizei(_width), GLsizei(_height), _format, _type, _storage.data());
    endUnpack();
}

void TextureKit::bind() const
{
    if (_name) glBindTexture(_target, _name);
}

void TextureKit::unbind() const
{
    glBindTexture(_target, 0);
}

}  // namespace prasket::bundle
