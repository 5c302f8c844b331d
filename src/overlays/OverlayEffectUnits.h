// The animated overlay effects through which the text and image overlays are drawn (None,
// Scroll, Blink, Rotate, Box, Pulse, Box Reverse), the controller that keeps one unit in use per
// overlay slot (0 text, 1 image), and the table of their tags and titles that menus, presets and
// recordings name them by.
//
// The units draw in immediate-mode GL into the bound framebuffer, rectangle textures in texel
// coordinates. Every GL state a draw changes (blend enable, depth writes and function, matrices,
// culling and cull face, bound texture) is put back before it returns; the blend function and the
// current colour are left as the draw set them. Units and controller live on the render thread
// with its context current and take no lock; the title table is fixed after it is made.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "render/Geometry.h"
#include "render/OpenGLRendererStages.h"
#include "render/TextureInfo.h"

namespace prasket {

// One overlay's draw for one frame.
struct OverlayEffectRenderAttributes {
    double time = 0.0;         // render time, seconds
    float values[1] = {0.0f};  // the effect value 0..1
    Rect outputRect;           // the target in pixels
    Rect textureRect;          // the part of the texture to draw, in texels
    TextureInfo textureInfo{0, 0};
    uint32_t overlayType = 0;  // 0 text (premultiplied), 1 image (straight alpha)
    float opacity = 1.0f;
    float x = 0.0f, y = 0.0f;  // offset of the centre in half output widths
    float scale = 1.0f;        // texture size to drawn size
    uint32_t slot = 0;         // 0 text overlay, 1 image overlay
};

class OverlayEffect {
public:
    virtual ~OverlayEffect() = default;
    virtual void renderOverlayEffect(const OverlayEffectRenderAttributes&) {}
    virtual void beginUsingSlot(uint32_t) {}
    virtual void endUsingSlot(uint32_t) {}
};

class OverlayEffectUnitsController : public RenderOverlayEffectUnits {
public:
    enum Tag : int32_t { kNone = 0, kScroll, kBlink, kRotate, kBox, kPulse, kBoxReverse };

    OverlayEffectUnitsController() = default;
    ~OverlayEffectUnitsController() override;

    // Drops the units (ending their slots) and makes a fresh one of each.
    void getOverlayEffectUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat) override;
    void deleteEffectUnits();
    // Draws the record through the tag's unit (None for a tag outside 1..6); nothing before the
    // units exist or for a null record.
    void renderEffect(int32_t tag, const OverlayEffectRenderAttributes* attributes);
    // No overlay effect needs a depth buffer.
    bool requiresDepthBuffer(int32_t) const { return false; }

private:
    OverlayEffect* effectUnit(int32_t tag) const;

    std::array<std::shared_ptr<OverlayEffect>, 7> units;
    std::array<std::shared_ptr<OverlayEffect>, 2> currentEffectUnit;
};

// The tag-to-title table; tags 0..6 hold the built-in effects.
class OverlayEffectUtils {
public:
    static OverlayEffectUtils& shared();
    std::optional<std::string> getTitleForTag(unsigned long tag) const;
    // 0 when no title equals the text (comparison is exact, case included).
    uint32_t getTagForTitle(const std::string& title) const;
    bool titleExists(const std::string& title) const;
    uint32_t getMaxTag() const;

private:
    OverlayEffectUtils();
    std::map<uint32_t, std::string> mapping;
};

}  // namespace prasket
