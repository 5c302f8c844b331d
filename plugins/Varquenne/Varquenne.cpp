// Varquenne: the two decks are the side faces of a cube (deck A front and back, deck B left and
// right), each with a mirrored reflection below it. While the crossfader rests at one end the
// cube shows the held deck's face squarely; during a crossfade it turns a quarter turn on the
// beat, easing into each turn, and backs away from the viewer as the crossfader nears the middle.
// The parameter sets the rhythm: a quarter turn every beat below 0.5, every two beats from 0.5.
#include <cmath>
#include <vector>

#include "kit/CubeFaces.h"
#include "kit/TransitionFrame.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

double restAngle(uint32_t holdChannel)
{
    return holdChannel == 0 ? 0.0 : 90.0;
}

// The turn the beat asks for, 0 to 180 degrees: each beat (or every second beat) holds still,
// then turns a quarter turn easing in.
double beatAngle(float beat, double parameter)
{
    const float whole = std::floor(beat);
    const float fraction = beat - whole;
    if (parameter < 0.5) {
        const int k = int(whole - 2 * std::floor(whole / 2));
        double angle = 90.0 * k;
        if (fraction > 0.5f) angle += 90.0 * ((fraction - 0.5) * 2) * ((fraction - 0.5) * 2);
        return angle;
    }
    const int q = int(whole - 4 * std::floor(whole / 4));
    double angle = 90.0 * (q / 2);
    if (q % 2 == 1) angle += 90.0 * fraction * fraction;
    return angle;
}

class VarquennePlugin : public TransitionUnit {
public:
    explicit VarquennePlugin(PluginInitData* initData)
        : TransitionUnit(View::OwnWithDepth), _spinInfo(initData ? initData->numSlots() : 0)
    {
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot < _spinInfo.size()) resetSpinInfo(_spinInfo[slot]);
    }

    void renderTransition(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const std::optional<float> beat = beatOf(renderData);
        if (!beat || renderData->slot() >= _spinInfo.size()) {
            renderData->helperRenderTextureTarget(deckOf(renderData->cutChannel()));
            return;
        }
        SpinInfo& spin = _spinInfo[renderData->slot()];
        advance(spin, renderData, *beat);
        drawCube(renderData, float(spin.angle), spin.second);
    }

private:
    static void advance(SpinInfo& spin, PluginRenderData* renderData, float beat)
    {
        const uint32_t hold = deckOf(renderData->holdChannel()), cut = deckOf(renderData->cutChannel());
        if (spin.secondReset) spin.angle = restAngle(hold);
        spin.lastRenderTime = renderData->renderTime();
        const double mix = renderData->mix();
        const double fromEnd = mix < 0.5 ? mix : 1.0 - mix;
        if (spin.reset) {
            spin.reset = false;
            spin.angle = restAngle(hold);
        }
        spin.second = 0.8 * smoothstep(0, 0.34, fromEnd);
        const double target = beatAngle(beat, renderData->parameter(0));
        if (hold != cut) {
            spin.settled = false;
            spin.angle = std::fmod(target, 180.0);
        } else if (!spin.settled) {
            // Stop at once on deck A's face; on deck B's once the beat has turned the cube there.
            const bool arrived = hold == 0 ? (spin.angle <= 180 && target >= 180) || (spin.angle == 0 && target >= 0)
                                           : spin.angle <= 90 && target >= 90;
            if (arrived) {
                spin.angle = restAngle(hold);
                spin.settled = true;
            } else {
                spin.angle = std::fmod(target, 180.0);
            }
        }
    }

    static void drawCube(PluginRenderData* renderData, float angle, double distance)
    {
        const PluginRect r = renderData->rect();
        const PluginRect face{-1, -1, 2, 2};
        glPushMatrix();
        perspectiveOnPlane(60.0, 0.01, 60.0);
        renderData->helperClearBackground();
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glDepthMask(GL_TRUE);
        glTranslated(0, 0, -distance);

        const std::pair<uint32_t, float> faces[4] = {{0, angle}, {0, angle + 180}, {1, angle + 90}, {1, angle - 90}};
        const GLboolean blend = glIsEnabled(GL_BLEND);
        glEnable(GL_BLEND);
        glBlendColor(1, 1, 1, 1);
        GLint environment = GL_REPLACE;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (const auto& [index, turn] : faces)
            renderCubeReflection(renderData, index, turn, r, face);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
        if (!blend) glDisable(GL_BLEND);
        glBlendColor(1, 1, 1, 1);

        glPushMatrix();
        for (const auto& [index, turn] : faces)
            renderCubeFace(renderData, index, turn, r, face);
        glPopMatrix();
        glDepthMask(depthWrites);
        glPopMatrix();
    }

    std::vector<SpinInfo> _spinInfo;
};

const PluginClass kClass = transitionClass<VarquennePlugin, 1, 272>(
    "VarquennePlugin", [] { return std::string("Varquenne"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
