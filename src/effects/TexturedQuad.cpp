/*
 * Draws a textured rectangle with fixed-function OpenGL calls, pairing each corner of one
 * rectangle with the same corner of the other.
 */
#include "effects/TexturedQuad.h"

#include <epoxy/gl.h>

namespace prasket {

void drawTexturedQuad(const Rect& textureRect, const Rect& vertexRect)
{
    const auto tx0 = float(textureRect.x), ty0 = float(textureRect.y);
    const auto tx1 = float(textureRect.x + textureRect.width), ty1 = float(textureRect.y + textureRect.height);
    const auto vx0 = float(vertexRect.x), vy0 = float(vertexRect.y);
    const auto vx1 = float(vertexRect.x + vertexRect.width), vy1 = float(vertexRect.y + vertexRect.height);
    // The corners run round the edge, since GL_QUADS joins them in order; glVertex2f takes the
    // texture coordinate set before it.
    glBegin(GL_QUADS);
    glTexCoord2f(tx0, ty0);
    glVertex2f(vx0, vy0);
    glTexCoord2f(tx0, ty1);
    glVertex2f(vx0, vy1);
    glTexCoord2f(tx1, ty1);
    glVertex2f(vx1, vy1);
    glTexCoord2f(tx1, ty0);
    glVertex2f(vx1, vy0);
    glEnd();
}

}  // namespace prasket
