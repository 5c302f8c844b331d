/*
 * At each detected cut, breaks the captured picture into a grid of tiles that fly apart over the
 * picture of the cut channel. A smash stores only its birth time and random rates per tile; each
 * frame computes the positions from its age, so no motion adds up between frames. renderTransition
 * drops expired smashes, adds a new one on a cut and draws the list. The list and the cut detector
 * start afresh in beginUsingSlot.
 */
#include "kit/ParticleSmash.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

namespace prasket::bundle {

namespace {

constexpr double kSmashLife = 2.0;

// Four corners (x, y, 0) of the part of the rectangle between the fractions.
void convertFromRectToVertices(const PluginRect& r, float* out, float s0, float t0, float s1, float t1)
{
    // The corners go round the outline, as GL_POLYGON needs. Texture and vertex corners both come
    // from here, so they pair up by index.
    const float corners[4][2] = {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}};
    for (int i = 0; i < 4; ++i) {
        out[i * 3] = r.x + corners[i][0] * r.width;
        out[i * 3 + 1] = r.y + corners[i][1] * r.height;
        out[i * 3 + 2] = 0;
    }
}

// The tile spun about the axis (1, 1, 1) through its midpoint, then moved.
void renderTile(PluginRenderData* renderData, uint32_t index, const float* textureCorners, const float* vertexCorners,
                float rotationX, float translationY, float translationZ)
{
    glPushMatrix();
    renderData->bindTexture(index);
    float mid[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            mid[k] += vertexCorners[i * 3 + k] / 4;
    // GL applies the last call first: the midpoint goes to the origin, the tile spins there,
    // returns to its place and then moves.
    glTranslatef(0, translationY, translationZ);
    glTranslatef(mid[0], mid[1], mid[2]);
    glRotatef(rotationX, 1, 1, 1);
    glTranslatef(-mid[0], -mid[1], -mid[2]);
    glBegin(GL_POLYGON);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(textureCorners[i * 3], textureCorners[i * 3 + 1]);
        glVertex3fv(&vertexCorners[i * 3]);
    }
    glEnd();
    renderData->unbindTexture(index);
    glPopMatrix();
}

}  // namespace

ParticleSmashTransition::ParticleSmashTransition(PluginInitData* initData, Motion motion)
    : TransitionUnit(View::OwnWithDepth), _motion(motion), _spinInfo(initData ? initData->numSlots() : 0)
{
}

int ParticleSmashTransition::tilesPerSide(double parameter)
{
    // Parameter 0 gives 2 tiles per side, 0.5 gives 9 and 1 gives 16, that is 256 tiles.
    return int(std::trunc(parameter * 14 + 2));
}

void ParticleSmashTransition::beginUsingSlot(uint32_t slot)
{
    if (slot < _spinInfo.size()) resetSpinInfo(_spinInfo[slot]);
    _smashList.clear();
    _cuts.reset();
}

void ParticleSmashTransition::endUsingSlot(uint32_t)
{
    _smashList.clear();
}

void ParticleSmashTransition::startSmash(uint32_t channel, double time, int tiles)
{
    if (tiles < 1) return;
    std::unique_ptr<ParticleSystem> smash;
    try {
        smash = std::make_unique<ParticleSystem>();
        // Six floats per tile, all 0 at first. The loop below sets 0 (spin), 4 (fall) and 5 (speed
        // towards the camera); in the motions other than Falling, 4 stays 0.
        smash->particles.assign(size_t(tiles) * size_t(tiles) * 6, 0.0f);
    } catch (const std::bad_alloc&) {
        return;  // no smash this time rather than no frame
    }
    // Seeded with the render time in whole milliseconds, so the same cut time gives the same motion.
    const double milliseconds = time * 1000.0;
    // The remainder brings the value into 32-bit range before the cast, and a time that is not
    // finite falls back to seed 0, as casting it would be undefined.
    srand(std::isfinite(milliseconds) ? unsigned(int64_t(std::fmod(milliseconds, 4294967296.0))) : 0u);
    smash->channel = channel;
    smash->birthTime = time;
    smash->columns = smash->rows = tiles;
    for (size_t i = 0; i < smash->particles.size(); i += 6) {
        float* p = &smash->particles[i];
        // Each number is drawn in a statement of its own, which fixes the order of the rand calls
        // and with it the motion for a seed.
        const float r1 = float(rand() % 1024);
        p[0] = r1 / 1024 * 2 - 1;
        const float r2 = float(rand() % 1024);
        if (_motion == Motion::Falling) {
            const float r3 = float(rand() % 1024);
            // The fall lies from -1 to just under -0.5, and the forward speed below from 1 down to
            // just over 0.25.
            p[4] = r2 / 1024 * 0.5f - 1;
            p[5] = 1 - 0.75f * r3 / 1024;
        } else {
            // From 1 to just under 4, so these tiles come forward at least as fast as the falling
            // ones.
            p[5] = 1 + 3 * r2 / 1024;
        }
    }
    _smashList.insert(_smashList.begin(), std::move(smash));
}

