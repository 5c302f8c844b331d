/*
 * Keeps a picture in a rectangle texture and replaces its pixels frame by frame. RGB and grey
 * pictures are copied bottom row first into the kit's own storage and uploaded from there; YUV
 * frames go up top row first, as packed 4:2:2, as three planes, or packed from planes to UYVY in
 * bands. A YUV update only marks needsConversion, and the next bind() or name() draws the RGB
 * picture into rgbFBO, so several updates between two uses cost one conversion. Construction runs
 * record, attributes, storage, texture in that order, since each step reads what the one before it
 * set. Construction, updates, binding and destruction all need the GL context current.
 */
#include "render/OpenGLTextureRangeKit.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "render/AlertPanelKit.h"
#include "render/OpenGLFBOKit.h"
#include "render/GLSLYUVToRGB.h"
#include "render/OpenGLInfo.h"
#include "render/PixelBuffer.h"
#include "render/YUV420Packing.h"

namespace prasket {
namespace {

constexpr const char* kAlertTitle = "OpenGL Texture Kit";

// Falls back to GL_CLAMP_TO_EDGE when the GL info holds no mode (0). Rectangle textures accept
// clamping modes only, so a repeating mode must not get in here.
GLint edgeWrapMode()
{
    const GLint mode = GetOpenGLInfo()->edgeWrapMode;
    return mode != 0 ? mode : GL_CLAMP_TO_EDGE;
}

// Rows packed at a time into the kit's own memory before they go up: a band small enough to stay
// in the processor's cache between its packing and its upload.
constexpr size_t kPackedBandRows = 32;

// One setting for the whole process, read while a kit is being built from a pixel buffer. The kit
// then keeps its choice in planar and packedPlanar, so a later change affects new kits only.
std::atomic<OpenGLTextureRangeKit::PlanarLayout> planarLayout{OpenGLTextureRangeKit::PlanarLayout::Automatic};

// Mesa's software rasterisers name themselves so; their texel fetches run on the processor.
bool currentContextRasterisesOnProcessor()
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString answers null when no context is current; the answer then is no, and under
    // Automatic the frame keeps its planes.
    if (renderer == nullptr) return false;
    const std::string_view name(renderer);
    return name.find("llvmpipe") != name.npos || name.find("softpipe") != name.npos ||
           name.find("Software Rasterizer") != name.npos;
}

// The width test comes before the setting, so even Packed gives way to an odd width: 5 pixels
// would make 5 / 2 = 2 texels and lose the last column.
bool packsPlanarFramesOfWidth(size_t width)
{
    // Two pixels a texel: an odd width keeps its planes.
    if (width % 2 != 0) return false;
    switch (planarLayout.load()) {
        case OpenGLTextureRangeKit::PlanarLayout::Packed:
            return true;
        case OpenGLTextureRangeKit::PlanarLayout::Planes:
            return false;
        default:
            return currentContextRasterisesOnProcessor();
    }
}

// Whether a frame is planar 4:2:0 with planes large enough for a picture of that size.
bool planarFrameFits(const PixelBuffer& pixelBuffer, size_t width, size_t height)
{
    // Rounded up, because an odd last column still has a chroma sample: width 5 needs 3 chroma
    // bytes a row. A frame larger than the kit passes too, and its top left part is then used.
    const size_t chromaWidth = (width + 1) / 2;
    return pixelBuffer.pixelFormat() == PixelFormat::YUV420P && static_cast<size_t>(pixelBuffer.height()) >= height &&
           static_cast<size_t>(pixelBuffer.width()) >= width && pixelBuffer.rowBytes(0) >= width &&
           pixelBuffer.rowBytes(1) >= chromaWidth && pixelBuffer.rowBytes(2) >= chromaWidth && pixelBuffer.data(0) &&
           pixelBuffer.data(1) && pixelBuffer.data(2);
}

}  // namespace

void OpenGLTextureRangeKit::setPlanarLayout(PlanarLayout layout)
{
    // Kits that exist already keep their layout, as their textures and storage were sized for it.
    planarLayout.store(layout);
}

OpenGLTextureRangeKit::OpenGLTextureRangeKit(const Size& size, long rowBytes, PixelOrder order)
    : MemObject(kMemoryTypeHeap, sizeof(OpenGLTextureRangeAttributes))
{
    // The record must be in place first, since all the later steps write through texture. If the
    // storage cannot be had either, no texture is made and textureBuffer.data stays null, which
    // makes updateWithData and update return at once.
    if (!takeRecord()) return;
    newTextureRangeAttributesWithSize(size, rowBytes, order == PixelOrder::BGRA);
    if (newPixelStorage()) newTexture();
}

