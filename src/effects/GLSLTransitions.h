// The built-in transitions drawn by a GLSL program over both decks' pictures: the three-way
// blends (Difference, Multiply, Minimum, Maximum), the luma keys, the soft wipes, RGB and Iris.
// Each turns the crossfader, value 1 and the hold index into its uniforms every frame; the base
// (GLSLTransitionUnit) binds the pictures and draws, and at either end of the crossfader draws
// the picture at that end plainly.
//
// Luma Key, RGB and Iris run the same way from whichever deck is held: with deck B held the
// pictures swap places in the program, so a crossfade back from B to A looks like one from A to B.
//
// Built, drawn and freed on the thread that drives the renderer, with its GL context current.
// No state carries from one frame to the next.
#pragma once

#include <cstdint>
#include <optional>

#include "render/GLSLTransitionUnit.h"

namespace prasket {

// The base of the units below. Without its program (one that failed to build, or a driver
// without shaders) a unit still follows the crossfader, as a plain crossfade of the two pictures.
// Each draw covers the whole target, the first picture without blending; with a picture missing
// the target is cleared first, as its pipe is, so the unit may draw straight into the view.
class GLSLBuiltInTransition : public GLSLTransitionUnit {
public:
    using GLSLTransitionUnit::GLSLTransitionUnit;
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;
    bool replacesWholeTarget() const override { return true; }
    bool drawsDecksFromPlanes() const override;

private:
    // The program is built once, so its source is read once, not on every frame.
    mutable std::optional<bool> _readsDecksThroughPrologue;
};

// A first, then the combination of both at the middle, then B.
class GLSLThreeWayTransition : public GLSLBuiltInTransition {
public:
    GLSLThreeWayTransition(const char* shaderKey, const PluginSize* size);
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes) override;

private:
    GLint uniformLoc[3];
};

class GLSLDifferenceTransition : public GLSLThreeWayTransition {
public:
    explicit GLSLDifferenceTransition(const PluginSize* size) : GLSLThreeWayTransition("difference", size) {}
};

class GLSLMultiplyTransition : public GLSLThreeWayTransition {
public:
    explicit GLSLMultiplyTransition(const PluginSize* size) : GLSLThreeWayTransition("multiply", size) {}
};

class GLSLMinimumTransition : public GLSLThreeWayTransition {
public:
    explicit GLSLMinimumTransition(const PluginSize* size) : GLSLThreeWayTransition("minimum", size) {}
};

class GLSLMaximumTransition : public GLSLThreeWayTransition {
public:
    explicit GLSLMaximumTransition(const PluginSize* size) : GLSLThreeWayTransition("maximum", size) {}
};

// The held deck gives way where it is dark (black key) or bright (white key) first; value 1
// widens the soft band of the key.
class GLSLLumaKeyTransition : public GLSLBuiltInTransition {
public:
    GLSLLumaKeyTransition(const char* shaderKey, const PluginSize* size);
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes) override;
    bool reverseTextures() override { return _reverseTextures; }

private:
    GLint uniformLoc[2];
    bool _reverseTextures = false;
};

class GLSLLumaKeyBlackTransition : public GLSLLumaKeyTransition {
public:
    explicit GLSLLumaKeyBlackTransition(const PluginSize* size) : GLSLLumaKeyTransition("lumaKeyBlack", size) {}
};

class GLSLLumaKeyWhiteTransition : public GLSLLumaKeyTransition {
public:
    explicit GLSLLumaKeyWhiteTransition(const PluginSize* size) : GLSLLumaKeyTransition("lumaKeyWhite", size) {}
};

// B enters from the edge of largest x (horizontal) or largest y (vertical) behind a soft band
// whose width value 1 sets; value 0 gives a hard edge.
class GLSLWipeTransition : public GLSLBuiltInTransition {
public:
    GLSLWipeTransition(const char* shaderKey, const PluginSize* size, bool vertical);
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes) override;
    bool onePictureSpans(OnePictureSpans& spans) const override;

private:
    GLint uniformLoc[3];
    float extent;  // the width, or the height for a vertical wipe
    bool _vertical;
    // As last set: the wipe's position, its soft edge's half width and the coordinate's scale.
    float _position = 0.0f, _dist = 0.0f, _mult = 1.0f;
};

class GLSLWipeHorizontalTransition : public GLSLWipeTransition {
public:
    explicit GLSLWipeHorizontalTransition(const PluginSize* size) : GLSLWipeTransition("wipeHorizontal", size, false) {}
};

class GLSLWipeVerticalTransition : public GLSLWipeTransition {
public:
    explicit GLSLWipeVerticalTransition(const PluginSize* size) : GLSLWipeTransition("wipeVertical", size, true) {}
};

// The red, green and blue channels change over one after another, in one of six orders that
// value 1 picks.
class GLSLRGBTransition : public GLSLBuiltInTransition {
public:
    explicit GLSLRGBTransition(const PluginSize* size);
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes) override;
    bool reverseTextures() override { return _reverseTextures; }

private:
    GLint uniformLoc[2];
    bool _reverseTextures = false;
};

// A soft-edged circle of the deck coming in opens from the centre; value 1 softens the edge.
class GLSLIrisTransition : public GLSLBuiltInTransition {
public:
    explicit GLSLIrisTransition(const PluginSize* size);
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes) override;
    bool reverseTextures() override { return _reverseTextures; }

private:
    float _size[2];
    float _maxRadius = 0.0f;
    GLint uniformLoc[3];
    bool _reverseTextures = false;
};

}  // namespace prasket
