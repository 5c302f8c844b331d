/*
 * Fills the two bars between a picture and the edges of a larger output with an effect made from
 * the picture itself. A title registry hands out tags, a group pairs those tags with makers, and a
 * controller builds one instance per tag and tracks which one is active in each of two slots. For
 * a draw, the controller turns the arguments into render data, switches the slot's unit if the tag
 * changed, and lets the unit draw. The render data works out both bars and the matching picture
 * strips, so the units differ mainly in how they shade or flip them.
 */
#include "effects/EdgeEffects.h"

#include <algorithm>
#include <cmath>

#include "render/RenderSource.h"
#include "render/ScopedBlend.h"
#include "render/TextureInfo.h"

namespace prasket {

namespace {

// The three weights add up to 1, so white stays white and greys keep their level. Alpha scales the
// colour as well as the opacity, so the output is premultiplied.
const char* const kDesaturateSource = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect tex;
uniform float alpha;
void main()
{
    float grey = dot(texture2DRect(tex, gl_TexCoord[0].st).rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, 1.0) * alpha;
}
)";

// Only the colour is inverted; the picture's own alpha is dropped, and the result is opaque before
// alpha scales all four components.
const char* const kInvertSource = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect tex;
uniform float alpha;
void main()
{
    gl_FragColor = vec4(1.0 - texture2DRect(tex, gl_TexCoord[0].st).rgb, 1.0) * alpha;
}
)";

// The 39-tap Gaussian along one axis: weight k of the 20 one-sided weights is component k % 4
// of g(k / 4); the vertical pass also weights the result by alpha.
std::string blurSource(bool vertical)
{
    std::string source =
        "#extension GL_ARB_texture_rectangle : enable\n"
        "uniform sampler2DRect tex;\n"
        "uniform float offset;\n"
        "uniform vec4 g0;\nuniform vec4 g1;\nuniform vec4 g2;\nuniform vec4 g3;\nuniform vec4 g4;\n";
    source +=
        vertical ? "uniform float alpha;\nconst vec2 axis = vec2(0.0, 1.0);\n" : "const vec2 axis = vec2(1.0, 0.0);\n";
    // The centre texel is read once and each further weight covers two texels, one on either side,
    // which makes 1 + 2 x 19 = 39 taps.
    source +=
        "vec4 at(float k) { return texture2DRect(tex, gl_TexCoord[0].st + axis * (k * offset)); }\n"
        "vec4 pair(float k) { return at(k) + at(-k); }\n"
        "void main()\n{\n    vec4 sum = g0.x * at(0.0);\n";
    static const char* const kComponents[4] = {"x", "y", "z", "w"};
    // For k = 7 this writes g1.w, since 7 / 4 is 1 and 7 % 4 is 3. The uploads in blurBar rely on
    // the same packing.
    for (int k = 1; k < 20; ++k)
        source += "    sum += g" + std::to_string(k / 4) + "." + kComponents[k % 4] + " * pair(" + std::to_string(k) +
                  ".0);\n";
    source += vertical ? "    gl_FragColor = sum * alpha;\n}\n" : "    gl_FragColor = sum;\n}\n";
    return source;
}

const std::string& blurSourceH()
{
    static const std::string source = blurSource(false);
    return source;
}

const std::string& blurSourceV()
{
    static const std::string source = blurSource(true);
    return source;
}

// Rounds the origin down and the size up, because the bar's size becomes a framebuffer size. A bar
// at -160.5 with width 160.5 becomes -161 with width 161 and still ends at 0.
PluginRect wholePixels(const PluginRect& rect)
{
    return {std::floor(rect.x), std::floor(rect.y), std::ceil(rect.width), std::ceil(rect.height)};
}