OpenGLTextureRangeKit::OpenGLTextureRangeKit(const PixelBuffer& pixelBuffer)
    : MemObject(kMemoryTypeHeap, sizeof(OpenGLTextureRangeAttributes))
{
    if (!takeRecord()) return;
    newTextureRangeAttributesWithPixelBuffer(pixelBuffer);
    if (newPixelStorage()) {
        newTexture();
        // planar was decided while the attributes were set. The chroma textures take their target,
        // size and first contents from the luma plane's record and storage, so they come last.
        if (planar) newChromaTextures();
    }
}

OpenGLTextureRangeKit::~OpenGLTextureRangeKit()
{
    // The kit owns the framebuffer and the converter; the record holds plain pointers to them,
    // which are cleared below once the objects are gone.
    rgbFBO.reset();
    yuvConverter.reset();
    // Both chroma names are generated in one call, so testing the first covers the pair.
    if (chromaNames[0] != 0) glDeleteTextures(2, chromaNames);
    if (!texture) return;
    texture->rgbFBO = nullptr;
    texture->yuvConverter = nullptr;
    if (texture->name != 0) {
        glDeleteTextures(1, &texture->name);
        glBindTexture(texture->target, 0);
    }
}

bool OpenGLTextureRangeKit::takeRecord()
{
    if (!isPointerValid()) {
        AlertPanelKit(kAlertTitle, "Failure Allocating Memory For Texture Attributes", true).displayAlertPanel();
        return false;
    }
    // The record lives in the memory that the MemObject base allocated with
    // sizeof(OpenGLTextureRangeAttributes), so the base owns it and texture is never deleted on
    // its own.
    texture = static_cast<OpenGLTextureRangeAttributes*>(pointer());
    return true;
}

// Works out the source's layout from rowBytes alone. For a width of 100: 100 is grey, expanded to
// RGB; 200 is grey with alpha, expanded to four bytes; other values below 400 count as three bytes
// a pixel; 400 and more as four; 0 means tight rows of four bytes.
void OpenGLTextureRangeKit::newTextureRangeAttributesWithSize(const Size& size, long rowBytes, bool pixelOrderReversed)
{
    const long width = static_cast<long>(size.width), height = static_cast<long>(size.height);
    const bool expandGreyAlpha = rowBytes != 0 && rowBytes == 2 * width;
    // Grey with alpha has to be excluded first: its 2 * width bytes also lie below 4 * width and
    // would otherwise be taken for three-byte pixels.
    const bool threeBytes = !expandGreyAlpha && rowBytes != 0 && rowBytes < 4 * width;
    const bool expandGrey = threeBytes && rowBytes == width;
    const bool expanding = expandGreyAlpha || expandGrey;
    const long bytesPerPixel = threeBytes ? 3 : 4;

    texture->samplesPerPixel = static_cast<GLuint>(bytesPerPixel);
    texture->format = threeBytes ? GL_RGB : (pixelOrderReversed ? GL_BGRA : GL_RGBA);
    // With the reversed packed type on a little-endian machine, the bytes lie in memory in the
    // order the format names them: B, G, R, A or R, G, B, A.
    texture->type = threeBytes ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT_8_8_8_8_REV;
    texture->internalFormat = GL_RGBA8;
    texture->target = GL_TEXTURE_RECTANGLE;

    // Row bytes too small for a row of pixels would make the copy and the upload run past the
    // end of the rows: such pictures keep tight rows of their own and match no update case,
    // so nothing is copied from them.
    const long tightRowBytes = bytesPerPixel * width;
    long textureRowBytes = rowBytes;
    long sourceRowBytes = rowBytes;
    // The stored rows and the source's rows may differ in length, and updateWithData picks its
    // copy by comparing them. At width 100, grey with alpha gives 400 stored and 200 source bytes.
    // A row length of 250 gives 300 stored and 250 source, which fits no case.
    if (expanding || rowBytes <= 0) {
        textureRowBytes = tightRowBytes;
        sourceRowBytes = expanding ? rowBytes : textureRowBytes;
    } else if (rowBytes < tightRowBytes) {
        textureRowBytes = tightRowBytes;
    }
    texture->textureBuffer = {nullptr, size_t(height), size_t(width), size_t(textureRowBytes)};
    texture->sourceBuffer = {nullptr, size_t(height), size_t(width), size_t(sourceRowBytes)};
    texture->size = static_cast<GLuint>(textureRowBytes * height);
    // Rows of three-byte pixels can end at any byte: 101 pixels take 303 bytes, and an alignment
    // of 4 would make GL step 304.
    texture->unpackAlignment = bytesPerPixel == 4 ? 4 : 1;
}

