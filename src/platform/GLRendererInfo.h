// What the program learns about the GL renderer at start-up: its name for the log ("GPU: %s")
// and its memory, from which the size of the video-memory cache and the information window's
// video memory field are derived.
//
// currentGLRendererInfo() and queryRendererMemory() read the context current on the calling
// thread (the root context, on the main thread during start-up). videoCardCacheSize() is pure.
#pragma once

#include <string>
#include <vector>

namespace prasket::platform {

struct GLRendererInfo {
    std::string renderer;  // empty when no context is current
    std::string version;
    std::string vendor;
};

GLRendererInfo currentGLRendererInfo();

// One renderer's memory in megabytes; 0 where it does not say.
struct RendererMemory {
    long long videoMemoryMB = 0;
    long long textureMemoryMB = 0;
};

// The renderers of the current context: through GLX_MESA_query_renderer when the current
// context is a GLX context that offers it, else none.
std::vector<RendererMemory> queryRendererMemory();

struct VideoMemorySize {
    static constexpr int kMinimumCacheMB = 40;
    int cacheMBSize = kMinimumCacheMB;  // largest video or texture memory, never below 40
    std::string fieldText = "N/A";      // largest video memory above 40 as "%d MB", else "N/A"
};

VideoMemorySize videoCardCacheSize(const std::vector<RendererMemory>& renderers);

}  // namespace prasket::platform
