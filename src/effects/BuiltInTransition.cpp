/*
 * Wraps the enable, bind, draw and restore steps around a textured quad, with a scoped binding
 * that undoes itself when the draw returns.
 */
#include "effects/BuiltInTransition.h"

#include <epoxy/gl.h>

#include "effects/TexturedQuad.h"

namespace prasket {

// The enabled state is read in the initialiser, before glEnable changes it; the destructor
// disables the target only if it was off here, so nested bindings keep theirs.
BoundTexture::BoundTexture(const TextureInfo* texture)
    : texture(texture), targetWasEnabled(glIsEnabled(texture->target) == GL_TRUE)
{
    glEnable(texture->target);
    BindTextureInfo(texture);
}

BoundTexture::~BoundTexture()
{
    UnbindTextureInfo(texture);
    if (!targetWasEnabled) glDisable(texture->target);
}

void BuiltInTransition::clearTarget()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void BuiltInTransition::drawWhole(const TextureInfo* texture)
{
    if (!present(texture)) return;
    const BoundTexture bound(texture);
    renderDefaultQuad(0);
}

void BuiltInTransition::drawWholeInto(const TextureInfo* texture, const Rect& vertexRect)
{
    if (!present(texture)) return;
    const BoundTexture bound(texture);
    drawTexturedQuad(wholeTexture(), vertexRect);
}

}  // namespace prasket
