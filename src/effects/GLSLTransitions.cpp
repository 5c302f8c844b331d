/*
 * Mixes two deck pictures with a GLSL program, turning the mix, value 1 and the hold index into
 * uniforms. Constructors look up the uniform locations once, and
 * updateUniformsWithTransitionAttributes then uploads values through them. The base unit does the
 * drawing, except in mid-fade without a program, where renderTransitionIntoRect blends the
 * pictures itself. The wipe also keeps its last geometry, from which onePictureSpans answers.
 */
#include "effects/GLSLTransitions.h"

#include <algorithm>
#include <cmath>

#include "render/OpenGLInfo.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace {

const SamplerDictionary kSamplers{{"tex_left", 0}, {"tex_right", 1}};

// The share of the deck coming in, counted from whichever deck is held.
float incomingShare(const RenderTransitionAttributes& attributes)
{
    return TransitionCurveValue(attributes.mix, attributes.holdIndex != 0 ? 0 : 1);
}

float sizeOr0(const PluginSize* size, bool height)
{
    if (!size) return 0.0f;
    return height ? size->height : size->width;
}

bool present(const TextureInfo* texture)
{
    return texture && texture->name != 0;
}

}  // namespace

void GLSLBuiltInTransition::renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                                     const TextureInfo* textureInfo2,
                                                     RenderTransitionAttributes* transitionAttributes,
                                                     const float* transitionValues)
{
    const bool between = transitionAttributes && transitionAttributes->mix > 0.0f && transitionAttributes->mix < 1.0f;
    if (!present(textureInfo1) || !present(textureInfo2)) {
        glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Null attributes make between false and so end up here too, which lets the crossfade below
    // read mix without another test.
    if (programObject() != 0 || !between || !present(textureInfo1) || !present(textureInfo2)) {
        GLSLTransitionUnit::renderTransitionIntoRect(rect, textureInfo1, textureInfo2, transitionAttributes,
                                                     transitionValues);
        return;
    }
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    render(textureInfo1, 1.0f, 0);
    render(textureInfo2, transitionAttributes->mix, 1);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// The first call settles the answer, and a false one is kept as well, so the program has to be in
// place by then.
bool GLSLBuiltInTransition::drawsDecksFromPlanes() const
{
    if (!_readsDecksThroughPrologue) {
        const GLSLTransitionAttributes* attributes = programAttributes();
        _readsDecksThroughPrologue = programObject() != 0 && attributes != nullptr &&
                                     UnitPlanesPrograms::readsDecksThroughPrologue(attributes->fragmentShaderSource);
    }
    return *_readsDecksThroughPrologue;
}

GLSLThreeWayTransition::GLSLThreeWayTransition(const char* shaderKey, const PluginSize* size)
    : GLSLBuiltInTransition(shaderKey, size, kSamplers),
      uniformLoc{uniformLocation("mix_left"), uniformLocation("mix_center"), uniformLocation("mix_right")}
{
}

void GLSLThreeWayTransition::updateUniformsWithTransitionAttributes(RenderTransitionAttributes* attributes)
{
    if (!attributes) return;
    for (uint32_t term = 0; term < 3; ++term)
        uniform1f(uniformLoc[term], TransitionCurveValue(attributes->mix, term + 2));
}

GLSLLumaKeyTransition::GLSLLumaKeyTransition(const char* shaderKey, const PluginSize* size)
    : GLSLBuiltInTransition(shaderKey, size, kSamplers), uniformLoc{uniformLocation("ratio"), uniformLocation("dist")}
{
}

void GLSLLumaKeyTransition::updateUniformsWithTransitionAttributes(RenderTransitionAttributes* attributes)
{
    if (!attributes) return;
    // Swap and share belong together: with a non-zero hold index the pictures trade places and
    // incomingShare changes curve. One without the other would show the wrong deck.
    _reverseTextures = attributes->holdIndex != 0;
    uniform1f(uniformLoc[0], incomingShare(*attributes));
    // Value 0 gives 0.005, 0.5 gives 0.1 and 1 gives 0.195; the offset keeps the band from closing
    // completely.
    uniform1f(uniformLoc[1], attributes->value1 * 0.19f + 0.005f);
}

GLSLWipeTransition::GLSLWipeTransition(const char* shaderKey, const PluginSize* size, bool vertical)
    : GLSLBuiltInTransition(shaderKey, size, kSamplers),
      uniformLoc{uniformLocation("wipe_position"), uniformLocation("dist"), uniformLocation("mult")},
      extent(sizeOr0(size, vertical)),
      _vertical(vertical)
{
}

void GLSLWipeTransition::updateUniformsWithTransitionAttributes(RenderTransitionAttributes* attributes)
{
    if (!attributes) return;
    // The scale squeezes coordinates 0 to extent into dist to extent - dist, which puts the soft
    // band outside the picture at both ends. With extent 1000 and value 0.4, dist is 100 and the
    // scale 0.8, so w runs from 100 to 900: all second picture at position 0, all first at 1000.
    _dist = extent * attributes->value1 * 0.25f;
    _position = extent * TransitionCurveValue(attributes->mix, 0);
    _mult = extent > 0.0f ? (extent - 2.0f * _dist) / extent : 1.0f;
    uniform1f(uniformLoc[0], _position);
    uniform1f(uniformLoc[1], _dist);
    uniform1f(uniformLoc[2], _mult);
}

// The program weighs the second picture by smoothstep(position - dist, position + dist, w) at
// w = coordinate x mult + dist: 0 up to w = position - dist, 1 from w = position + dist.
bool GLSLWipeTransition::onePictureSpans(OnePictureSpans& spans) const
{
    if (!(_mult > 0.0f)) return false;
    spans.vertical = _vertical;
    // Solves w for the coordinate at both edges of the band. Position 500 with dist 100 and scale
    // 0.8 gives 375 and 625; position 0 gives -250 and 0, so an edge may lie outside the picture.
    spans.firstUntil = (_position - 2.0f * _dist) / _mult;
    spans.secondFrom = _position / _mult;
    return true;
}

GLSLRGBTransition::GLSLRGBTransition(const PluginSize* size)
    : GLSLBuiltInTransition("rgb", size, kSamplers), uniformLoc{uniformLocation("ratio"), uniformLocation("mixOrder")}
{
}

void GLSLRGBTransition::updateUniformsWithTransitionAttributes(RenderTransitionAttributes* attributes)
{
    if (!attributes) return;
    // Entry k: the third of the crossfade in which channel k (red, green, blue) changes over.
    static constexpr GLint kMixOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}, {1, 0, 2}};
    // The factor 5.99 keeps value 1 in the last entry, and the clamp catches overshoot. A value of
    // 0.5 gives 2.995, hence entry 2: blue changes first, then red, then green.
    const int32_t type = std::clamp(int32_t(std::floor(attributes->value1 * 5.99f)), 0, 5);
    _reverseTextures = attributes->holdIndex != 0;
    uniform1f(uniformLoc[0], incomingShare(*attributes));
    uniform3i(uniformLoc[1], kMixOrders[type]);
}

