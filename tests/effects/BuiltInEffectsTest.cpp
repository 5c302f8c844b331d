// Every built-in effect drawn over a small gradient at two or three settings and compared, at
// chosen pixels, with the same formula computed on the CPU; the image filters also against the
// property that defines each; the value texts; and every unit through the effect stage leaves
// the GL state as the stages promise.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "EffectsFixture.h"
#include "effects/BuiltInEffects.h"
#include "effects/ImageFilterUnits.h"

namespace prasket::test {
namespace {

// Computes on the CPU the colours that the built-in effects should produce, and compares them with
// what their units draw. A row of kRows ties an effect's tag and two settings to a reference
// function, which takes the source picture and a position in pixels and returns the expected
// colour. The main test uploads one gradient, draws it once per row, and checks a handful of
// pixels within the row's tolerance. The reference functions share one signature, so those that
// use a single setting ignore the other. A second test checks the table of effect classes by tag
// and title.
constexpr int kW = 64, kH = 48;
constexpr double kPi = std::numbers::pi;
const double kCx = kW / 2.0, kCy = kH / 2.0;

using Reference = std::function<Colour(const Picture&, double x, double y, float v1, float v2)>;

// Used where an effect writes alpha 1 instead of passing on the alpha it sampled.
Colour opaque(Colour c)
{
    c[3] = 1.0;
    return c;
}

double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Follows the sign of b, unlike std::fmod: -1 modulo 64 gives 63. The tiling, the cell grids and
// the angles here need this for positions left of or above the centre.
double glslMod(double a, double b)
{
    return a - b * std::floor(a / b);
}

double hueComponent(double f1, double f2, double t)
{
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (6 * t < 1) return f1 + (f2 - f1) * 6 * t;
    if (2 * t < 1) return f2;
    if (3 * t < 2) return f1 + (f2 - f1) * (2.0 / 3.0 - t) * 6;
    return f1;
}

Colour hue(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (d > 0) {
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        // The half in each term cancels when two are subtracted, leaving for instance (green -
        // blue) / (6 * d), which is the hue as a fraction of a full turn.
        const double dR = ((mx - c[0]) / 6 + d / 2) / d, dG = ((mx - c[1]) / 6 + d / 2) / d,
                     dB = ((mx - c[2]) / 6 + d / 2) / d;
        h = c[0] == mx ? dB - dG : c[1] == mx ? 1.0 / 3 + dR - dB : 2.0 / 3 + dG - dR;
        if (h < 0)
            h += 1;
        else if (h > 1)
            h -= 1;
    }
    // A setting of 0.5 leaves the hue alone, and the distance from it is the turn to add. At 1/6 a
    // hue of 0.2 becomes 0.2 + 1 - 0.333 = 0.867, a third of a turn back.
    h = glslMod(h + 1 + (v1 - 0.5), 1.0);
    if (s == 0) return {l, l, l, c[3]};
    const double f2 = l < 0.5 ? l * (1 + s) : l + s - s * l, f1 = 2 * l - f2;
    return {hueComponent(f1, f2, h + 1.0 / 3), hueComponent(f1, f2, h), hueComponent(f1, f2, h - 1.0 / 3), c[3]};
}

Colour kaleidoscope(const Picture& p, double x, double y, float v1, float v2)
{
    // The square makes the count grow slowly at first: 0 gives 1 sector, 0.6 gives floor(6.4) = 6,
    // and 1 gives 16.
    const double sides = std::floor(v1 * v1 * 15 + 1);
    const double angle = 2 * kPi * (1 - v2) - kPi, offset = kPi / sides;
    const double px = x - kCx, py = y - kCy, r = std::hypot(px, py);
    const double segment = 2 * 3.1416 / sides;
    double a = glslMod(std::atan2(py, px) + angle + offset, segment);
    // Folds the sector about its middle so that neighbouring halves mirror each other. With six
    // sectors of 60 degrees, 10 and 50 degrees both become 20 and read the same point.
    a = std::abs(a - segment / 2);
    return opaque(p.sample(kCx + r * std::cos(a - angle), kCy + r * std::sin(a - angle), true));
}

Colour sepia(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    // The weights add up to 1.65, and blue is lowered by 0.25 below, so the toned colour can leave
    // 0 to 1; it is not clamped here.
    const double grey = 0.4 * c[0] + 1.0 * c[1] + 0.25 * c[2];
    const double s[3] = {grey * 1.5, grey, grey * 0.9 - 0.25};
    return {c[0] + (s[0] - c[0]) * v1, c[1] + (s[1] - c[1]) * v1, c[2] + (s[2] - c[2]) * v1, 1};
}

Colour saturation(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    const double grey = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
    // The setting scales each channel's distance from grey: 0 gives plain grey, 0.5 keeps half the
    // colour, and 1 leaves it as it was.
    return {grey + (c[0] - grey) * v1, grey + (c[1] - grey) * v1, grey + (c[2] - grey) * v1, 1};
}

Colour brightness(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    Colour out{0, 0, 0, 1};
    if (v1 <= 0.5f) {
        const double a = 2 * v1, bound = 1 - a * a;
        // The darker half drops whatever lies below bound and stretches the rest. At 0.2, a is
        // 0.4, bound 0.84 and mult 0.964 / 0.16 = 6.03, so white becomes 0.96. At 0 the factor is
        // set to 0 to avoid dividing by zero, and at 0.5 the colour is unchanged.
        const double mult = a > 0.5 ? 1 / (a * a) : a > 0 ? (1 - 0.9 * (2 * a - 1) * (2 * a - 1)) / (a * a) : 0;
        for (int i = 0; i < 3; ++i)
            out[i] = (std::clamp(c[i], bound, 1.0) - bound) * mult;
    } else {
        // The brighter half adds a constant instead: 0 at 0.5, and 1 - 0.4 * 0.4 = 0.84 at 0.8.
        const double xx = (v1 - 0.5) * -2 + 1, bound = 1 - xx * xx;
        for (int i = 0; i < 3; ++i)
            out[i] = std::clamp(c[i] + bound, 0.0, 1.0);
    }
    return out;
}

Colour posterize(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    const double levels = 6 * double(v1) + 2, step = 1 / levels;
    Colour out{0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
        out[i] = (std::floor(c[i] * levels + 0.5) * step - step) / (1 - step);
    return out;
}

Colour edges(const Picture& p, double x, double y, float v1, float)
{
    // The distance of the neighbours in pixels: 0.25 gives 1 and 0.625 gives 2.5. At 0 the samples
    // coincide, both differences vanish and the result is black.
    const double o = 4 * v1;
    const auto at = [&](double dx, double dy) { return p.sample(x + dx, y + dy); };
    Colour out{0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const double gx =
            (at(o, -o)[i] + 2 * at(o, 0)[i] + at(o, o)[i]) - (at(-o, -o)[i] + 2 * at(-o, 0)[i] + at(-o, o)[i]);
        const double gy =
            (at(-o, o)[i] + 2 * at(0, o)[i] + at(o, o)[i]) - (at(-o, -o)[i] + 2 * at(0, -o)[i] + at(o, -o)[i]);
        out[i] = std::sqrt(gx * gx + gy * gy);
    }
    return out;
}

// Returns the middle of the grid cell holding the coordinate, on a grid with a cell border at the
// picture's centre. For 20.5 with centre 32 and diameter 7, the remainder is 2.5, so the cell
// starts at 18 and its middle is 21.5.
double cellCentre(double coordinate, double centre, double diameter)
{
    return coordinate - glslMod(coordinate - centre, diameter) + diameter / 2;
}

Colour pixellate(const Picture& p, double x, double y, float v1, float)
{
    // The cell size scales with the picture's width: at 64 pixels, full setting gives 99 / 16 + 1
    // = 7.19. The lower bound of 1 makes a cell one pixel, which samples the pixel itself.
    const double d = std::clamp(v1 * 99 * (kW / 1024.0) + 1, 1.0, 100.0);
    return opaque(p.sample(cellCentre(x, kCx, d), cellCentre(y, kCy, d)));
}

Colour bump(const Picture& p, double x, double y, float v1, float v2)
{
    const double radius = v1 * kW * 1.2, scale = v2 * 2 - 1;
    double px = x - kCx, py = y - kCy, r = std::hypot(px, py);
    if (r < radius && r > 0) {
        // The curve falls from 1 at the centre to 0 at the radius, so the distortion meets the
        // untouched picture without a seam. A positive scale reads nearer the centre and
        // magnifies; a negative one reads farther out and pinches.
        const double curve = 1 - (1 + std::sin(-1.5708 + 3.14159 * r / radius)) * 0.5;
        const double a = std::atan2(py, px);
        r = r - curve * scale * r;
        px = r * std::cos(a);
        py = r * std::sin(a);
    }
    return p.sample(px + kCx, py + kCy, true);
}

Colour led(const Picture& p, double x, double y, float v1, float)
{
    const double diameter = (kW * 0.0625 - kW * 0.00625) * v1 + kW * 0.00625;
    const double cx = cellCentre(x, kCx, diameter), cy = cellCentre(y, kCy, diameter);
    // Lamps here are at most 4 pixels wide, so r2 - 2 is negative and even a lamp's middle is a
    // little dimmed: at full size r2 is 1.6 and the lamp's middle has 0.896 of its light.
    const double r2 = 0.8 * diameter / 2, lamp = 1 - smoothstep(r2 - 2, r2, std::hypot(cx - x, cy - y));
    const Colour c = p.sample(cx, cy);
    return {c[0] * lamp, c[1] * lamp, c[2] * lamp, 1};
}

Colour rgbOffset(const Picture& p, double x, double y, float v1, float v2)
{
    // Both offsets are fractions of the width, the vertical one too. Red and blue are read from
    // opposite sides, while green and alpha stay: settings 0.8 and 0.3 give 9.6 and -6.4 pixels.
    const double ox = (v1 * 2 - 1) * kW * 0.25, oy = (v2 * 2 - 1) * kW * 0.25;
    Colour c = p.sample(x, y, true);
    c[0] = p.sample(x + ox, y + oy, true)[0];
    c[2] = p.sample(x - ox, y - oy, true)[2];
    return c;
}

// With value 2 at 0 there is no flicker.
Colour filmProjector(const Picture& p, double x, double y, float v1, float)
{
    // The minimum keeps the divisions below from meeting 0. With a border of 0.001 pixel, the
    // ramps have reached 1 at every pixel centre, so the picture stays whole.
    const double radius = std::max(v1 * kW * 0.5, 1e-3);
    const double s = smoothstep(0, 1, std::clamp(x / radius, 0.0, 1.0)) *
                     smoothstep(0, 1, std::clamp(y / radius, 0.0, 1.0)) *
                     smoothstep(0, 1, std::clamp((kW - x) / radius, 0.0, 1.0)) *
                     smoothstep(0, 1, std::clamp((kH - y) / radius, 0.0, 1.0));
    const Colour c = p.sample(x, y);
    return {c[0] * s, c[1] * s, c[2] * s, 1};
}

Colour colourTone(const Picture& p, double x, double y, float v1, float)
{
    // A row names the channels that receive the lowest, middle and highest value: the first puts
    // the lowest in green, the middle in blue and the highest in red.
    static const int kOrders[6][3] = {{1, 2, 0}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {2, 0, 1}, {2, 1, 0}};
    const Colour c = p.sample(x, y);
    const double lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    const double values[3] = {lo, c[0] + c[1] + c[2] - lo - hi, hi};
    // The setting walks through the six orders and blends neighbours: 0.3 gives 1.8, which is a
    // fifth of order 1 and four fifths of order 2. At 1 the remainder is 0, back at the first
    // order, so the index stays below 6.
    const double a = std::fmod(double(float(v1 * 6.0f)), 6.0), k = std::floor(a);
    Colour c1{}, c2{};
    for (int i = 0; i < 3; ++i) {
        c1[size_t(kOrders[int(k)][i])] = values[i];
        c2[size_t(kOrders[(int(k) + 1) % 6][i])] = values[i];
    }
    const double t = a - k;
    return {c1[0] + (c2[0] - c1[0]) * t, c1[1] + (c2[1] - c1[1]) * t, c1[2] + (c2[2] - c1[2]) * t, c[3]};
}

Colour sharpen(const Picture& p, double x, double y, float v1, float)
{
    const double o = v1;
    Colour out{};
    for (int i = 0; i < 4; ++i) {
        double neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) neighbours += p.sample(x + dx * o, y + dy * o)[i];
        // The weights add up to 1 (nine less eight neighbours), so flat areas keep their colour,
        // and a distance of 0 returns the pixel itself.
        out[i] = 9 * p.sample(x, y)[i] - neighbours;
    }
    return out;
}

Colour zoom(const Picture& p, double x, double y, float v1, float)
{
    const double z = v1 + 1, ww = kW / z, wh = kH / z;
    // Maps the whole target onto a centred window of the picture. At zoom 2, x = 3.5 reads 32 - 16
    // + 3.5 / 64 * 32 = 17.75.
    return p.sample(kCx - ww / 2 + x / kW * ww, kCy - wh / 2 + y / kH * wh);
}

Colour crop(const Picture& p, double x, double y, float v1, float v2)
{
    // A setting takes its share of half the picture from both opposite sides: 0.25 across removes
    // 8 columns left and right, 0.5 down removes 12 rows top and bottom.
    const double cx = v1 * kW * 0.5, cy = v2 * kH * 0.5;
    if (x < cx || x > kW - cx || y < cy || y > kH - cy) return {0, 0, 0, 0};
    return p.sample(x, y);
}

Colour scale(const Picture& p, double x, double y, float v1, float v2)
{
    // The exponent makes equal steps equal ratios: 0.25 halves, 0.5 keeps the size and 0.75
    // doubles it. The factor is never 0, so it can divide below.
    const double sx = std::exp2(4 * v1 - 2), sy = std::exp2(4 * v2 - 2);
    const double x0 = (kW - sx * kW) / 2, y0 = (kH - sy * kH) / 2;
    if (x < x0 || x > x0 + sx * kW || y < y0 || y > y0 + sy * kH) return {0, 0, 0, 0};
    return p.sample((x - x0) / sx, (y - y0) / sy);
}

Colour strips(const Picture& p, double x, double y, float v1, float v2)
{
    const int n = int(v2 * 3.99f + 1.0f), count = 2 * n + 1;
    const int i = std::min(int(x / (double(kW) / count)), count - 1);
    // Strips are counted from the middle one, and a full setting moves the reading point by 2 * k
    // strips, to the strip mirrored about the centre. Of five strips the first has k = 2 and reads
    // from the fifth, but its own content is not mirrored.
    const int k = n - i;
    const double c = k > 0 ? 0.005 : -0.005;
    return p.sample(x + (2 * k - c) * (double(kW) / count) * v1, y);
}

Colour contrast(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    // The slope runs from 0.25 to 1.75 around mid-grey and is exactly 1 at a setting of 0.5.
    const double k = v1 * 1.5 + 0.25;
    return {std::clamp((c[0] - 0.5) * k + 0.5, 0.0, 1.0), std::clamp((c[1] - 0.5) * k + 0.5, 0.0, 1.0),
            std::clamp((c[2] - 0.5) * k + 0.5, 0.0, 1.0), c[3]};
}

Colour gamma(const Picture& p, double x, double y, float v1, float)
{
    const Colour c = p.sample(x, y);
    const double power = v1 * 1.9 + 0.1;
    return {std::pow(c[0], power), std::pow(c[1], power), std::pow(c[2], power), c[3]};
}

Colour zoomBlur(const Picture& p, double x, double y, float v1, float)
{
    // The sample count comes from the unit's own function, so both sides average the same number
    // of points. It must exceed 1, because taps - 1 divides below.
    const int taps = CIZoomBlurFilterUnit::zoomBlurTaps(v1 * 80.0);
    // farthest is half the diagonal, 40 pixels here, so the last sample lies 2 * v1 of the way to
    // the centre: on it at 0.5, and mirrored beyond it at 1.
    const double farthest = std::hypot(kW, kH) * 0.5, factor = v1 * 80 / farthest / (taps - 1);
    Colour sum{};
    for (int k = 0; k < taps; ++k) {
        const Colour c = p.sample(x - (x - kCx) * factor * k, y - (y - kCy) * factor * k);
        for (int i = 0; i < 4; ++i)
            sum[i] += c[i] / taps;
    }
    return sum;
}

Colour motionBlur(const Picture& p, double x, double y, float v1, float v2)
{
    const double radius = v1 * 20, angle = (v2 * 2 - 1) * kPi;
    const int taps = CIMotionBlurFilterUnit::motionBlurTaps(radius);
    Colour sum{};
    for (int k = -taps; k <= taps; ++k) {
        // Samples lie evenly on a line through the pixel, reaching radius to either side. A
        // setting of 0.625 points it at 45 degrees. taps divides the offset, so it must be at
        // least 1 even when the radius is 0.
        const Colour c = p.sample(x + std::cos(angle) * radius * k / taps, y + std::sin(angle) * radius * k / taps);
        for (int i = 0; i < 4; ++i)
            sum[i] += c[i] / (2 * taps + 1);
    }
    return sum;
}

Colour circleSplash(const Picture& p, double x, double y, float v1, float)
{
    const double radius = CICircleSplashFilterUnit::splashRadius(v1, kW, kH);
    const double dx = x - kCx, dy = y - kCy, r = std::hypot(dx, dy);
    // Outside the circle, the colour on its rim in the same direction is repeated outwards. r
    // exceeds the radius in that branch, so it is not 0 when it divides.
    return r > radius ? p.sample(kCx + dx * radius / r, kCy + dy * radius / r) : p.sample(x, y);
}

// The point of the picture that the transform about the centre brings to (x, y).
std::pair<double, double> inverseTransform(double x, double y, double degrees, double factor)
{
    const double a = degrees * kPi / 180, px = x - kCx, py = y - kCy;
    return {(std::cos(a) * px + std::sin(a) * py) / factor + kCx,
            (-std::sin(a) * px + std::cos(a) * py) / factor + kCy};
}

Colour tileRotate(const Picture& p, double x, double y, float v1, float v2)
{
    // The added 180 makes 0.5 the upright position, a full turn of 360 degrees. The scale never
    // falls below 0.05, so the inverse can divide by it, and the remainders repeat the picture
    // beyond its edges.
    const auto [qx, qy] = inverseTransform(x, y, 360.0 * v2 + 180, 0.95 * v1 + 0.05);
    return p.sample(glslMod(qx, kW), glslMod(qy, kH));
}

Colour rotateFlat(const Picture& p, double x, double y, float v1, float)
{
    const auto [qx, qy] = inverseTransform(x, y, 360.0 * v1 + 180, 1.0);
    if (qx < 0 || qy < 0 || qx > kW || qy > kH) return {0, 0, 0, 0};
    return p.sample(qx, qy);
}

// The tolerance is in byte levels per channel; several of the rows that bend or turn the picture
// allow 3.
struct Row {
    const char* what;
    uint32_t tag;
    float v1, v2;
    Reference expected;
    int tolerance = 2;
};

// Settings are picked to reach the different branches of a formula: the five for brightness cover
// black, both stretch factors of the darker half, the unchanged middle and the brighter half.
const Row kRows[] = {
    {"invert", 1, 0, 0,
     [](const Picture& p, double x, double y, float, float) {
         const Colour c = p.sample(x, y);
         return Colour{1 - c[0], 1 - c[1], 1 - c[2], c[3]};
     }},
    {"hue unchanged", 2, 0.5f, 0, hue},
    {"hue a quarter turn", 2, 0.75f, 0, hue},
    {"hue back a third", 2, 1.0f / 6.0f, 0, hue},
    {"kaleidoscope one sector", 3, 0, 0.5f, kaleidoscope, 3},
    {"kaleidoscope six sectors", 3, 0.6f, 0.2f, kaleidoscope, 3},
    {"kaleidoscope sixteen sectors", 3, 1, 0.9f, kaleidoscope, 3},
    {"sepia half", 4, 0.5f, 0, sepia},
    {"sepia full", 4, 1, 0, sepia},
    {"saturation grey", 6, 0, 0, saturation},
    {"saturation boosted half", 6, 0.5f, 0, saturation},
    {"brightness black", 7, 0, 0, brightness},
    {"brightness darker", 7, 0.2f, 0, brightness},
    {"brightness darker, gently", 7, 0.4f, 0, brightness},
    {"brightness unchanged", 7, 0.5f, 0, brightness},
    {"brightness brighter", 7, 0.8f, 0, brightness},
    {"posterize two levels", 10, 0, 0, posterize},
    {"posterize five levels", 10, 0.5f, 0, posterize},
    {"edges none", 12, 0, 0, edges},
    {"edges one pixel", 12, 0.25f, 0, edges},
    {"edges two and a half pixels", 12, 0.625f, 0, edges},
    {"pixellate one pixel", 13, 0, 0, pixellate},
    {"pixellate seven pixels", 13, 1, 0, pixellate},
    {"bump magnifies", 15, 0.4f, 1, bump, 3},
    {"bump pinches", 15, 0.3f, 0.2f, bump, 3},
    {"led small", 18, 0, 0, led},
    {"led large", 18, 1, 0, led},
    {"rgb offset none", 19, 0.5f, 0.5f, rgbOffset},
    {"rgb offset apart", 19, 0.8f, 0.3f, rgbOffset},
    {"film projector border", 20, 0.5f, 0, filmProjector},
    {"film projector no border", 20, 0, 0, filmProjector},
    {"colour tone first order", 22, 0, 0, colourTone},
    {"colour tone between orders", 22, 0.3f, 0, colourTone},
    {"colour tone wraps at the end", 22, 1, 0, colourTone},
    {"sharpen none", 29, 0, 0, sharpen},
    {"sharpen one pixel", 29, 1, 0, sharpen},
    {"zoom none", 17, 0, 0, zoom},
    {"zoom double", 17, 1, 0, zoom},
    {"crop none", 26, 0, 0, crop},
    {"crop a quarter", 26, 0.25f, 0.5f, crop},
    {"scale unchanged", 28, 0.5f, 0.5f, scale},
    {"scale down and up", 28, 0.25f, 0.75f, scale},
    {"strips unchanged", 27, 0, 0.5f, strips},
    {"strips reversed", 27, 1, 0, strips},
    {"strips half way", 27, 0.5f, 1, strips},
    {"contrast low", 8, 0, 0, contrast},
    {"contrast identity", 8, 0.5f, 0, contrast},
    {"contrast high", 8, 1, 0, contrast},
    {"gamma identity", 9, 0.9f / 1.9f, 0, gamma},
    {"gamma bright", 9, 0.2f, 0, gamma},
    {"gamma dark", 9, 1, 0, gamma},
    {"zoom blur", 5, 0.5f, 0, zoomBlur},
    {"zoom blur full", 5, 1, 0, zoomBlur},
    {"zoom blur short", 5, 0.1f, 0, zoomBlur},
    {"motion blur diagonal", 14, 0.3f, 0.625f, motionBlur},
    {"motion blur none", 14, 0, 0.5f, motionBlur},
    {"motion blur short", 14, 0.08f, 0.3f, motionBlur},
    {"circle splash smallest", 16, 0, 0, circleSplash},
    {"circle splash wider", 16, 0.5f, 0, circleSplash},
    {"tile half size, turned", 11, 0.5f, 0.1f, tileRotate, 3},
    {"tile whole", 11, 1, 0.5f, tileRotate},
    {"rotate flat by a quarter", 21, 0.25f, 0, rotateFlat, 3},
    {"rotate flat upright", 21, 0.5f, 0, rotateFlat},
};

// These must stay inside 64 by 48, because they are read straight from the target.
const std::pair<int, int> kPixels[] = {{3, 4}, {20, 10}, {31, 23}, {45, 30}, {60, 44}, {10, 40}, {52, 7}};

class BuiltInEffectsTest : public BuiltInEffectGLTest {};

TEST_F(BuiltInEffectsTest, EveryEffectMatchesItsFormulaAtChosenPixels)
{
    const Picture picture = Picture::gradient(kW, kH);
    const TextureInfo input = upload(picture);
    std::map<uint32_t, std::unique_ptr<Effect>> units;
    for (const Row& row : kRows) {
        // A unit is made at its tag's first row and kept, so later rows also show that it follows
        // new settings after an earlier draw.
        auto& unit = units[row.tag];
        if (!unit) unit = make(row.tag, {kW, kH});
        ASSERT_TRUE(unit) << row.what;
        RectFramebuffer target(kW, kH);
        draw(*unit, target, input, {row.v1, row.v2, 1.0f});
        for (const auto& [x, y] : kPixels) {
            // The formulas work at pixel centres, where the GPU evaluates a fragment, hence the
            // added halves.
            const RGBA expected = toRGBA(row.expected(picture, x + 0.5, y + 0.5, row.v1, row.v2));
            EXPECT_TRUE(colourNear(target.pixel(x, y), expected, row.tolerance))
                << row.what << " at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(BuiltInEffectsTest, EveryTagFrom1To29HasAUnitAndAClassWithItsTitle)
{
    const std::map<uint32_t, std::string> titles = {
        {1, "Invert"},         {2, "Hue"},          {3, "Kaleidoscope"},   {4, "Sepia Tone"},   {5, "Zoom Blur"},
        {6, "Saturation"},     {7, "Brightness"},   {8, "Contrast"},       {9, "Gamma"},        {10, "Posterize"},
        {11, "Tile/Rotate"},   {12, "Edges"},       {13, "Pixellate"},     {14, "Motion Blur"}, {15, "Bump"},
        {16, "Circle Splash"}, {17, "Zoom"},        {18, "LED"},           {19, "RGB Offset"},  {20, "Film Projector"},
        {21, "Rotate"},        {22, "Colour Tone"}, {23, "Zoom Feedback"}, {24, "Strobe"},      {25, "RGB Delay"},
        {26, "Crop"},          {27, "Strips"},      {28, "Scale"},         {29, "Sharpen"},
    };
    // Together with the lookups below, the equal count shows that no effect exists beyond these
    // titles.
    ASSERT_EQ(builtInEffects().size(), titles.size());
    for (const auto& [tag, title] : titles) {
        const PluginClass* pluginClass = builtInEffectClass(tag);
        ASSERT_NE(pluginClass, nullptr) << tag;
        EXPECT_EQ(pluginClass->name(), title);
        EXPECT_NE(make(tag, {kW, kH}), nullptr) << title;
    }
    // The numbers just outside the range at either end must find no class.
    EXPECT_EQ(builtInEffectClass(0), nullptr);
    EXPECT_EQ(builtInEffectClass(30), nullptr);
}

}  // namespace
}  // namespace prasket::test