void OpenGLTextureRangeKit::newTextureRangeAttributesWithPixelBuffer(const PixelBuffer& pixelBuffer)
{
    const size_t width = static_cast<size_t>(pixelBuffer.width());
    const size_t height = static_cast<size_t>(pixelBuffer.height());
    const uint32_t pixelFormat = pixelBuffer.pixelFormat();
    // Packing turns a 4:2:0 frame into UYVY on upload, so from here on such a kit is set up like
    // one for packed 4:2:2, with isYUV set and a single texture.
    packedPlanar = pixelFormat == PixelFormat::YUV420P && packsPlanarFramesOfWidth(width);
    const bool yuv = pixelFormat == PixelFormat::UYVY422 || pixelFormat == PixelFormat::YUYV422 || packedPlanar;
    planar = pixelFormat == PixelFormat::YUV420P && !packedPlanar;
    if (planar) {
        // The luma plane in the record; rows tight, one byte per texel.
        texture->samplesPerPixel = 1;
        texture->format = GL_LUMINANCE;
        texture->type = GL_UNSIGNED_BYTE;
        texture->internalFormat = GL_LUMINANCE8;
        texture->target = GL_TEXTURE_RECTANGLE;
        texture->textureBuffer = {nullptr, height, width, width};
        texture->sourceBuffer = {nullptr, height, width, width};
        texture->size = static_cast<GLuint>(width * height);
        texture->unpackAlignment = 1;
        // The conversion target has the full picture size, whatever the size of the planes. The
        // record only borrows both pointers; the kit's own members keep the objects alive.
        rgbFBO = OpenGLFBOKit::initFBOWithSize(Size{double(width), double(height)});
        yuvConverter = std::make_unique<GLSLYUVToRGB>(GLSLYUVToRGB::Planar{});
        texture->rgbFBO = rgbFBO.get();
        texture->yuvConverter = yuvConverter.get();
        return;
    }

    // Packed 4:2:2 takes two bytes a pixel, but is uploaded as RGBA texels of four bytes, each
    // holding two pixels. Code that counts in texels must therefore use 4 and not samplesPerPixel.
    texture->samplesPerPixel = yuv ? 2 : 4;
    texture->format = yuv ? GL_RGBA : GL_BGRA;
    // For ARGB32 the type is not reversed: together with GL_BGRA it puts alpha in the lowest byte,
    // which is the first in memory on a little-endian machine.
    texture->type = yuv                                  ? GL_UNSIGNED_BYTE
                    : pixelFormat == PixelFormat::ARGB32 ? GL_UNSIGNED_INT_8_8_8_8
                                                         : GL_UNSIGNED_INT_8_8_8_8_REV;
    texture->internalFormat = GL_RGBA8;
    texture->target = GL_TEXTURE_RECTANGLE;
    texture->isYUV = yuv;

    // A packing kit ignores the frame's row bytes, because its rows are ones it writes itself,
    // tight at 2 * width. Other frames that report 0 get tight rows as well.
    size_t rowBytes = packedPlanar ? 0 : pixelBuffer.rowBytes();
    if (rowBytes == 0) rowBytes = texture->samplesPerPixel * width;
    texture->textureBuffer = {nullptr, height, width, rowBytes};
    texture->sourceBuffer = {nullptr, height, width, rowBytes};
    // A packing kit's memory holds one band of packed rows.
    texture->size = static_cast<GLuint>(rowBytes * (packedPlanar ? std::min(height, kPackedBandRows) : height));
    texture->unpackAlignment = 4;

    if (yuv) {
        rgbFBO = OpenGLFBOKit::initFBOWithSize(Size{double(width), double(height)});
        // Stays false for a packing kit, which matches the UYVY order that packPlanar writes;
        // bindPlanes reports the layout from this flag too.
        isYUYV = pixelFormat == PixelFormat::YUYV422;
        yuvConverter = std::make_unique<GLSLYUVToRGB>(isYUYV);
        texture->rgbFBO = rgbFBO.get();
        texture->yuvConverter = yuvConverter.get();
    }
}

