// The view of the effects that draw in a perspective of their own: while it lives the
// projection is the given frustum, the model view a camera on the z axis looking at the origin
// with y up, and depth writes are on; when it ends the host's matrices and depth-write setting
// are back as they were.
#pragma once

namespace prasket::bundle {

class OwnProjection {
public:
    // Frustum half width and half height at the near plane, near and far planes, and the
    // camera's distance from the origin.
    OwnProjection(double halfWidth, double halfHeight, double near, double far, double cameraDistance);
    ~OwnProjection();
    OwnProjection(const OwnProjection&) = delete;
    OwnProjection& operator=(const OwnProjection&) = delete;

private:
    unsigned char _depthWrites;
};

}  // namespace prasket::bundle
