// Turns pixels in memory (an image's bitmap, a rendered text) or a decoded video frame into a
// rectangle texture, once per new picture. The kit keeps its own copy of the pixels, written
// with the rows upside down so that the texture's first row is the bottom of the picture, and
// grey and grey-with-alpha bitmaps expanded to colour; each update rewrites that copy and
// uploads it with glTexSubImage2D. Packed 4:2:2 YUV frames are uploaded straight from the frame
// as they are (two pixels per RGBA texel, top row first) and converted on the GPU into an RGB
// framebuffer, bottom row first, whose texture is then what the kit binds. Planar 4:2:0 frames
// go the same way, each plane into a luminance texture of its own (no conversion on the CPU);
// under a software rasteriser they are packed as 4:2:2 instead (YUV420Packing), each chroma
// sample serving both rows of its block, and go up as packed frames do: there every texel a pass
// fetches is processor time on the frame's critical path, and the packed picture, the same
// pixels, is read with one fetch a pixel instead of three, in every pass of every frame that
// shows it, for a copy of the frame as it is uploaded.
// The conversion runs when the RGB picture is first bound after an update, so a pass that reads
// the planes itself (bindPlanes) costs no full-size conversion.
//
// A kit is made for one picture size and format; a change of either means a new kit. It is
// made, updated, bound and destroyed on one thread with its context current (video frames on
// the display-link thread, overlay pictures where the overlays render); no lock inside. The
// GL unpack alignment and row length are restored after every upload.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/MemObject.h"
#include "render/Geometry.h"
#include "render/RenderSource.h"

namespace prasket {

class OpenGLFBOKit;
class GLSLYUVToRGB;
class PixelBuffer;

// Rows of pixels in memory.
struct ImageBuffer {
    void* data;
    size_t height;
    size_t width;     // pixels
    size_t rowBytes;  // bytes from one row's start to the next
};

struct OpenGLTextureRangeAttributes {
    GLuint name;
    GLuint samplesPerPixel;  // bytes per pixel of the stored copy
    GLuint size;             // bytes of the stored copy
    GLint level;
    GLint border;
    GLint xoffset;
    GLint yoffset;
    GLenum target;
    GLenum format;
    GLenum internalFormat;
    GLenum type;
    ImageBuffer textureBuffer;  // the stored copy that the texture is defined from
    ImageBuffer sourceBuffer;   // the caller's pixels, only while an update runs
    GLint unpackAlignment;
    uint8_t isYUV;
    GLSLYUVToRGB* yuvConverter;  // owned by the kit (YUV kits only)
    OpenGLFBOKit* rgbFBO;        // owned by the kit: the converted picture (YUV kits only)
};

class OpenGLTextureRangeKit : public MemObject {
public:
    // Byte order of 4-byte pixels in memory for the memory-picture kits.
    enum class PixelOrder {
        RGBA,  // as image bitmaps lie in memory
        BGRA,
    };

    // A kit for memory pictures of that size (truncated to whole pixels). rowBytes tells the
    // layout: 0 for tight 4-byte pixels, the width for grey, twice the width for grey with alpha
    // (both expanded to colour), below four times the width for 3-byte RGB, otherwise 4-byte
    // pixels in the given order.
    OpenGLTextureRangeKit(const Size& size, long rowBytes, PixelOrder order = PixelOrder::BGRA);
    // A kit for a stream of frames of that pixel buffer's size and format.
    explicit OpenGLTextureRangeKit(const PixelBuffer& pixelBuffer);

    // How planar 4:2:0 kits made from now on hold their pictures: packed when the current
    // context's renderer is a software rasteriser (Automatic, the default), or as told (tests and
    // benchmarks of either way). Any thread.
    enum class PlanarLayout { Automatic, Packed, Planes };
    static void setPlanarLayout(PlanarLayout layout);
    // Whether this kit packs planar 4:2:0 frames as 4:2:2.
    bool packsPlanarFrames() const { return packedPlanar; }
    ~OpenGLTextureRangeKit() override;

    // Copies a memory picture laid out as the kit was made for (first row at the top) and uploads it.
    void updateWithData(const void* pixels, uint64_t flags = 0);
    // Copies a frame and uploads it; YUV frames are then converted. The frame is read only
    // during the call: the kit keeps no pointer into it. A frame with narrower rows or fewer
    // rows than the kit's leaves the previous picture, which is uploaded again.
    void update(const PixelBuffer& pixelBuffer, uint64_t flags = 0);

    // The picture: the converted framebuffer texture for YUV kits (converted here when the
    // update since the last conversion has not been), the kit's own otherwise.
    void bind();
    void unbind() const;
    // YUV kits: binds the uploaded planes as they are (see PicturePlanes) and answers true;
    // other kits answer false and bind nothing. unbindPlanes frees the units bindPlanes took;
    // both leave texture unit 0 active.
    bool bindPlanes(PicturePlanes& planes) const;
    void unbindPlanes() const;
    GLenum target() const;
    // The picture's texture (for YUV kits converted first, as bind does).
    GLuint name();
    // Always the kit's own (uploaded) texture; the conversion passes read it.
    void bindTRK() const;
    void unbindTRK() const;

    // Set and restore the unpack alignment and row length around an upload.
    void beginUnpack();
    void endUnpack();

    // The record; null when its block could not be allocated.
    const OpenGLTextureRangeAttributes* attributes() const { return texture; }

private:
    bool takeRecord();
    void newTextureRangeAttributesWithSize(const Size& size, long rowBytes, bool pixelOrderReversed);
    void newTextureRangeAttributesWithPixelBuffer(const PixelBuffer& pixelBuffer);
    bool newPixelStorage();
    void newTexture();
    void copyRowsReversed(const uint8_t* source, size_t sourceRowBytes);
    void expandGreyRowsReversed(const uint8_t* source, bool withAlpha);
    void uploadTexture();
    void uploadRows(const void* rows, size_t rowBytes);
    void newChromaTextures();
    void updatePlanar(const PixelBuffer& pixelBuffer);
    void packPlanar(const PixelBuffer& pixelBuffer);
    void convertYUV();
    GLsizei textureWidth() const;

    OpenGLTextureRangeAttributes* texture = nullptr;
    std::unique_ptr<MemObject> textureMemObj;
    std::unique_ptr<GLSLYUVToRGB> yuvConverter;
    std::unique_ptr<OpenGLFBOKit> rgbFBO;
    bool planar = false;              // a planar 4:2:0 kit: the record's texture is the luma plane
    bool packedPlanar = false;        // a kit for planar 4:2:0 frames that packs them (then not planar)
    GLuint chromaNames[2] = {0, 0};   // the U and V planes of a planar kit
    mutable uint8_t _planesUnit = 0;  // where bindPlanes put the planes, for unbindPlanes
    bool isYUYV = false;              // a packed kit's texels are Y0, U, Y1, V (else U, Y0, V, Y1)
    bool needsConversion = false;     // a YUV kit's planes hold a picture that rgbFBO does not
    GLint save1 = 0;                  // unpack alignment before beginUnpack
    GLint save2 = 0;                  // unpack row length before beginUnpack
};

}  // namespace prasket
