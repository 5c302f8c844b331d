// One textured quad in immediate mode: the texels of a rectangle (rectangle-texture texels)
// onto a vertex rectangle, corner for corner. The caller has bound the textures and set the
// state; the current GL context of the calling thread draws it.
#pragma once

#include "render/Geometry.h"

namespace prasket {

void drawTexturedQuad(const Rect& textureRect, const Rect& vertexRect);

}  // namespace prasket