bool OpenGLTextureRangeKit::newPixelStorage()
{
    // texture->size comes from the attribute step, so that has to run before this. For a packing
    // kit it covers at most kPackedBandRows rows and not the whole picture.
    textureMemObj = std::make_unique<MemObject>(kMemoryTypeHeap, texture->size);
    if (!textureMemObj->isPointerValid()) {
        AlertPanelKit(kAlertTitle, "Failure Allocating Memory For Texture Storage", true).displayAlertPanel();
        return false;
    }
    texture->textureBuffer.data = textureMemObj->pointer();
    return true;
}

GLsizei OpenGLTextureRangeKit::textureWidth() const
{
    // Packed 4:2:2 holds two pixels in each RGBA texel.
    const size_t width = texture->textureBuffer.width;
    // A YUV picture 1920 pixels wide is a texture 960 texels wide.
    return static_cast<GLsizei>(texture->isYUV ? width / 2 : width);
}

void OpenGLTextureRangeKit::newTexture()
{
    glGenTextures(1, &texture->name);
    glEnable(texture->target);
    beginUnpack();
    glBindTexture(texture->target, texture->name);
    glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(texture->target, GL_TEXTURE_WRAP_S, edgeWrapMode());
    glTexParameteri(texture->target, GL_TEXTURE_WRAP_T, edgeWrapMode());
    const auto height = static_cast<GLsizei>(texture->textureBuffer.height);
    // For a packing kit a null pointer reserves the texture without reading pixels: reading the
    // full height from storage that holds one band would run past its end.
    glTexImage2D(texture->target, texture->level, static_cast<GLint>(texture->internalFormat), textureWidth(), height,
                 texture->border, texture->format, texture->type, packedPlanar ? nullptr : texture->textureBuffer.data);
    // A packing kit's memory holds one band: its texture starts as the others do, band by band.
    for (GLsizei row = 0; packedPlanar && row < height; row += GLsizei(kPackedBandRows))
        glTexSubImage2D(texture->target, 0, 0, row, textureWidth(), std::min(GLsizei(kPackedBandRows), height - row),
                        texture->format, texture->type, texture->textureBuffer.data);
    endUnpack();
    glBindTexture(texture->target, 0);
}

// The chroma planes, half the width and height (rounded up), black until the first frame.
void OpenGLTextureRangeKit::newChromaTextures()
{
    const size_t width = (texture->textureBuffer.width + 1) / 2, height = (texture->textureBuffer.height + 1) / 2;
    glGenTextures(2, chromaNames);
    beginUnpack();
    // beginUnpack set the row length of the luma plane. Zero makes GL step by the chroma width
    // instead, so rows are read tightly.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (const GLuint name : chromaNames) {
        glBindTexture(texture->target, name);
        glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(texture->target, GL_TEXTURE_WRAP_S, edgeWrapMode());
        glTexParameteri(texture->target, GL_TEXTURE_WRAP_T, edgeWrapMode());
        // The luma storage serves as the source for both planes. It is large enough, since the
        // rounded-up halves never exceed the full sides: a 5 x 3 picture has 15 luma bytes and
        // needs 3 x 2 = 6 here.
        glTexImage2D(texture->target, 0, GL_LUMINANCE8, GLsizei(width), GLsizei(height), 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, texture->textureBuffer.data);
    }
    endUnpack();
    glBindTexture(texture->target, 0);
}

// Sets GL's unpack state for the kit's rows and remembers the caller's. There is one pair of save
// fields, so calls must not nest: a second beginUnpack before endUnpack would overwrite the values
// to be restored.
void OpenGLTextureRangeKit::beginUnpack()
{
    if (!texture) return;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &save1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, texture->unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &save2);
    const size_t bytesPerTexel = texture->isYUV ? 4 : texture->samplesPerPixel;
    // GL counts the row length in texels, not bytes. A UYVY row of 3840 bytes is 960 texels of
    // four bytes; a BGRA row of 7680 bytes is 1920.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(texture->textureBuffer.rowBytes / bytesPerTexel));
}

