// Border fill: the edge effects that fill the bars a deck's picture leaves when it does not fill
// the output (bars left and right of a narrow picture, above and below a wide one). The registry
// names the edge effects by tag; the render data describes one deck's bars and the strip of the
// picture next to each; the controller holds one unit of each edge effect for the output size,
// switches the unit each deck uses and draws it. The built-in units: None (bars stay as they
// are), Blur (a two-pass Gaussian of the picture's edge strip), Desaturate, Invert and Reflect
// (the picture's edge folded outwards).
//
// The registry is filled on the main thread at launch, only read afterwards and emptied at quit, so
// that the next launch in the same process numbers the titles from 0 again. Everything else
// runs on the thread that drives the renderer with its GL context current.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectProgram.h"
#include "render/EffectPasses.h"
#include "render/OpenGLFBOKit.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

class RenderSource;

class EdgeEffectUtils {
public:
    static EdgeEffectUtils& sharedEdgeEffectUtils();
    // Forgets every title; nothing may read the registry while it runs.
    static void cleanEdgeEffectUtils();

    // The largest tag so far + 1 (0 for the first title); titles are not checked for repeats.
    int32_t addTitle(const std::string& title);
    std::optional<std::string> getTitleForTag(int32_t tag) const;
    // 0 when no tag has the title.
    int32_t getTagForTitle(const std::string& title) const;
    bool titleExists(const std::string& title) const;
    // -1 when empty.
    int32_t getMaxTag() const;
    std::vector<std::string> allTitles() const;
    std::vector<int32_t> allTags() const;

private:
    std::map<int32_t, std::string> _edgeEffectMap;
};

// One deck's bars for one frame. Rectangles are in output pixels, y up; the texture coordinate
// rectangle is the media's, in texels of its rectangle texture.
class EdgeEffectRenderData {
public:
    uint32_t slot = 0;
    float outputLevel = 1.0f;
    double renderTime = 0.0;
    PluginRect outputRect{0, 0, 320, 240};
    PluginRect textureRect{0, 0, 320, 240};
    PluginRect textureCoordRect{0, 0, 320, 240};
    RenderSource* mediaSource = nullptr;

    // The bars are left and right of the picture.
    bool isHorizontal() const;
    // Edge 0 the bar at the lower coordinate (left or bottom), any other the one at the higher.
    PluginRect edgeRect(int edge) const;
    // The strip of the picture drawn into the edge's bar, in texture coordinates: alignment 0 the
    // strip next to the bar and as thick as it, 3 the strip through the picture's centre.
    PluginRect textureEdgeCoordRect(int edge, int alignment, float scale) const;
    static PluginRect scaleRect(const PluginRect& rect, const PluginRect& from, const PluginRect& to);
    // One quad, texture rectangle onto vertex rectangle corner for corner; a negative texture
    // width or height mirrors the picture.
    static void renderTextureRect(const PluginRect& texture, const PluginRect& vertex);
    // The deck's current frame as the GL texture; false when there is none.
    bool bindTexture() const;
    void unbindTexture() const;
};

class EdgeEffect {
public:
    virtual ~EdgeEffect() = default;
    virtual void beginUsingSlot(uint32_t) {}
    virtual void endUsingSlot(uint32_t) {}
    virtual void renderEdgeEffect(const EdgeEffectRenderData& data) = 0;
};

class NoneEFXPlugin : public EdgeEffect {
public:
    static std::string name() { return "None"; }
    void renderEdgeEffect(const EdgeEffectRenderData&) override {}
};

class ReflectEFXPlugin : public EdgeEffect {
public:
    static std::string name() { return "Reflect"; }
    void renderEdgeEffect(const EdgeEffectRenderData& data) override;
};

// Desaturate and Invert: one program over the adjacent strips, weighted by the level.
class ShaderEFXPlugin : public EdgeEffect {
public:
    ShaderEFXPlugin(const std::string& name, const char* fragmentSource);
    void renderEdgeEffect(const EdgeEffectRenderData& data) override;

private:
    EffectProgram program;
    GLint uniformLoc;
};

class DesaturateEFXPlugin : public ShaderEFXPlugin {
public:
    DesaturateEFXPlugin();
    static std::string name() { return "Desaturate"; }
};

class InvertEFXPlugin : public ShaderEFXPlugin {
public:
    InvertEFXPlugin();
    static std::string name() { return "Invert"; }
};

class BlurEFXPlugin : public EdgeEffect {
public:
    explicit BlurEFXPlugin(uint32_t numSlots);
    static std::string name() { return "Blur"; }
    void endUsingSlot(uint32_t slot) override;
    void renderEdgeEffect(const EdgeEffectRenderData& data) override;

    // The 20 one-sided weights (centre first) for an output width; the 39 taps sum to 1.
    static std::array<float, 20> weightsForWidth(float outputWidth);
    // The framebuffer of a slot's bar (edge 0 or 1), null until drawn.
    const OpenGLFBOKit* barFramebuffer(uint32_t slot, int edge) const;

private:
    void blurBar(std::unique_ptr<OpenGLFBOKit>& fbo, const PluginRect& strip, const PluginRect& bar,
                 const EdgeEffectRenderData& data, const std::array<float, 20>& weights);

    uint32_t _numSlots;
    std::vector<std::unique_ptr<OpenGLFBOKit>> _bottomLeftFBO, _topRightFBO;
    EffectProgram horizontal, vertical;
    GLint uniformLoc[6], uniformLocV[7];
};

// The edge effects in tag order, as the controller makes them.
struct EdgeEffectGroup {
    using Maker = std::function<std::unique_ptr<EdgeEffect>(uint32_t numSlots)>;
    std::vector<std::pair<int32_t, Maker>> units;

    // Registers the five built-in titles and answers them under their new tags.
    static std::shared_ptr<EdgeEffectGroup> defaultPluginGroup();
};

class EdgeEffectUnitsController : public RenderEdgeEffectUnits {
public:
    explicit EdgeEffectUnitsController(std::shared_ptr<const EdgeEffectGroup> group);
    ~EdgeEffectUnitsController() override;

    void getEdgeEffectUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat) override;
    void renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args, double renderTime) override;
    void renderEdgeEffect(int32_t tag, const EdgeEffectRenderData& data);
    EdgeEffect* unit(int32_t tag) const;
    EdgeEffect* currentUnit(uint32_t slot) const { return slot < 2 ? _currentUnit[slot] : nullptr; }
    void deleteUnits();

private:
    std::shared_ptr<const EdgeEffectGroup> _pluginGroup;
    std::map<int32_t, std::unique_ptr<EdgeEffect>> _pluginInstances;
    EdgeEffect* _currentUnit[2] = {nullptr, nullptr};
};

}  // namespace prasket
