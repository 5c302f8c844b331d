// What the renderer needs from the things it draws pictures of: a deck's or a sampler channel's
// media source (RenderSource), the picture-in-picture camera (RenderPIPInput) and a source's
// decode buffer for the preview's buffer indicator (RenderMediaBuffer). The media layer
// implements these; the render engine never sees more of a source than this.
//
// Every operation is called on the thread that renders (the display-link thread inside a frame,
// or the main thread while it holds the display lock); only RenderMediaBuffer's counters are
// also written by a decode thread, which is why they are read between lockInfo and unlockInfo.
#pragma once

#include <cstdint>

#include "render/Geometry.h"

namespace prasket {

// A decoded picture as its planes lie in textures, before any conversion to RGB: the luma plane
// (or the packed 4:2:2 texture) on texture unit firstUnit and, for planar 4:2:0, the chroma
// planes on the two units after it. Rows lie top first, as decoded. Rectangle textures, linear
// filtering. The caller sets firstUnit (so that two pictures can be bound at once); texture
// unit 0 is left active.
struct PicturePlanes {
    enum class Layout : uint8_t {
        None,
        Planar420,  // Y, U, V in three luminance textures, chroma half the size (rounded up)
        UYVY,       // two pixels per RGBA texel: U, Y0, V, Y1
        YUYV,       // two pixels per RGBA texel: Y0, U, Y1, V
    };
    Layout layout = Layout::None;
    Size picture;           // in pixels
    uint8_t firstUnit = 0;  // set by the caller
};

class RenderSource {
public:
    virtual ~RenderSource() = default;

    // The renderer stops holding the source (it keeps running elsewhere); nothing by default.
    virtual void displayThreadRelease() {}
    // The pipeline size changed.
    virtual void setSize(Size) {}
    // Nothing to show this frame (e.g. a video played beyond its end): clear and draw no frame.
    virtual bool requiresClear() { return false; }
    // Size in pixels of the frames the source delivers.
    virtual Size size() = 0;
    // Size of the media itself; texture coordinates are scaled by size / mediaSize per axis.
    virtual Size mediaSize() { return size(); }
    virtual bool hasAlpha() { return false; }
    virtual bool isMediaReady() { return true; }
    virtual bool supportsFrameBlending() { return false; }
    // Weight 0..1 of the next frame when frame blending.
    virtual double getFrameBlendingMix() { return 0.0; }
    // Binds the frame's rectangle texture on the current texture unit: offset 0 the current
    // frame, 1 the next one. False when no such frame is ready.
    virtual bool bindFrame(uint32_t frameOffset) = 0;
    virtual void unbindFrame(uint32_t) {}
    // Binds the frame as decoded (see PicturePlanes) for a pass that converts while it scales,
    // so that no full-size RGB copy is drawn. False (the default) when the source has no such
    // picture; the caller then binds the RGB frame with bindFrame. A true answer is followed by
    // unbindFramePlanes.
    virtual bool bindFramePlanes(uint32_t /*frameOffset*/, PicturePlanes& /*planes*/) { return false; }
    virtual void unbindFramePlanes(uint32_t) {}
    // The planes of the current frame as last bound, without looking for a newer picture: what
    // the last frame showed, for drawing it again when no new picture came. Followed by
    // unbindFramePlanes(0) when true; by default the current frame's planes.
    virtual bool bindShownFramePlanes(uint32_t frameOffset, PicturePlanes& planes)
    {
        return bindFramePlanes(frameOffset, planes);
    }
    // Called once the frame's draws are handed to the GPU: the source may upload the picture it
    // will show next, into textures that no draw of this frame reads, so that the copy overlaps
    // the drawing. Nothing by default.
    virtual void uploadNextPicture() {}
};

class RenderPIPInput {
public:
    virtual ~RenderPIPInput() = default;
    virtual bool deinterlace() { return false; }
    virtual bool bindFrame(uint32_t frameOffset) = 0;
    virtual void unbindFrame(uint32_t) {}
    virtual Size size() = 0;
    virtual Size mediaSize() { return size(); }
};

class RenderMediaBuffer {
public:
    virtual ~RenderMediaBuffer() = default;
    virtual void lockInfo() = 0;
    virtual void unlockInfo() = 0;
    // Each pointer may be null. Start, current and end index of the buffered range, ring size,
    // buffered frames.
    virtual void getDEBUGVariables(double* startIndex, double* currentIndex, double* endIndex, double* size,
                                   double* frameBuffered) = 0;
};

}  // namespace prasket