void OpenGLTextureRangeKit::endUnpack()
{
    if (!texture) return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, save2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, save1);
}

// Turns the picture over while copying, because GL takes the first row in memory as the one at
// texture coordinate 0. In a picture of 4 rows, source row 0 lands in stored row 3. Only the
// pixels are copied, so the source may have padding that the stored rows lack.
void OpenGLTextureRangeKit::copyRowsReversed(const uint8_t* source, size_t sourceRowBytes)
{
    const ImageBuffer& stored = texture->textureBuffer;
    const size_t rowLength = texture->samplesPerPixel * stored.width;
    auto* storedRows = static_cast<uint8_t*>(stored.data);
    for (size_t row = 0; row < stored.height; ++row)
        std::memcpy(storedRows + (stored.height - 1 - row) * stored.rowBytes, source + row * sourceRowBytes, rowLength);
}

// Writes each grey value three times, followed by the source's alpha if there is one: (200, 128)
// becomes (200, 200, 200, 128), and a lone 200 becomes (200, 200, 200). As the three colours are
// equal, RGBA and BGRA order come to the same. Rows are turned over as in copyRowsReversed.
void OpenGLTextureRangeKit::expandGreyRowsReversed(const uint8_t* source, bool withAlpha)
{
    const ImageBuffer& stored = texture->textureBuffer;
    const size_t sourceRowBytes = texture->sourceBuffer.rowBytes;
    auto* storedRows = static_cast<uint8_t*>(stored.data);
    for (size_t row = 0; row < stored.height; ++row) {
        const uint8_t* in = source + row * sourceRowBytes;
        uint8_t* out = storedRows + (stored.height - 1 - row) * stored.rowBytes;
        for (size_t x = 0; x < stored.width; ++x) {
            const uint8_t grey = withAlpha ? in[2 * x] : in[x];
            *out++ = grey;
            *out++ = grey;
            *out++ = grey;
            if (withAlpha) *out++ = in[2 * x + 1];
        }
    }
}

// The row length fixed when the kit was set up decides how pixels are read; the caller's memory
// must hold that many bytes for each row. The pointer is kept in sourceBuffer only during the
// copy.
void OpenGLTextureRangeKit::updateWithData(const void* pixels, uint64_t)
{
    if (!texture || !texture->textureBuffer.data || !pixels) return;
    const auto* source = static_cast<const uint8_t*>(pixels);
    const size_t sourceRowBytes = texture->sourceBuffer.rowBytes;
    const size_t width = texture->textureBuffer.width;
    if (sourceRowBytes == texture->textureBuffer.rowBytes) {
        texture->sourceBuffer.data = const_cast<void*>(pixels);
        copyRowsReversed(source, sourceRowBytes);
        texture->sourceBuffer.data = nullptr;
    } else if (sourceRowBytes == 2 * width) {
        expandGreyRowsReversed(source, true);
    } else if (sourceRowBytes == width) {
        expandGreyRowsReversed(source, false);
    }
    // Runs even if no case above matched; the stored pixels then go up again and the picture stays
    // as it was.
    uploadTexture();
}

void OpenGLTextureRangeKit::updatePlanar(const PixelBuffer& pixelBuffer)
{
    // Each plane goes up as it lies, top row first; a frame of another layout, or with planes
    // too small for the kit, leaves the textures (and so the picture) as they were.
    const size_t width = texture->textureBuffer.width, height = texture->textureBuffer.height;
    const size_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    if (planarFrameFits(pixelBuffer, width, height)) {
        // uploadRows opens and closes its own unpack section, so it must be finished before
        // beginUnpack is called for the chroma planes.
        uploadRows(pixelBuffer.data(0), pixelBuffer.rowBytes(0));
        beginUnpack();
        for (int plane = 1; plane <= 2; ++plane) {
            glBindTexture(texture->target, chromaNames[plane - 1]);
            // One byte per texel here, so the frame's row bytes, padding included, are the row
            // length as they stand.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pixelBuffer.rowBytes(plane)));
            glTexSubImage2D(texture->target, 0, 0, 0, GLsizei(chromaWidth), GLsizei(chromaHeight), GL_LUMINANCE,
                            GL_UNSIGNED_BYTE, pixelBuffer.data(plane));
        }
        endUnpack();
    }
    // Set for a rejected frame as well: the conversion then runs again over the old planes and
    // gives the same picture.
    needsConversion = true;
}

