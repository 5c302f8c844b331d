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
