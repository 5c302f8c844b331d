// Draining the GL error queue after a bundle creates or uploads a texture, so that an error of
// its own is reported where it happened and never left for the host to find.
#pragma once

namespace prasket::bundle {

// Prints each pending error as "glError: <text> caught at <file>:<line>" on the standard error
// stream until the queue is empty.
void drainGLErrors(const char* file, unsigned line);

}  // namespace prasket::bundle
