// The read-only view of a source's frame buffer that the user interface and the debug views use:
// the frames buffered around the play head, the ring's indexes for the preview's buffer display,
// and the buffer's own warning. Implemented by the decoded frame ring of a video source.
//
// The counters are read by the main-thread poll without a lock (each is one 32-bit value); the
// preview's buffer display brackets getDEBUGVariables with lockInfo and unlockInfo.
#pragma once

#include "render/RenderSource.h"

#include <string>

namespace prasket {

class MediaBufferProtocol : public RenderMediaBuffer {
public:
    virtual ~MediaBufferProtocol() = default;

    virtual void lockInfo() = 0;
    virtual void unlockInfo() = 0;
    virtual int infoFramesBuffered() const = 0;
    virtual int infoFramesForward() const = 0;
    virtual int infoFramesBackward() const = 0;
    // Fills each pointer that is not null from the copies kept for the buffer display.
    virtual void getDEBUGVariables(double* startIndex, double* currentIndex, double* endIndex, double* size,
                                   double* frameBuffered) = 0;

    virtual bool hasWarning() const = 0;
    virtual void setWarningDisplayed(bool displayed) = 0;
    virtual bool warningDisplayed() const = 0;
    virtual std::string warningString() const = 0;
};

}  // namespace prasket