// Saves and restores what the first blur pass changes besides its framebuffer: the viewport and
// the projection, model-view and texture matrices.
class SavedView {
public:
    SavedView()
    {
        glPushAttrib(GL_VIEWPORT_BIT);
        for (GLenum mode : kModes) {
            glMatrixMode(mode);
            glPushMatrix();
        }
    }
    ~SavedView()
    {
        // Each matrix mode has its own stack, so the pops need not run in reverse. The matrix mode
        // itself is not part of the saved viewport state, hence the explicit return to model-view
        // below.
        for (GLenum mode : kModes) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    }

private:
    static constexpr GLenum kModes[3] = {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW};
};

}  // namespace

EdgeEffectUtils& EdgeEffectUtils::sharedEdgeEffectUtils()
{
    static EdgeEffectUtils shared;  // filled at launch, read afterwards, emptied at quit
    return shared;
}

void EdgeEffectUtils::cleanEdgeEffectUtils()
{
    sharedEdgeEffectUtils()._edgeEffectMap.clear();
}

int32_t EdgeEffectUtils::addTitle(const std::string& title)
{
    // One above the highest tag in use; an empty registry reports -1, so the first title gets tag
    // 0. A title added twice gets two tags.
    const int32_t tag = getMaxTag() + 1;
    _edgeEffectMap[tag] = title;
    return tag;
}

std::optional<std::string> EdgeEffectUtils::getTitleForTag(int32_t tag) const
{
    const auto entry = _edgeEffectMap.find(tag);
    if (entry == _edgeEffectMap.end()) return std::nullopt;
    return entry->second;
}

// Answers the lowest tag holding the title. An unknown title also answers 0, which is a real tag
// too, so titleExists is needed to tell the two cases apart.
int32_t EdgeEffectUtils::getTagForTitle(const std::string& title) const
{
    for (const auto& [tag, entry] : _edgeEffectMap)
        if (entry == title) return tag;
    return 0;
}

bool EdgeEffectUtils::titleExists(const std::string& title) const
{
    return std::any_of(_edgeEffectMap.begin(), _edgeEffectMap.end(),
                       [&](const auto& entry) { return entry.second == title; });
}

int32_t EdgeEffectUtils::getMaxTag() const
{
    return _edgeEffectMap.empty() ? -1 : _edgeEffectMap.rbegin()->first;
}

// Titles come out in tag order, as in allTags, so the same index in both lists means the same
// entry as long as the registry is unchanged between the calls.
std::vector<std::string> EdgeEffectUtils::allTitles() const
{
    std::vector<std::string> titles;
    for (const auto& [tag, title] : _edgeEffectMap)
        titles.push_back(title);
    return titles;
}

std::vector<int32_t> EdgeEffectUtils::allTags() const
{
    std::vector<int32_t> tags;
    for (const auto& [tag, title] : _edgeEffectMap)
        tags.push_back(tag);
    return tags;
}

// True when the output sticks out beyond the picture on both the left and the right. With an
// output from 0 to 1280 and a picture from 160 to 1120 the bars are at the sides; if the picture
// touches either side, the bars are taken above and below instead.
bool EdgeEffectRenderData::isHorizontal() const
{
    const PluginRect& o = outputRect;
    const PluginRect& t = textureRect;
    return o.x < t.x && o.x + o.width > t.x + t.width;
}

// Edge 0 is the bar at the lower coordinates, any other value the opposite one. For an output of
// 1280 x 720 at the origin and a picture 960 wide at x = 160, the bars are 160 wide and start at 0
// and 1120.
PluginRect EdgeEffectRenderData::edgeRect(int edge) const
{
    const PluginRect& o = outputRect;
    const PluginRect& t = textureRect;
    if (isHorizontal()) {
        if (edge == 0) return {o.x, o.y, t.x - o.x, o.height};
        return {t.x + t.width, o.y, o.x + o.width - (t.x + t.width), o.height};
    }
    if (edge == 0) return {o.x, o.y, o.width, t.y - o.y};
    return {o.x, t.y + t.height, o.width, o.y + o.height - (t.y + t.height)};
}

