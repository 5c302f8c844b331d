// The off-screen drawing target of the render engine: one framebuffer object with a rectangle
// colour texture of a fixed whole-pixel size, an optional depth renderbuffer and a quad of its
// size. A stage brackets its drawing with beginUpdate and endUpdate (viewport and projection set
// to the kit's pixel size), often draws with the render family (a bound texture with a prepared
// blend state), and afterwards binds the kit's texture as the input of the next stage.
//
// Updates nest: a begin saves the framebuffer (and renderbuffer) binding it finds and the
// matching end restores it, so a stage can update one kit while another's update is open.
//
// No lock: a kit is created, used and destroyed on the thread that has a context of its share
// group current (the renderer's kits on the display-link thread under the display lock). Nothing
// allocates after creation; the render family saves and restores only the state it documents,
// so callers set blending, texture enables and bindings once per stage.
#pragma once

#include <epoxy/gl.h>

#include <memory>

#include "render/AlertPanelKit.h"
#include "render/Geometry.h"
#include "render/MemObject.h"
#include "render/OpenGLAttributes.h"

namespace prasket {

struct OpenGLFBOAttributes {
    OpenGLOrthoProjAttributes ortho;
    OpenGLViewportAttributes viewport;
    OpenGLTextureAttributes texture;
    OpenGLQuadAttributes quad;
    OpenGLFramebufferAttributes framebuffer;
    OpenGLRenderbufferAttributes renderbuffer;
    uint8_t depthBuffer;
    uint8_t multisample;  // recorded only
};

// Projection kinds of beginUpdate and reset.
enum : int {
    kProjectionOrthographic = 0,
    kProjectionPerspective = 1,
};

class OpenGLFBOKit : public MemObject {
public:
    // A kit of the size truncated to whole pixels, cleared to opaque black. Null when its record
    // cannot be allocated (after a fatal alert). An incomplete framebuffer raises a fatal alert
    // too; such a kit stays safe to call until the program ends.
    static std::unique_ptr<OpenGLFBOKit> initFBOWithSize(Size size, bool depthBuffer, bool multisample);
    static std::unique_ptr<OpenGLFBOKit> initFBOWithSize(Size size);
    ~OpenGLFBOKit() override;

    // A fresh colour texture of the kit's size for the next beginUpdateWithNewTexture. The old
    // texture is not deleted: the caller keeps or deletes it (textureName before the call).
    void newTexture();
    bool hasDepthBuffer() const { return attributes->depthBuffer != 0; }

    // Sets up drawing into the bound framebuffer: clear, viewport, matrices, current colour.
    void reset(int projection, GLbitfield clearBitfield);

    void bind() const;
    void bindClampToEdge() const;
    void unbind() const;
    GLenum textureTarget() const { return attributes->texture.target; }
    GLuint textureName() const { return attributes->texture.name; }
    Size quadSize() const { return {attributes->quad.width, attributes->quad.height}; }

    // Binds the kit for reading back its picture; saves nothing, so its endUpdate binds 0.
    void beginCaptureUpdate();
    void beginUpdateWithNewTexture(int projection, GLbitfield clearBitfield);
    void beginUpdate(int projection, GLbitfield clearBitfield);
    void endUpdate();

    // The render family: each draws the texture that the caller has bound (rectangle target,
    // enabled) into the bound framebuffer, with blending enabled by the caller. size is the
    // texture's size; sW and sH divide its texel extent.
    void renderTextureOverlay(Size size, float alpha, int scalingMethod);
    // A deck frame: the first layer replaces what is there, scaled by alpha (the deck's brightness);
    // a second one is mixed in by alpha, dimmed by `level` as the first was, so the sum stays
    // level x (alpha x second + (1 - alpha) x first) with the first layer's alpha. A texture with
    // an alpha channel is drawn only as a first layer, over the framebuffer.
    void renderTexture(Size size, float alpha, bool isFirstLayer, int scalingMethod, float sW, float sH,
                       bool hasAlphaChannel, float level = 1.0f);
    // offsetX and offsetY are in units of the kit's width, both of them.
    void renderSamplerTexture(Size size, bool useAlpha, int scalingMethod, float scale, float offsetX, float offsetY,
                              float sW, float sH);
    void renderTexture(Size size, float alpha, float brightness, int scalingMethod, float sW, float sH);
    // Offsets in pixels; the rect's origin is not used.
    void renderTextureRect(Rect rect, float alpha, float brightness, int scalingMethod, float sW, float sH,
                           float scaleAroundCenter, float offsetX, float offsetY);
    void renderTexture(Size size, float alpha);

private:
    OpenGLFBOKit();
    void initFBOAttributes(Size size, bool depthBuffer, bool multisample);
    void newQuad();
    void newDepthRenderbuffer();
    void bindToFBO();
    void newFBO(Size size, bool depthBuffer, bool multisample);
    void deleteOpenGLFBO();
    void saveBindings();
    void bindOwnBuffers();

    OpenGLFBOAttributes* attributes;
};

// Checks the completeness of the framebuffer bound to a target and reports an incomplete one.
class OpenGLFBOStatusKit : public AlertPanelKit {
public:
    OpenGLFBOStatusKit(GLenum target, bool exit);
    static std::unique_ptr<OpenGLFBOStatusKit> withFBOTarget(GLenum target, bool exit);

    // True when complete; otherwise shows the alert and answers false.
    bool framebufferComplete() const;
    GLenum fboStatus() const { return fboStatus_; }
    const std::string& fboAlertMessage() const { return alertMessage(); }

    static const char* messageForStatus(GLenum status);

private:
    GLenum fboStatus_;
};

}  // namespace prasket
