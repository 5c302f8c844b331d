/*
 * Draws a text or image overlay over the output with one of seven effects in fixed-function
 * OpenGL. The controller picks the unit for a tag, tells it when a slot starts or stops using it,
 * and passes the frame's attributes on. Units keep their timing separately for two slots, so both
 * can run the same effect at different phases. The flat effects go through renderFlat, while the
 * turning ones set up their own matrices, culling and depth function. Drawing needs a current GL
 * context and a modelview matrix mode.
 */
#include "overlays/OverlayEffectUnits.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace prasket {

namespace {

constexpr double kPi = 3.14159265358979323846;

void renderQuad(const Rect& t, const Rect& v)
{
    RenderTexturedQuad({float(t.x), float(t.y), float(t.width), float(t.height)},
                       {float(v.x), float(v.y), float(v.width), float(v.height)});
}

// Text pixels hold colour already multiplied by alpha, hence the constant-alpha source factor.
void setupBlendMode(uint32_t overlayType, double opacity)
{
    // An overlay type other than 0 or 1 keeps the blend function and colour that are already set.
    if (overlayType == 1)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (overlayType == 0)
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
        return;
    // GL_CONSTANT_ALPHA takes its factor from the alpha of the blend colour, so the opacity has to
    // be set here as well as in the vertex colour.
    glBlendColor(1.0f, 1.0f, 1.0f, float(opacity));
    glColor4f(1.0f, 1.0f, 1.0f, float(opacity));
}

Rect scaleRect(Rect rect, double scale)
{
    return {rect.x, rect.y, rect.width * scale, rect.height * scale};
}

Rect centerRect(Rect inner, const Rect& outer)
{
    // The shift is added to the inner rectangle's own origin. With inner x 0 and width 200 in an
    // outer width of 1000, x becomes 400.
    inner.x += (outer.width - inner.width) / 2;
    inner.y += (outer.height - inner.height) / 2;
    return inner;
}

// Scaled, centred and moved by the offsets, both measured in half the output width.
Rect placedRect(const OverlayEffectRenderAttributes& a)
{
    Rect rect = centerRect(scaleRect(a.textureRect, a.scale), a.outputRect);
    rect.x += double(a.x) * a.outputRect.width / 2;
    // The width is used for the vertical offset too, so equal offsets move the overlay equally far
    // on both axes.
    rect.y += double(a.y) * a.outputRect.width / 2;
    return rect;
}

void renderFlat(const OverlayEffectRenderAttributes& a, const Rect& vertexRect, double opacity)
{
    BindTextureInfo(&a.textureInfo);
    // The blended quad leaves the depth buffer alone. Afterwards blending is switched off and
    // depth writes on, whatever they were before.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    setupBlendMode(a.overlayType, opacity);
    renderQuad(a.textureRect, vertexRect);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    UnbindTextureInfo(&a.textureInfo);
}

// The vertex rect in -1..1 of the output.
Rect normalised(const Rect& v, const Rect& o)
{
    // For an output 1920 wide at x 0, a rect at x 480 of width 960 gives x -0.5 and width 1. The
    // output size must not be zero.
    return {(v.x - o.x) * 2 / o.width - 1, (v.y - o.y) * 2 / o.height - 1, v.width * 2 / o.width,
            v.height * 2 / o.height};
}

// The depth function as it was, put back on destruction; GL_ALWAYS meanwhile.
class SavedDepthFunction {
public:
    SavedDepthFunction()
    {
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        if (depthFunc != GL_ALWAYS) glDepthFunc(GL_ALWAYS);
    }
    ~SavedDepthFunction()
    {
        if (depthFunc != GL_ALWAYS) glDepthFunc(GLenum(depthFunc));
    }

private:
    GLint depthFunc = GL_LESS;
};

// Culling and the cull face as they were, put back on destruction; front faces culled meanwhile.
class SavedCulling {
public:
    SavedCulling()
    {
        culling = glIsEnabled(GL_CULL_FACE);
        if (!culling) glEnable(GL_CULL_FACE);
        glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
        if (cullFace != GL_FRONT) glCullFace(GL_FRONT);
    }
    ~SavedCulling()
    {
        if (cullFace != GL_FRONT) glCullFace(GLenum(cullFace));
        if (!culling) glDisable(GL_CULL_FACE);
    }

private:
    GLint cullFace = GL_BACK;
    GLboolean culling = GL_FALSE;
};

// Pushes the current matrix and sets up the projection and camera; pops all three on destruction.
class SavedMatrices {
public:
    // The first push goes to the stack of the current matrix mode, but the destructor's last pop
    // is on the modelview stack. The mode must therefore be modelview on entry, and it is
    // modelview again afterwards.
    SavedMatrices(bool perspective)
    {
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        if (perspective) {
            // 40 degrees vertical field of view, square aspect, seen from where -1..1 just fills it.
            const double top = 0.01 * std::tan(20.0 * kPi / 180.0);
            glFrustum(-top, top, -top, top, 0.01, 60.0);
        } else {
            glOrtho(-1.0, 1.0, -1.0, 1.0, 0.01, 60.0);
        }
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // At this distance the 20 degree half angle spans 2.7475 x tan 20 = 1 on the plane z = 0.
        // Without perspective the distance does not affect size, and -1 only keeps that plane
        // between the near and far limits.
        glTranslated(0.0, 0.0, perspective ? -2.7474775314331055 : -1.0);
    }
    ~SavedMatrices()
    {
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
};

// Drawn turned about its vertical centre line by the angle, in perspective.
void renderRotated(const OverlayEffectRenderAttributes& a, const Rect& vertexRect, double degrees)
{
    BindTextureInfo(&a.textureInfo);
    SavedDepthFunction depth;
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    setupBlendMode(a.overlayType, a.opacity);
    {
        SavedMatrices matrices(true);
        const Rect n = normalised(vertexRect, a.outputRect);
        const double cx = n.x + n.width / 2;
        // The transforms reach the vertices in reverse order: the centre line moves to x = 0, the
        // quad turns, and then it moves back.
        glTranslated(cx, 0.0, 0.0);
        glRotated(degrees, 0.0, 1.0, 0.0);
        glTranslated(-cx, 0.0, 0.0);
        renderQuad(a.textureRect, n);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    UnbindTextureInfo(&a.textureInfo);
}

class NoneOEU : public OverlayEffect {
public:
    void renderOverlayEffect(const OverlayEffectRenderAttributes& a) override
    {
        renderFlat(a, placedRect(a), a.opacity);
    }
};

// Moves the overlay from just outside the right edge to just outside the left edge, over and over.
// A negative start time means that no pass is running, so the next frame begins one.
class ScrollOEU : public OverlayEffect {
public:
    void beginUsingSlot(uint32_t slot) override { startTime[slot & 1] = -1.0; }
    void endUsingSlot(uint32_t slot) override { startTime[slot & 1] = -1.0; }
    void renderOverlayEffect(const OverlayEffectRenderAttributes& a) override
    {
        double& start = startTime[a.slot & 1];
        // A value of 1/3 gives speed 0.5, and an overlay no wider than the output then crosses in
        // 2 / 0.5 = 4 seconds.
        const double speed = 1.5 * double(a.values[0]);
        const double ow = a.outputRect.width;
        const Rect scaled = scaleRect(a.textureRect, a.scale);
        Rect rect = centerRect(scaled, a.outputRect);
        // Only the vertical offset is applied, because the scroll determines the horizontal
        // position.
        rect.y += double(a.y) * ow / 2;
        if (speed > 0.1 && ow > 0) {
            const double k = 2 * scaled.width / ow;  // the overlay's width in half output widths
            // Half the output plus half the overlay, the centre distance at which the overlay is
            // just out of sight. An overlay of 960 in an output of 1920 has k = 1 and reach 1.5,
            // so x runs from 1920 to -960.
            const double reach = 1 + k / 2;
            const double period = std::max(2.0, k) / speed;
            if (start < 0) start = a.time;
            double elapsed = a.time - start;
            // A clock that went backwards restarts the pass. After a full pass the start moves
            // forward by whole periods, which keeps the remainder and avoids a jump.
            if (elapsed < 0) {
                start = a.time;
                elapsed = 0;
            } else if (elapsed > period) {
                elapsed = std::fmod(elapsed, period);
                start = a.time - elapsed;
            }
            rect.x += ow * (-reach + 2 * reach * (1 - elapsed / period)) / 2;
        } else {
            // At very low speed the overlay stands centred, and raising the speed later starts a
            // fresh pass.
            start = -1.0;
        }
        renderFlat(a, rect, a.opacity);
    }

private:
    double startTime[2] = {0.0, 0.0};
};

// Shows the overlay in the first half of each period and draws nothing in the second. Its slots
// reset to 0 instead of a negative time, so the blinking is counted from render time 0 and not
// from the first frame drawn.
class BlinkOEU : public OverlayEffect {
public:
    void beginUsingSlot(uint32_t slot) override { startTime[slot & 1] = 0.0; }
    void endUsingSlot(uint32_t slot) override { startTime[slot & 1] = 0.0; }
    void renderOverlayEffect(const OverlayEffectRenderAttributes& a) override
    {
        double& start = startTime[a.slot & 1];
        // A value of 0 gives 2.1 seconds, 0.5 gives 1.1 and 1 gives 0.1. The added 0.1 keeps the
        // period above zero for the division below.
        const double period = 2 * (1 - double(a.values[0])) + 0.1;
        if (start < 0) start = a.time;
        const double elapsed = a.time - start;
        if (elapsed < 0) {
            start = a.time;
        } else {
            const double within = std::fmod(elapsed, period);
            if (elapsed > period) start = a.time - within;
            if (within / period > 0.5) return;
        }
        renderFlat(a, placedRect(a), a.opacity);
    }

private:
    double startTime[2] = {0.0, 0.0};
};

// A turn (or phase) 0..1 per slot that advances with the render time at one period per turn;
// a clock running backwards holds it, a long pause advances it by the pause modulo the period.
class SlotClock {
public:
    void reset(uint32_t slot)
    {
        // The negative time makes the next advance take its own time as the start, so the first
        // frame is drawn at turn 0.
        lastTime[slot & 1] = -1.0;
        turn[slot & 1] = 0.0;
    }
    double advance(uint32_t slot, double time, double period)
    {
        double& last = lastTime[slot & 1];
        if (last < 0) last = time;
        double dt = time - last;
        last = time;
        if (dt < 0) dt = 0;
        if (dt > period) dt = std::fmod(dt, period);
        // The turn is accumulated, not computed from the absolute time, so a new period changes
        // the pace without a jump. With turn 0.9, period 6 and a step of 1.2 seconds the result is
        // 1.1, kept as 0.1.
        turn[slot & 1] = std::fmod(turn[slot & 1] + dt / period, 1.0);
        return turn[slot & 1];
    }

private:
    double lastTime[2] = {-1.0, -1.0};
    double turn[2] = {0.0, 0.0};
};

// Base of the effects driven by a SlotClock; taking up or leaving a slot restarts that slot's turn
// and leaves the other one running.
class ClockedOEU : public OverlayEffect {
public:
    void beginUsingSlot(uint32_t slot) override { clock.reset(slot); }
    void endUsingSlot(uint32_t slot) override { clock.reset(slot); }

protected:
    SlotClock clock;
};

class RotateOEU : public ClockedOEU {
public:
    void renderOverlayEffect(const OverlayEffectRenderAttributes& a) override
    {
        // One turn takes from 11 seconds at value 0 down to 1 second at value 1.
        const double turn = clock.advance(a.slot, a.time, 10 * (1 - double(a.values[0])) + 1);
        const float angle = float(turn) * 360.0f;
        const Rect rect = placedRect(a);
        // Front faces culled and the quad wound clockwise: one of the two passes shows, never mirrored.
        SavedCulling culling;
        renderRotated(a, rect, angle);
        renderRotated(a, rect, double(angle) + 180.0);
    }
};

// The overlay on the four sides of a square prism as wide and deep as itself, spinning about its
// vertical centre axis without perspective.
class BoxOEU : public ClockedOEU {
public:
    // The direction multiplies the angle: 1 and -1 spin opposite ways at the same pace.
    explicit BoxOEU(double direction) : direction(direction) {}
    void renderOverlayEffect(const OverlayEffectRenderAttributes& a) override
    {
        // One turn takes from 15 seconds at value 0 down to 5 seconds at value 1.
        const double turn = clock.advance(a.slot, a.time, 10 * (1 - double(a.values[0])) + 5);
        const double angle = double(float(turn * 360.0 * direction));
        const Rect rect = placedRect(a);
        // With the depth function at GL_ALWAYS and depth writes off, culling alone hides the sides
        // that face away.
        SavedCulling culling;
        SavedDepthFunction depth;
        BindTextureInfo(&a.textureInfo);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        setupBlendMode(a.overlayType, a.opacity);
        {
            SavedMatrices matrices(false);
            const Rect n = normalised(rect, a.outputRect);
            const double cx = n.x + n.width / 2;
            // Half the quad's width in -1..1 units, and so the distance from the prism's axis to
            // each side. A rect of 960 in an output of 1920 has a normalised width of 1 and a
            // depth of 0.5.
            const double depth = rect.width / a.outputRect.width;
            for (int side = 0; side < 4; ++side) {
                glPushMatrix();
                // The axis lies at the quad's centre, depth behind the plane z = 0. Side 0
                // therefore sits in that plane at angle 0, just where the flat overlay would be,
                // and the others follow at quarter turns.
                glTranslated(cx, 0.0, -depth);
                glRotated(side * 90 + angle, 0.0, 1.0, 0.0);
                glTranslated(-cx, 0.0, depth);
                renderQuad(a.textureRect, n);
                glPopMatrix();
            }
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        UnbindTextureInfo(&a.textureInfo);
    }

private:
    double direction;
};

class PulseOEU : public ClockedOEU {
public:
    void renderOverlayEffect(const OverlayEffectRenderAttributes& a) override
    {
        const double phase = clock.advance(a.slot, a.time, 9.5 * (1 - double(a.values[0])) + 0.5);
        // Phase 0 gives level 0, 0.25 gives 0.5 and 0.5 gives 1, so a slot starts invisible and
        // fades in. The period runs from 10 seconds at value 0 to 0.5 at value 1.
        const float level = 0.5f + 0.5f * std::cos((float(phase) - 0.5f) * 2.0f * float(kPi));
        renderFlat(a, placedRect(a), double(level) * a.opacity);
    }
};

}  // namespace

OverlayEffectUnitsController::~OverlayEffectUnitsController()
{
    deleteEffectUnits();
}

void OverlayEffectUnitsController::deleteEffectUnits()
{
    // Each slot ends its use while its unit still exists; only then are the references dropped.
    for (uint32_t slot = 0; slot < 2; ++slot) {
        if (currentEffectUnit[slot]) currentEffectUnit[slot]->endUsingSlot(slot);
        currentEffectUnit[slot].reset();
    }
    for (auto& unit : units)
        unit.reset();
}

void OverlayEffectUnitsController::getOverlayEffectUnitsWithSize(const PluginSize*, void*, void*)
{
    deleteEffectUnits();
    // The position in this list is the effect's tag, so the order has to agree with the titles in
    // OverlayEffectUtils and with the 1 to 6 range checks.
    units = {std::make_shared<NoneOEU>(),   std::make_shared<ScrollOEU>(), std::make_shared<BlinkOEU>(),
             std::make_shared<RotateOEU>(), std::make_shared<BoxOEU>(1.0), std::make_shared<PulseOEU>(),
             std::make_shared<BoxOEU>(-1.0)};
}

OverlayEffect* OverlayEffectUnitsController::effectUnit(int32_t tag) const
{
    // Tags outside 1 to 6 fall back to the plain effect. After deleteEffectUnits the entries are
    // null, and renderEffect then draws nothing.
    return units[tag >= 1 && tag <= 6 ? size_t(tag) : 0].get();
}

void OverlayEffectUnitsController::renderEffect(int32_t tag, const OverlayEffectRenderAttributes* attributes)
{
    OverlayEffect* unit = effectUnit(tag);
    if (!unit || !attributes) return;
    const uint32_t slot = attributes->slot & 1;
    // A change of effect is noticed by comparing pointers. The old unit gives up the slot and the
    // new one resets its timing before it draws, so an effect starts over each time it is chosen.
    if (currentEffectUnit[slot].get() != unit) {
        if (currentEffectUnit[slot]) currentEffectUnit[slot]->endUsingSlot(slot);
        currentEffectUnit[slot] = units[tag >= 1 && tag <= 6 ? size_t(tag) : 0];
        unit->beginUsingSlot(slot);
    }
    unit->renderOverlayEffect(*attributes);
}

// These titles are also what the preset file stores to identify an effect, so after renaming one,
// values saved under the old title are no longer matched.
OverlayEffectUtils::OverlayEffectUtils()
    : mapping{{0, "None"}, {1, "Scroll"}, {2, "Blink"}, {3, "Rotate"}, {4, "Box"}, {5, "Pulse"}, {6, "Box Reverse"}}
{
}

OverlayEffectUtils& OverlayEffectUtils::shared()
{
    static OverlayEffectUtils utils;
    return utils;
}

std::optional<std::string> OverlayEffectUtils::getTitleForTag(unsigned long tag) const
{
    const auto found = mapping.find(uint32_t(tag));
    // The search used the tag cut to 32 bits, so a larger tag could match by accident; the range
    // test rejects it.
    if (tag > UINT32_MAX || found == mapping.end()) return std::nullopt;
    return found->second;
}

uint32_t OverlayEffectUtils::getTagForTitle(const std::string& title) const
{
    for (const auto& [tag, entry] : mapping)
        if (entry == title) return tag;
    // An unknown title gives the same answer as "None"; titleExists tells the two apart.
    return 0;
}

bool OverlayEffectUtils::titleExists(const std::string& title) const
{
    return std::any_of(mapping.begin(), mapping.end(), [&](const auto& entry) { return entry.second == title; });
}

uint32_t OverlayEffectUtils::getMaxTag() const
{
    // Relies on the mapping being ordered by tag, which puts the largest one last.
    return mapping.empty() ? 0 : mapping.rbegin()->first;
}

}  // namespace prasket