// Packs the frame a band of rows at a time into the kit's memory and uploads each band into its
// rows of the texture, top first as packed frames lie. A frame that does not fit leaves the
// picture as it was.
void OpenGLTextureRangeKit::packPlanar(const PixelBuffer& pixelBuffer)
{
    const size_t width = texture->textureBuffer.width, height = texture->textureBuffer.height;
    needsConversion = true;
    if (!planarFrameFits(pixelBuffer, width, height)) return;
    // Only pointers into the frame, with its own row lengths; they are used up before this call
    // returns.
    const YUV420Planes planes{pixelBuffer.data(0),
                              pixelBuffer.data(1),
                              pixelBuffer.data(2),
                              pixelBuffer.rowBytes(0),
                              pixelBuffer.rowBytes(1),
                              pixelBuffer.rowBytes(2),
                              width,
                              height};
    auto* band = static_cast<uint8_t*>(texture->textureBuffer.data);
    const size_t rowBytes = texture->textureBuffer.rowBytes;
    glBindTexture(texture->target, texture->name);
    beginUnpack();
    // A height of 1080 makes 33 bands of 32 rows and a last one of 24. As 32 is even, a band
    // always starts on a fresh chroma row and no pair of rows sharing chroma is split.
    for (size_t row = 0; row < height; row += kPackedBandRows) {
        const size_t rows = std::min(kPackedBandRows, height - row);
        packYUV420AsUYVY(planes, row, rows, band, rowBytes);
        // GL has taken the pixels from client memory by the time this returns, so the next round
        // can overwrite the same band.
        glTexSubImage2D(texture->target, texture->level, 0, GLint(row), textureWidth(), GLsizei(rows), texture->format,
                        texture->type, band);
    }
    endUnpack();
    glBindTexture(texture->target, 0);
}

void OpenGLTextureRangeKit::update(const PixelBuffer& pixelBuffer, uint64_t)
{
    if (!texture || !texture->textureBuffer.data) return;
    // Both planar kinds leave before the general path, which reads a frame as one block of rows: a
    // planar kit needs three uploads, and a packing kit's storage is too small for a whole
    // picture.
    if (planar) return updatePlanar(pixelBuffer);
    if (packedPlanar) return packPlanar(pixelBuffer);
    // The frame's pixels are copied out here, while the caller's reference keeps them alive;
    // no pointer into the frame outlives this call.
    const size_t rowBytes = pixelBuffer.rowBytes();
    // Checked against the size the kit was made for. Longer rows and extra rows are accepted, and
    // the surplus is left out.
    const bool fits = rowBytes >= texture->samplesPerPixel * texture->textureBuffer.width &&
                      static_cast<size_t>(pixelBuffer.height()) >= texture->textureBuffer.height &&
                      pixelBuffer.data() != nullptr;
    if (texture->isYUV) {
        // Uploaded as the rows lie, top first; the conversion pass turns the picture the right
        // way up, so no copy of the frame is made. A frame that does not fit leaves the texture
        // (and so the picture) as it was.
        if (fits) uploadRows(pixelBuffer.data(), rowBytes);
        needsConversion = true;
        return;
    }
    if (fits) {
        texture->sourceBuffer.data = pixelBuffer.data();
        // A frame's padding may differ from that of the frame the kit was built from, so its own
        // row length is used for stepping through the source.
        texture->sourceBuffer.rowBytes = rowBytes;
        copyRowsReversed(pixelBuffer.data(), rowBytes);
        texture->sourceBuffer.data = nullptr;
    }
    // A frame that did not fit sends the previous stored copy up again.
    uploadTexture();
}

void OpenGLTextureRangeKit::uploadTexture()
{
    uploadRows(texture->textureBuffer.data, texture->textureBuffer.rowBytes);
}

// Replaces the whole picture in the main texture from rows with any padding, and leaves that
// texture bound.
void OpenGLTextureRangeKit::uploadRows(const void* rows, size_t rowBytes)
{
    glBindTexture(texture->target, texture->name);
    beginUnpack();
    const size_t bytesPerTexel = texture->isYUV ? 4 : texture->samplesPerPixel;
    // Overrides the row length from beginUnpack, which describes the kit's storage and not these
    // rows. A UYVY frame 1920 wide with 4096 bytes a row needs 1024 texels here, while 960 are
    // uploaded.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowBytes / bytesPerTexel));
    glTexSubImage2D(texture->target, texture->level, texture->xoffset, texture->yoffset, textureWidth(),
                    static_cast<GLsizei>(texture->textureBuffer.height), texture->format, texture->type, rows);
    endUnpack();
}