// Takes a strip of the picture as thick as the bar and converts it from output to texture
// coordinates. With the picture at x = 160, 960 wide, and texture coordinates 0 to 1920, the scale
// is 2: a 160-wide bar reads 0 to 320 for edge 0 and 1600 to 1920 for edge 1. Alignment 3 takes
// the strip from the middle of the picture, so both edges show the same part when the bars are
// equally thick.
PluginRect EdgeEffectRenderData::textureEdgeCoordRect(int edge, int alignment, float) const
{
    const PluginRect e = edgeRect(edge);
    const PluginRect& t = textureRect;
    PluginRect strip;
    if (alignment == 3) {
        strip = isHorizontal() ? PluginRect{t.x + t.width * 0.5f - e.width * 0.5f, e.y, e.width, e.height}
                               : PluginRect{e.x, t.y + t.height * 0.5f - e.height * 0.5f, e.width, e.height};
    } else if (isHorizontal()) {
        strip = {edge == 0 ? t.x : t.x + t.width - e.width, t.y, e.width, e.height};
    } else {
        strip = {t.x, edge == 0 ? t.y : t.y + t.height - e.height, t.width, e.height};
    }
    return scaleRect(strip, textureRect, textureCoordRect);
}

// Maps r so that from lands on to, with separate scales per axis. It divides by the size of from,
// which must therefore not be zero in either direction.
PluginRect EdgeEffectRenderData::scaleRect(const PluginRect& r, const PluginRect& from, const PluginRect& to)
{
    const float sx = to.width / from.width, sy = to.height / from.height;
    return {sx * (r.x - from.x) + to.x, sy * (r.y - from.y) + to.y, sx * r.width, sy * r.height};
}

void EdgeEffectRenderData::renderTextureRect(const PluginRect& texture, const PluginRect& vertex)
{
    drawTexturedRect(texture, vertex);
}

// False without a source or when the source has no frame to bind; call unbindTexture only after a
// true answer.
bool EdgeEffectRenderData::bindTexture() const
{
    return mediaSource && mediaSource->bindFrame(0);
}

void EdgeEffectRenderData::unbindTexture() const
{
    if (mediaSource) mediaSource->unbindFrame(0);
}

