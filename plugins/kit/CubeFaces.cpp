/*
 * Draws the picture faces of a cube and their fading mirror images in fixed-function OpenGL; both
 * go through one shared turn, so a reflection stays joined to its face at the same angle.
 */
#include "kit/CubeFaces.h"

namespace prasket::bundle {

void resetSpinInfo(SpinInfo& info)
{
    // The member defaults of SpinInfo are the slot-start state, so a new field needs its start
    // value there.
    info = SpinInfo{};
}

namespace {

// Turns about the vertical axis through the cube's centre, one unit behind the face plane.
void turnAboutCubeCentre(float angle)
{
    // OpenGL applies these to a vertex from last to first: centre to the origin, turn, and back.
    // At 90 degrees the corner (1, y, 0) goes to (1, y, -2).
    glTranslatef(0, 0, -1);
    glRotatef(angle, 0, 1, 0);
    glTranslatef(0, 0, 1);
}

}  // namespace

void renderCubeFace(PluginRenderData* renderData, uint32_t index, float angle, const PluginRect& t, const PluginRect& v)
{
    glPushMatrix();
    renderData->bindTexture(index);
    turnAboutCubeCentre(angle);
    glColor4f(1, 1, 1, 1);
    glQuad(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
    renderData->unbindTexture(index);
    glPopMatrix();
}

void renderCubeReflection(PluginRenderData* renderData, uint32_t index, float angle, const PluginRect& t,
                          const PluginRect& v)
{
    glPushMatrix();
    // For the rectangle (-1, -1, 2, 2) this gives (-1, -3, 2, 2), whose top edge y = -1 is the
    // face's bottom edge.
    const PluginRect r{v.x, v.y - v.height, v.width, v.height};
    renderData->bindTexture(index);
    turnAboutCubeCentre(angle);
    glBegin(GL_QUADS);
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    glTexCoord2f(t.x + t.width, t.y);
    glVertex2f(r.x + r.width, r.y + r.height);
    glTexCoord2f(t.x, t.y);
    glVertex2f(r.x, r.y + r.height);
    glColor4f(0, 0, 0, 0);
    glTexCoord2f(t.x, t.y + t.height);
    glVertex2f(r.x, r.y);
    glTexCoord2f(t.x + t.width, t.y + t.height);
    glVertex2f(r.x + r.width, r.y);
    glEnd();
    renderData->unbindTexture(index);
    glPopMatrix();
}

}  // namespace prasket::bundle
