#include "kit/RollingPrisms.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace prasket::bundle {

namespace {

struct Point {
    double x, y, z;
};

// One quad through four points with the texture rect's corners in order.
void glPointQuad(const PluginRect& t, const std::array<Point, 4>& p)
{
    glBegin(GL_QUADS);
    glTexCoord2f(t.x, t.y);
    glVertex3f(float(p[0].x), float(p[0].y), float(p[0].z));
    glTexCoord2f(t.x + t.width, t.y);
    glVertex3f(float(p[1].x), float(p[1].y), float(p[1].z));
    glTexCoord2f(t.x + t.width, t.y + t.height);
    glVertex3f(float(p[2].x), float(p[2].y), float(p[2].z));
    glTexCoord2f(t.x, t.y + t.height);
    glVertex3f(float(p[3].x), float(p[3].y), float(p[3].z));
    glEnd();
}

// How one slice turns: columns of height 2a about (y = a, z = -a) shifted along x, rows of
// width 2 about (x = 1, z = -1) shifted along y.
struct SliceTurn {
    PrismSlices slices;
    float depth;   // half the prism's section
    float offset;  // the slice's spread
    void apply(float angle) const
    {
        if (slices == PrismSlices::Columns) {
            glTranslatef(offset, depth, -depth);
            glRotatef(angle, 1.0f, 0.0f, 0.0f);
            glTranslatef(0.0f, -depth, depth);
        } else {
            glTranslatef(depth, offset, -depth);
            glRotatef(angle, 0.0f, 1.0f, 0.0f);
            glTranslatef(-depth, 0.0f, depth);
        }
    }
};

template <class Draw>
void renderTurned(PluginRenderData& data, uint32_t texture, float angle, const SliceTurn& turn, Draw draw)
{
    glPushMatrix();
    data.bindTexture(texture);
    turn.apply(angle);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    draw();
    data.unbindTexture(texture);
    glPopMatrix();
}

}  // namespace

double smooth(double x)
{
    if (x < 0.5) return 2.0 * x * x;
    const double u = 1.0 - 2.0 * (x - 0.5);
    return 0.5 + (1.0 - u * u * u) / 2.0;
}

void setupView(const PluginRect& area)
{
    const float t = std::tan(float(60.0 * M_PI / 360.0));
    const double eye = (area.height / 2.0) / t;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    perspective(60.0, double(area.width) / area.height, eye / 10.0, eye * 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(-area.width / 2.0, -area.height / 2.0, -eye);
}

void renderRollingPrisms(PluginRenderData& data, PrismSlices slices)
{
    const PluginRect r = data.rect();
    const float m = float(data.mix());
    const float a = r.height / r.width;  // the picture spans x 0..2 and y 0..2a
    const double fromEnd = m < 0.5f ? m : 1.0f - m;
    const float spread = float(smooth(2.0 * fromEnd));
    const uint32_t n = uint32_t(std::lround(unitParameter(data, 0) * 6.0)) + 3;
    const double middle = (double(n) - 1.0) / 2.0;
    const float angle = 90.0f * m;
    const bool columns = slices == PrismSlices::Columns;

    DepthWrites depthWrites(true);
    data.helperClearBackground();
    if (m <= 0.0f || m >= 1.0f) {
        drawTexture(&data, m <= 0.0f ? 0 : 1, r, r);
        return;
    }
    setupView({0.0f, 0.0f, 2.0f, 2.0f * a});
    glTranslatef(0.0f, 0.0f, columns ? -(spread * a) : -spread);
    glPushMatrix();
    const bool held1 = data.holdChannel() == 1;
    for (uint32_t i = 0; i < n; ++i) {
        const bool odd = i % 2 == 1;
        const float share = float((double(i) - middle) / middle) * spread;
        PluginRect t, v;
        SliceTurn turn{slices, columns ? a : 1.0f, columns ? share * 0.5f : share * a / 2.0f};
        if (columns) {
            t = {r.x + float(i) * r.width / float(n), r.y, r.width / float(n), r.height};
            v = {2.0f * float(i) / float(n), 0.0f, 2.0f / float(n), 2.0f * a};
        } else {
            t = {r.x, r.y + float(i) * r.height / float(n), r.width, r.height / float(n)};
            v = {0.0f, float(i) * 2.0f * a / float(n), 2.0f, 2.0f * a / float(n)};
        }

        // The side facing the middle shows the incoming picture next to the slice's inner edge.
        if (double(i) != middle) {
            const bool low = double(i) < middle;
            PluginRect side;
            std::array<Point, 4> points;
            if (columns) {
                const double x = low ? v.x + v.width : v.x;
                const double s = 2.0 * a;
                points = {Point{x, 0, -s}, Point{x, s, -s}, Point{x, s, 0}, Point{x, 0, 0}};
                const float right = r.x + r.width;
                if (low) {
                    side = {t.x + t.width, t.y, r.height, r.height};
                    if (side.x + r.height > right) side.width = right - side.x;
                } else {
                    side = {t.x, t.y, -r.height, r.height};
                    if (t.x - r.height < r.x) side.width = r.x - t.x;
                }
            } else {
                const double y = low ? v.y + v.height : v.y;
                points = {Point{2, y, 0}, Point{2, y, -2}, Point{0, y, -2}, Point{0, y, 0}};
                const float top = r.y + r.height;
                side = low ? PluginRect{t.x, t.y + t.height, t.width, top - (t.y + t.height)}
                           : PluginRect{t.x, t.y, t.width, -(top - t.y)};
            }
            const uint32_t texture = held1 ? 0 : 1;
            const float sideAngle = held1 ? (odd ? angle - 90.0f : -90.0f - angle) : (odd ? angle + 180.0f : -angle);
            renderTurned(data, texture, sideAngle, turn, [&] { glPointQuad(side, points); });
        }
        renderTurned(data, 0, odd ? angle : -angle, turn, [&] { glQuad(t, v); });
        renderTurned(data, 1, odd ? angle - 90.0f : 90.0f - angle, turn, [&] { glQuad(t, v); });
    }
    glPopMatrix();
}

}  // namespace prasket::bundle