void ReflectEFXPlugin::renderEdgeEffect(const EdgeEffectRenderData& data)
{
    const PluginRect bars[2] = {data.edgeRect(0), data.edgeRect(1)};
    PluginRect strips[2] = {data.textureEdgeCoordRect(0, 0, 1.0f), data.textureEdgeCoordRect(1, 0, 1.0f)};
    const bool sides = data.isHorizontal();
    // A negative size reads the strip backwards, which mirrors it. A left strip from 0 to 320
    // becomes x = 320 with width -320, so the bar's inner end shows texel 0, the very column the
    // picture begins with, and the image continues without a jump.
    for (PluginRect& strip : strips) {
        if (sides) {
            strip.x += strip.width;
            strip.width = -strip.width;
        } else {
            strip.y += strip.height;
            strip.height = -strip.height;
        }
    }
    const ScopedBlend blend(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1.0f, 1.0f, 1.0f, data.outputLevel);
    if (data.bindTexture()) {
        EdgeEffectRenderData::renderTextureRect(strips[0], bars[0]);
        EdgeEffectRenderData::renderTextureRect(strips[1], bars[1]);
        data.unbindTexture();
    }
    // Back to white, the blend colour the blend-state transitions also leave behind.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// uniformLoc is looked up in program, so program has to be declared before it in the class:
// members are initialised in declaration order.
ShaderEFXPlugin::ShaderEFXPlugin(const std::string& name, const char* fragmentSource)
    : program(name, fragmentSource), uniformLoc(program.uniform("alpha"))
{
}

void ShaderEFXPlugin::renderEdgeEffect(const EdgeEffectRenderData& data)
{
    program.use();
    if (program.valid()) glUniform1f(uniformLoc, data.outputLevel);
    // Both bars are drawn under one binding. Without a frame nothing is drawn, but the program is
    // still released below.
    if (data.bindTexture()) {
        EdgeEffectRenderData::renderTextureRect(data.textureEdgeCoordRect(0, 0, 1.0f), data.edgeRect(0));
        EdgeEffectRenderData::renderTextureRect(data.textureEdgeCoordRect(1, 0, 1.0f), data.edgeRect(1));
        data.unbindTexture();
    }
    EffectProgram::release();
}

DesaturateEFXPlugin::DesaturateEFXPlugin() : ShaderEFXPlugin("DesaturateEFXPlugin", kDesaturateSource) {}

InvertEFXPlugin::InvertEFXPlugin() : ShaderEFXPlugin("InvertEFXPlugin", kInvertSource) {}

BlurEFXPlugin::BlurEFXPlugin(uint32_t numSlots)
    : _numSlots(numSlots),
      _bottomLeftFBO(numSlots),
      _topRightFBO(numSlots),
      horizontal("BlurEFXPlugin", blurSourceH().c_str()),
      vertical("BlurEFXPluginV", blurSourceV().c_str())
{
    // The order fixes the indices blurBar uses: 0 is the offset, 1 to 5 the weight vectors and 6
    // alpha. The horizontal program has no alpha uniform, so its loop stops one short.
    static const char* const kNames[7] = {"offset", "g0", "g1", "g2", "g3", "g4", "alpha"};
    for (int i = 0; i < 6; ++i)
        uniformLoc[i] = horizontal.uniform(kNames[i]);
    for (int i = 0; i < 7; ++i)
        uniformLocV[i] = vertical.uniform(kNames[i]);
}

// Gives up both bar framebuffers of the slot; blurBar makes them again when the slot is next
// drawn.
void BlurEFXPlugin::endUsingSlot(uint32_t slot)
{
    if (slot >= _numSlots) return;
    _bottomLeftFBO[slot].reset();
    _topRightFBO[slot].reset();
}

const OpenGLFBOKit* BlurEFXPlugin::barFramebuffer(uint32_t slot, int edge) const
{
    if (slot >= _numSlots) return nullptr;
    return edge == 0 ? _bottomLeftFBO[slot].get() : _topRightFBO[slot].get();
}

// The blur widens with the output: at 1280 the factor is 0.5625 and sigma about 10.97, and from
// roughly 2276 upwards sigma stays at 19.5, which keeps it in proportion to the 20 weights.
std::array<float, 20> BlurEFXPlugin::weightsForWidth(float outputWidth)
{
    std::array<float, 20> weights{};
    const float b = float((outputWidth / 1280.0f) * 0.75f) * 0.75f;
    const float sigma = b > 1.0f ? 19.5f : b * 19.5f;
    // A tiny sigma, which an output under about 6 wide gives, would make the divisions below blow
    // up; a single centre weight of 1 leaves the picture unblurred.
    if (sigma < 0.05f) {
        weights[0] = 1.0f;
        return weights;
    }
    float sum = 0.0f;
    for (int k = 0; k < 20; ++k) {
        weights[k] =
            std::pow(2.71828f, -float(k * k) / (2.0f * sigma * sigma)) / std::sqrt(2.0f * 3.14159265f * sigma * sigma);
        sum += weights[k];
    }
    // The centre weight is used once and the others twice, so this is the total over 39 taps.
    // Dividing by it makes them add up to 1 and keeps the brightness.
    const float taps = 2.0f * sum - weights[0];
    for (float& weight : weights)
        weight /= taps;
    return weights;
}

// Blurs in two passes: the picture strip goes horizontally blurred into the bar's framebuffer, and
// that goes vertically blurred onto the output. The framebuffer belongs to the caller's slot and
// is kept between frames while the bar keeps its size. If it cannot be made, the bar is skipped.
void BlurEFXPlugin::blurBar(std::unique_ptr<OpenGLFBOKit>& fbo, const PluginRect& strip, const PluginRect& bar,
                            const EdgeEffectRenderData& data, const std::array<float, 20>& weights)
{
    const Size barSize{bar.width, bar.height};
    if (fbo && (fbo->quadSize().width != barSize.width || fbo->quadSize().height != barSize.height)) fbo.reset();
    if (!fbo) fbo = OpenGLFBOKit::initFBOWithSize(barSize, false, false);
    if (!fbo) return;
    const PluginRect whole{0.0f, 0.0f, bar.width, bar.height};

    {
        // The scope ends before the second pass, which must draw with the output's own viewport
        // and matrices rather than those set up for the framebuffer.
        const SavedView saved;
        fbo->beginUpdate(kProjectionOrthographic, 0);
        horizontal.use();
        if (horizontal.valid()) {
            glUniform1f(uniformLoc[0], 1.0f);
            // Four weights go into each vector: 0 to 3 into g0, and so on up to 16 to 19 into g4.
            for (int i = 0; i < 5; ++i)
                glUniform4fv(uniformLoc[1 + i], 1, &weights[size_t(i) * 4]);
        }
        const bool bound = data.bindTexture();
        EdgeEffectRenderData::renderTextureRect(strip, whole);
        if (bound) data.unbindTexture();
        EffectProgram::release();
        fbo->endUpdate();
    }

    vertical.use();
    if (vertical.valid()) {
        glUniform1f(uniformLocV[0], 1.0f);
        for (int i = 0; i < 5; ++i)
            glUniform4fv(uniformLocV[1 + i], 1, &weights[size_t(i) * 4]);
        // The output level is applied in this pass alone; applying it in both would square it.
        glUniform1f(uniformLocV[6], data.outputLevel);
    }
    // Taps near the ends of the bar reach up to 19 texels outside the framebuffer, where clamping
    // repeats the border texel instead of blending in something else.
    fbo->bindClampToEdge();
    EdgeEffectRenderData::renderTextureRect(whole, bar);
    fbo->unbind();
    EffectProgram::release();
}

void BlurEFXPlugin::renderEdgeEffect(const EdgeEffectRenderData& data)
{
    if (data.slot >= _numSlots) return;
    const std::array<float, 20> weights = weightsForWidth(data.outputRect.width);
    const PluginRect strips[2] = {data.textureEdgeCoordRect(0, 0, 1.0f), data.textureEdgeCoordRect(1, 0, 1.0f)};
    // The bars are rounded to whole pixels but the strips are not, so the rounding shifts where
    // the picture is drawn, not which part of it is read.
    const PluginRect bars[2] = {wholePixels(data.edgeRect(0)), wholePixels(data.edgeRect(1))};
    glDepthMask(GL_FALSE);
    // A bar under a pixel thick has nothing to show and no framebuffer can hold it.
    if (bars[1].height >= 1.0f && bars[1].width >= 1.0f)
        blurBar(_topRightFBO[data.slot], strips[1], bars[1], data, weights);
    if (bars[0].height >= 1.0f && bars[0].width >= 1.0f)
        blurBar(_bottomLeftFBO[data.slot], strips[0], bars[0], data, weights);
    glDepthMask(GL_TRUE);
}

// Each call adds five titles to the shared registry, so it is meant to run once per filling. On an
// empty registry they get tags 0 to 4, with the unit that stands for no effect first. The number
// given to a maker is its slot count, which only the blur needs for its framebuffers.
std::shared_ptr<EdgeEffectGroup> EdgeEffectGroup::defaultPluginGroup()
{
    auto group = std::make_shared<EdgeEffectGroup>();
    EdgeEffectUtils& titles = EdgeEffectUtils::sharedEdgeEffectUtils();
    group->units.emplace_back(titles.addTitle(NoneEFXPlugin::name()),
                              [](uint32_t) { return std::make_unique<NoneEFXPlugin>(); });
    group->units.emplace_back(titles.addTitle(BlurEFXPlugin::name()),
                              [](uint32_t slots) { return std::make_unique<BlurEFXPlugin>(slots); });
    group->units.emplace_back(titles.addTitle(DesaturateEFXPlugin::name()),
                              [](uint32_t) { return std::make_unique<DesaturateEFXPlugin>(); });
    group->units.emplace_back(titles.addTitle(InvertEFXPlugin::name()),
                              [](uint32_t) { return std::make_unique<InvertEFXPlugin>(); });
    group->units.emplace_back(titles.addTitle(ReflectEFXPlugin::name()),
                              [](uint32_t) { return std::make_unique<ReflectEFXPlugin>(); });
    return group;
}

EdgeEffectUnitsController::EdgeEffectUnitsController(std::shared_ptr<const EdgeEffectGroup> group)
    : _pluginGroup(std::move(group))
{
}

EdgeEffectUnitsController::~EdgeEffectUnitsController()
{
    deleteUnits();
}

void EdgeEffectUnitsController::getEdgeEffectUnitsWithSize(const PluginSize*, void*, void*)
{
    deleteUnits();
    if (!_pluginGroup) return;
    for (const auto& [tag, maker] : _pluginGroup->units) {
        if (!maker) continue;
        // Two slots per unit, matching the two entries of _currentUnit. A maker that answers null
        // leaves its tag without a unit, and drawing that tag does nothing.
        if (auto instance = maker(2)) _pluginInstances[tag] = std::move(instance);
    }
}

EdgeEffect* EdgeEffectUnitsController::unit(int32_t tag) const
{
    const auto instance = _pluginInstances.find(tag);
    return instance == _pluginInstances.end() ? nullptr : instance->second.get();
}

// _currentUnit points into the instances that _pluginInstances owns, so the slots are ended and
// set to null before the map is cleared; the other order would call into destroyed units.
void EdgeEffectUnitsController::deleteUnits()
{
    for (uint32_t slot = 0; slot < 2; ++slot) {
        if (_currentUnit[slot]) _currentUnit[slot]->endUsingSlot(slot);
        _currentUnit[slot] = nullptr;
    }
    _pluginInstances.clear();
}

// Narrows the renderer's rectangles to float and gathers the arguments into the data the units
// read, then passes on to the overload that handles slots.
void EdgeEffectUnitsController::renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args, double renderTime)
{
    const auto pluginRect = [](const Rect& r) {
        return PluginRect{float(r.x), float(r.y), float(r.width), float(r.height)};
    };
    EdgeEffectRenderData data;
    data.slot = args.slot;
    data.outputLevel = args.outputLevel;
    data.renderTime = renderTime;
    data.outputRect = pluginRect(args.outputRect);
    data.textureRect = pluginRect(args.textureRect);
    data.textureCoordRect = pluginRect(args.textureCoordRect);
    data.mediaSource = args.mediaSource;
    renderEdgeEffect(tag, data);
}

// Switching tags ends the slot's old unit before the new one begins, so per-slot resources of the
// old one are released first. An unknown tag or a slot above 1 returns early and leaves the
// current unit in place.
void EdgeEffectUnitsController::renderEdgeEffect(int32_t tag, const EdgeEffectRenderData& data)
{
    EdgeEffect* next = unit(tag);
    const uint32_t slot = data.slot;
    if (!next || slot >= 2) return;
    if (next != _currentUnit[slot]) {
        if (_currentUnit[slot]) _currentUnit[slot]->endUsingSlot(slot);
        _currentUnit[slot] = next;
        next->beginUsingSlot(slot);
    }
    next->renderEdgeEffect(data);
}

}  // namespace prasket