GLSLIrisTransition::GLSLIrisTransition(const PluginSize* size)
    : GLSLBuiltInTransition("iris", size, kSamplers),
      _size{sizeOr0(size, false), sizeOr0(size, true)},
      uniformLoc{uniformLocation("radius"), uniformLocation("center_point"), uniformLocation("smooth")}
{
}

void GLSLIrisTransition::updateUniformsWithTransitionAttributes(RenderTransitionAttributes* attributes)
{
    if (!attributes) return;
    const float width = _size[0], height = _size[1];
    // For 800 x 600 and value 0.5 the edge is 102 wide and the full radius about 571, while a
    // corner lies 500 from the centre. The added 2 leaves some edge at value 0.
    const float smooth = attributes->value1 * width * 0.25f + 2.0f;
    // At full radius the soft edge has passed the corners.
    _maxRadius = std::hypot((smooth + height) / 2.0f, (width + smooth) / 2.0f);
    // The test is the opposite of the one in the luma key and RGB units: here the pictures swap
    // while the hold index is 0.
    _reverseTextures = attributes->holdIndex == 0;
    const float centre[2] = {width / 2.0f, height / 2.0f};
    uniform1f(uniformLoc[0], incomingShare(*attributes) * _maxRadius);
    uniform2f(uniformLoc[1], centre);
    uniform1f(uniformLoc[2], smooth);
}

}  // namespace prasket
