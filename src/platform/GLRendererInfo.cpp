// Kept apart from the Qt code: the GLX header brings Xlib's macros with it.
#include "platform/GLRendererInfo.h"

#include <epoxy/gl.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <climits>

namespace prasket::platform {
namespace {

std::string glString(GLenum name)
{
    // glGetString answers null for a name the context does not accept, and a std::string must not
    // be built from a null pointer, so that case becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

}  // namespace

GLRendererInfo currentGLRendererInfo()
{
    GLRendererInfo info;
    // Without a current context the GL entry points must not be called.
    if (!glXGetCurrentContext() && eglGetCurrentContext() == EGL_NO_CONTEXT) return info;
    info.renderer = glString(GL_RENDERER);
    info.version = glString(GL_VERSION);
    info.vendor = glString(GL_VENDOR);
    return info;
}

std::vector<RendererMemory> queryRendererMemory()
{
    std::vector<RendererMemory> renderers;
    if (!glXGetCurrentContext()) return renderers;
    Display* display = glXGetCurrentDisplay();
    // The extension is checked before its function is called, because libepoxy aborts the process
    // when an entry point it cannot resolve is called.
    if (!display || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer"))
        return renderers;
    unsigned int videoMemoryMB = 0;
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &videoMemoryMB))
        renderers.push_back({static_cast<long long>(videoMemoryMB), 0});
    return renderers;
}

VideoMemorySize videoCardCacheSize(const std::vector<RendererMemory>& renderers)
{
    VideoMemorySize size;
    for (const RendererMemory& renderer : renderers) {
        // Clamped before the cast, so a size beyond the range of int becomes INT_MAX instead of a
        // wrapped, possibly negative number.
        const int videoMB = static_cast<int>(std::min<long long>(renderer.videoMemoryMB, INT_MAX));
        // The comparison starts from the 40 MB minimum and is strict: a single renderer with 2048
        // MB gives a cache of 2048 and the text "2048 MB", while one with 32 or exactly 40 MB
        // leaves 40 and "N/A".
        if (videoMB > size.cacheMBSize) {
            size.cacheMBSize = videoMB;
            size.fieldText = std::to_string(videoMB) + " MB";
        }
        const int textureMB = static_cast<int>(std::min<long long>(renderer.textureMemoryMB, INT_MAX));
        size.cacheMBSize = std::max(size.cacheMBSize, textureMB);
    }
    size.cacheMBSize = std::max(size.cacheMBSize, VideoMemorySize::kMinimumCacheMB);
    return size;
}

}  // namespace prasket::platform
