/*
 * Saves the matrices and the depth-write setting in the constructor and restores them in the
 * destructor. The matrices lie on the GL stacks, so pushes and pops made during its life must
 * balance. Both ends leave the matrix mode at GL_MODELVIEW.
 */
#include "kit/OwnProjection.h"

#include <epoxy/gl.h>

namespace prasket::bundle {

OwnProjection::OwnProjection(double halfWidth, double halfHeight, double near, double far, double cameraDistance)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, near, far);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(0, 0, -cameraDistance);
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    _depthWrites = depthWrites;
    glDepthMask(GL_TRUE);
}

OwnProjection::~OwnProjection()
{
    glDepthMask(GLboolean(_depthWrites));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace prasket::bundle