void ParticleSmashTransition::renderTransition(PluginRenderData* renderData)
{
    if (!renderData) return;
    const PluginRect r = renderData->rect();
    const int captured = _cuts.detect(renderData->holdChannel(), renderData->cutChannel());
    const float aspect = r.height > 0 ? r.width / r.height : 1.0f;

    // A 60-degree horizontal field: the plane z = 0 shows x from -1 to 1 and y from -1/a to 1/a.
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double halfWidth = std::tan(std::numbers::pi / 6) * 0.1;
    glFrustum(-halfWidth, halfWidth, -halfWidth / aspect, halfWidth / aspect, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 0, -1.0 / std::tan(std::numbers::pi / 6));

    // The plane z = 0 exactly fills the frame, so a tile at rest covers the same place as in the
    // full picture.
    const PluginRect view{-1, -1 / aspect, 2, 2 / aspect};
    renderData->helperClearBackground();
    drawTexture(renderData, deckOf(renderData->cutChannel()), r, view);

    std::unique_ptr<SavedBlendState> saved;
    if (_motion == Motion::Additive) {
        saved = std::make_unique<SavedBlendState>();
        glEnable(GL_BLEND);
        // Adds the tile's colour times the constant alpha to what is already there; drawSmash
        // lowers that alpha with age.
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
        glBlendColor(1, 1, 1, 1);
    }
    const double time = renderData->renderTime();
    // A birth time after the current time means that the render time has jumped back; such a smash
    // goes too, since its age would be negative.
    std::erase_if(_smashList, [time](const std::unique_ptr<ParticleSystem>& smash) {
        return smash->birthTime > time || smash->birthTime < time - kSmashLife;
    });
    if (captured >= 0) startSmash(uint32_t(captured), time, tilesPerSide(renderData->parameter(0)));
    for (const std::unique_ptr<ParticleSystem>& smash : _smashList)
        drawSmash(renderData, *smash, view, time, aspect);
    saved.reset();
    glPopMatrix();
}

void ParticleSmashTransition::drawSmash(PluginRenderData* renderData, const ParticleSystem& smash,
                                        const PluginRect& view, double time, float aspect) const
{
    const PluginRect r = renderData->rect();
    const float age = float(time - smash.birthTime);
    // Falls from 1 at birth through 0.5 after one second to 0 at two seconds, the length of
    // kSmashLife; change the two together.
    if (_motion == Motion::Additive) glBlendColor(1, 1, 1, (2 - age) * 0.5f);
    const float tiles = float(smash.columns);
    float vertexCorners[12], textureCorners[12];
    for (int i = 0; i < smash.columns; ++i)
        for (int j = 0; j < smash.rows; ++j) {
            const float s0 = i / tiles, t0 = j / tiles, s1 = (i + 1) / tiles, t1 = (j + 1) / tiles;
            convertFromRectToVertices(view, vertexCorners, s0, t0, s1, t1);
            convertFromRectToVertices(r, textureCorners, s0, t0, s1, t1);
            const float* p = smash.particle(j, i);
            // At age 0 the terms are 0 and the tiles form the whole picture. After one second a
            // tile has turned by up to 180 degrees, and one with fall -1 has dropped by the full
            // picture height, 2 / aspect. The fall grows with the square of the age, spin and
            // approach evenly.
            renderTile(renderData, smash.channel, textureCorners, vertexCorners, age * p[0] * 180,
                       age * age * p[4] * (2 / aspect), age * p[5]);
        }
}

}  // namespace prasket::bundle