void OpenGLTextureRangeKit::convertYUV()
{
    // Cleared before drawing, so a bind() or name() reached during the conversion would not start
    // another one.
    needsConversion = false;
    unbindTRK();
    // The conversion draws in the middle of whatever the caller is doing, so the viewport, the
    // matrix mode and both matrix stacks are saved around it. The pushes and pops have to stay
    // balanced.
    GLint viewport[4];
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (planar)
        yuvConverter->convert(this, rgbFBO.get(), chromaNames[0], chromaNames[1]);
    else
        yuvConverter->convert(this, rgbFBO.get());
    // Leaves the converted picture bound, as bind() wants it; name() has to unbind it again.
    if (rgbFBO) rgbFBO->bind();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Binds the picture ready for drawing: the converted RGB picture for a YUV kit, brought up to date
// first if a frame came in, or else the texture itself. bindTRK gives the raw texture in both
// cases.
void OpenGLTextureRangeKit::bind()
{
    if (rgbFBO) {
        if (needsConversion) convertYUV();
        rgbFBO->bind();
    } else if (texture) {
        bindTRK();
    }
}

void OpenGLTextureRangeKit::unbind() const
{
    if (rgbFBO) {
        rgbFBO->unbind();
    } else if (texture) {
        unbindTRK();
    }
}

// Offers the raw YUV textures to a caller that converts them in its own shader, so rgbFBO is not
// drawn. needsConversion is left alone, and a later bind() still converts. Answers false for kits
// without YUV data.
bool OpenGLTextureRangeKit::bindPlanes(PicturePlanes& planes) const
{
    if (!texture || !rgbFBO) return false;
    planes.picture = {double(texture->textureBuffer.width), double(texture->textureBuffer.height)};
    // Remembered for unbindPlanes, which is not told the unit again; a second bindPlanes with
    // another unit before it would lose the first.
    _planesUnit = planes.firstUnit;
    if (planar) {
        planes.layout = PicturePlanes::Layout::Planar420;
        for (int plane = 0; plane < 2; ++plane) {
            // Luma takes the first unit and the chroma planes the two after it: with firstUnit 2
            // they are on units 2, 3 and 4.
            glActiveTexture(GLenum(GL_TEXTURE0 + _planesUnit + 1 + plane));
            glBindTexture(texture->target, chromaNames[plane]);
        }
    } else {
        planes.layout = isYUYV ? PicturePlanes::Layout::YUYV : PicturePlanes::Layout::UYVY;
    }
    glActiveTexture(GLenum(GL_TEXTURE0 + _planesUnit));
    bindTRK();
    // Unit 0 is made active again, so that later binds by code that does not select a unit do not
    // replace a plane.
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Belongs after a bindPlanes that answered true, whose first unit it uses. Clears three units for
// separate planes and one for packed data, then makes unit 0 active.
void OpenGLTextureRangeKit::unbindPlanes() const
{
    const int planes = planar ? 3 : 1;
    for (int plane = planes - 1; plane >= 0; --plane) {
        glActiveTexture(GLenum(GL_TEXTURE0 + _planesUnit + plane));
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Must agree with name(): both describe the framebuffer's texture for a YUV kit, and the kit's own
// texture otherwise.
GLenum OpenGLTextureRangeKit::target() const
{
    if (rgbFBO) return rgbFBO->textureTarget();
    return texture ? texture->target : GL_TEXTURE_RECTANGLE;
}

// Asking for the name may draw: a pending conversion has to run first, or the texture named would
// still show the previous frame.
GLuint OpenGLTextureRangeKit::name()
{
    if (rgbFBO) {
        if (needsConversion) {
            convertYUV();
            // convertYUV leaves rgbFBO bound, but a caller asking for a name does not expect a
            // binding.
            rgbFBO->unbind();
        }
        return rgbFBO->textureName();
    }
    return texture ? texture->name : 0;
}

void OpenGLTextureRangeKit::bindTRK() const
{
    if (texture) glBindTexture(texture->target, texture->name);
}

void OpenGLTextureRangeKit::unbindTRK() const
{
    if (texture) glBindTexture(texture->target, 0);
}

}  // namespace prasket
