/*
 * Holds the GLSL sources of the effects and transitions as string literals and hands them out by
 * name. The table's program entries are joined at compile time from a shared prologue macro and a
 * body. The first request for the shared instance runs its constructor, which copies the table
 * into a map under keys ending in .vs and .fs and adds the HSL functions where an entry asks for
 * them. Lookups after that only read the map and return pointers into it, which is why callers
 * such as GLSLKitProgram can keep the character pointers without copying the text.
 */
#include "render/GLSLResources.h"

namespace prasket {

namespace {

// Texture coordinate set 0 from the vertex; the fixed-function position.
const char* const kSingleTextureVertex = R"(
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

// Both coordinate sets from the vertex's set 0, for the two-picture programs.
const char* const kTwoTextureVertex = R"(
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

// The prologues are macros because adjacent string literals are joined by the compiler, which
// would not work with const char* variables. The directive has to stay first, as GLSL wants
// #extension ahead of ordinary code, and its closing newline has to stay too: it ends the
// directive, and initShaderDictionay looks for it to find where the HSL functions go.
#define RECT_PROLOGUE "#extension GL_ARB_texture_rectangle : enable\n"
// A sampler2DRect is addressed in pixels, not in 0..1, so the uniforms that shift or divide
// coordinates in the effects are pixel distances. In pixellate and led, for example, a centre of 0
// and a diameter of 10 turn coordinate 23 into 23 - 3 + 5 = 25, the middle of the cell from 20 to
// 30, and every pixel of that cell samples the same point.
#define EFFECT_PROLOGUE RECT_PROLOGUE "uniform sampler2DRect tex;\n"
// left() reads coordinate set 0 and right() set 1, so an entry built on this needs
// kTwoTextureVertex, which writes both; with the single-set vertex program right() would read a
// coordinate that was never written. GLSLDefaultUnit passes the same two sampler names to its base
// class, so they must be renamed together. The threeWay function of the prologue below adds its
// weights without normalising them: weights 0.25, 0.5 and 0.25 with a = 0.8, b = 0.4 and their
// minimum as the combination give 0.2 + 0.2 + 0.1 = 0.5.
#define TRANSITION_PROLOGUE                                                \
    RECT_PROLOGUE                                                          \
    "uniform sampler2DRect tex_left;\n"                                    \
    "uniform sampler2DRect tex_right;\n"                                   \
    "vec2 coord() { return gl_TexCoord[0].st; }\n"                         \
    "vec4 left() { return texture2DRect(tex_left, gl_TexCoord[0].st); }\n" \
    "vec4 right() { return texture2DRect(tex_right, gl_TexCoord[1].st); }\n"

// The three-way blends: the left picture, a combination of both and the right picture, weighted
// by the transition's three mix values.
#define THREE_WAY_PROLOGUE        \
    TRANSITION_PROLOGUE           \
    "uniform float mix_left;\n"   \
    "uniform float mix_center;\n" \
    "uniform float mix_right;\n"  \
    "vec4 threeWay(vec4 a, vec4 b, vec4 both) { return mix_left * a + mix_center * both + mix_right * b; }\n"

// Colour to hue, saturation and lightness (each 0..1) and back, for every program that works in
// HSL, so that they all agree on the conversion.
const char* const kHSLFunctions = R"(
vec3 rgbToHsl(vec3 c)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float l = (mx + mn) * 0.5;
    float h = 0.0;
    float s = 0.0;
    if (d > 0.0) {
        s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
        float dR = ((mx - c.r) / 6.0 + d / 2.0) / d;
        float dG = ((mx - c.g) / 6.0 + d / 2.0) / d;
        float dB = ((mx - c.b) / 6.0 + d / 2.0) / d;
        if (c.r == mx) h = dB - dG;
        else if (c.g == mx) h = 1.0 / 3.0 + dR - dB;
        else h = 2.0 / 3.0 + dG - dR;
        if (h < 0.0) h += 1.0;
        else if (h > 1.0) h -= 1.0;
    }
    return vec3(h, s, l);
}
float hueToComponent(float f1, float f2, float t)
{
    if (t < 0.0) t += 1.0;
    else if (t > 1.0) t -= 1.0;
    if (6.0 * t < 1.0) return f1 + (f2 - f1) * 6.0 * t;
    if (2.0 * t < 1.0) return f2;
    if (3.0 * t < 2.0) return f1 + (f2 - f1) * (2.0 / 3.0 - t) * 6.0;
    return f1;
}
vec3 hslToRgb(vec3 hsl)
{
    if (hsl.y == 0.0) return vec3(hsl.z);
    float f2 = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.y * hsl.z;
    float f1 = 2.0 * hsl.z - f2;
    return vec3(hueToComponent(f1, f2, hsl.x + 1.0 / 3.0), hueToComponent(f1, f2, hsl.x),
                hueToComponent(f1, f2, hsl.x - 1.0 / 3.0));
}
)";

// One table row. It owns nothing: its pointers refer to string literals, which exist for the whole
// run, and the map receives copies. A row that leaves out the last member gets no HSL functions.
struct Program {
    // The stem of the map keys, to which ".vs" and ".fs" are added, so it must match the name a
    // caller looks up character for character, including the space in "blur copy". Names must stay
    // distinct, or two rows would compete for the same key.
    const char* name;
    const char* vertex;  // null: fragment program only
    // Must not be null, unlike the vertex source: initShaderDictionay makes a std::string from it
    // without a check.
    const char* fragment;
    // The HSL functions go in after the fragment's first line, the extension directive that
    // must come before anything else.
    bool withHSL = false;
};

// The filter weights sum to 1, so flat areas keep their brightness: blur's kernel adds up to 4 + 8
// + 4 = 16, scaled by 0.0625; blur copy has 5 + 8 = 13, divided by 13; sharpen has 9 - 8. The luma
// keys squeeze brightness into dist..1 - dist so that both ends of the transition are complete.
// With dist 0.1, black becomes 0.1 and white about 0.9; in lumaKeyBlack a ratio of 0 ramps from
// -0.1 to 0.1 and shows the left picture everywhere, while a ratio of 1 ramps from 0.9 to 1.1 and
// shows only the right one.
const Program kPrograms[] = {
    {"colorinvert", kSingleTextureVertex, EFFECT_PROLOGUE R"(
void main()
{
    vec4 c = texture2DRect(tex, gl_TexCoord[0].st);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
)"},
    {"hue", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float hueOffset;
void main()
{
    vec4 c = texture2DRect(tex, gl_TexCoord[0].st);
    vec3 hsl = rgbToHsl(c.rgb);
    hsl.x = fract(hsl.x + 1.0 + hueOffset);
    gl_FragColor = vec4(hslToRgb(hsl), c.a);
}
)",
     true},
    {"kaleidoscope", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform vec2 center;
uniform float angle;
uniform float angleOffset;
uniform float sides;
void main()
{
    const float tau = 2.0 * 3.1416;
    vec2 p = gl_TexCoord[0].st - center;
    float r = length(p);
    float a = atan(p.y, p.x) + angle + angleOffset;
    float segment = tau / sides;
    a = mod(a, segment);
    a = abs(a - segment / 2.0);
    vec2 source = center + r * vec2(cos(a - angle), sin(a - angle));
    gl_FragColor = vec4(texture2DRect(tex, source).rgb, 1.0);
}
)"},
    {"sepiatone", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float intensity;
void main()
{
    vec3 c = texture2DRect(tex, gl_TexCoord[0].st).rgb;
    float grey = dot(c, vec3(0.4, 1.0, 0.25));
    vec3 sepia = grey * vec3(1.5, 1.0, 0.9) - vec3(0.0, 0.0, 0.25);
    gl_FragColor = vec4(mix(c, sepia, intensity), 1.0);
}
)"},
    {"saturation", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float saturation;
void main()
{
    vec3 c = texture2DRect(tex, gl_TexCoord[0].st).rgb;
    float grey = dot(c, vec3(0.3, 0.59, 0.11));
    gl_FragColor = vec4(mix(vec3(grey), c, saturation), 1.0);
}
)"},
    {"brightnessdown", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float bound;
uniform float mult;
void main()
{
    vec3 c = texture2DRect(tex, gl_TexCoord[0].st).rgb;
    gl_FragColor = vec4((clamp(c, bound, 1.0) - bound) * mult, 1.0);
}
)"},
    {"brightnessup", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float bound;
void main()
{
    vec3 c = texture2DRect(tex, gl_TexCoord[0].st).rgb;
    gl_FragColor = vec4(clamp(c + bound, 0.0, 1.0), 1.0);
}
)"},
    {"posterize", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float levels;
void main()
{
    vec3 c = texture2DRect(tex, gl_TexCoord[0].st).rgb;
    float step = 1.0 / levels;
    vec3 nearest = floor(c * levels + 0.5) * step;
    gl_FragColor = vec4((nearest - step) / (1.0 - step), 1.0);
}
)"},
    {"edges", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float offset;
vec3 at(float dx, float dy) { return texture2DRect(tex, gl_TexCoord[0].st + vec2(dx, dy)).rgb; }
void main()
{
    float o = offset;
    vec3 gx = (at(o, -o) + 2.0 * at(o, 0.0) + at(o, o)) - (at(-o, -o) + 2.0 * at(-o, 0.0) + at(-o, o));
    vec3 gy = (at(-o, o) + 2.0 * at(0.0, o) + at(o, o)) - (at(-o, -o) + 2.0 * at(0.0, -o) + at(o, -o));
    gl_FragColor = vec4(sqrt(gx * gx + gy * gy), 1.0);
}
)"},
    {"pixellate", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float center_x;
uniform float center_y;
uniform float diameter;
void main()
{
    vec2 coord = gl_TexCoord[0].st;
    vec2 cell = coord - mod(coord - vec2(center_x, center_y), diameter) + diameter / 2.0;
    gl_FragColor = vec4(texture2DRect(tex, cell).rgb, 1.0);
}
)"},
    {"bump", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform vec2 center;
uniform float radius;
uniform float scale;
void main()
{
    vec2 p = gl_TexCoord[0].st - center;
    float r = length(p);
    if (r < radius && r > 0.0) {
        // Moved along its own direction from the centre: scaling p keeps its angle.
        float curve = 1.0 - (1.0 + sin(-1.5708 + 3.14159 * r / radius)) * 0.5;
        p *= 1.0 - curve * scale;
    }
    gl_FragColor = texture2DRect(tex, p + center);
}
)"},
    {"led", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float diameter;
uniform float center_x;
uniform float center_y;
void main()
{
    vec2 coord = gl_TexCoord[0].st;
    vec2 cell = coord - mod(coord - vec2(center_x, center_y), diameter) + diameter / 2.0;
    float d = distance(cell, coord);
    float r2 = 0.8 * diameter / 2.0;
    vec3 lamp = texture2DRect(tex, cell).rgb * (1.0 - smoothstep(r2 - 2.0, r2, d));
    gl_FragColor = vec4(lamp, 1.0);
}
)"},
    {"rgbOffset", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float offset_x;
uniform float offset_y;
void main()
{
    vec2 coord = gl_TexCoord[0].st;
    vec2 offset = vec2(offset_x, offset_y);
    vec4 c = texture2DRect(tex, coord);
    c.r = texture2DRect(tex, coord + offset).r;
    c.b = texture2DRect(tex, coord - offset).b;
    gl_FragColor = c;
}
)"},
    {"filmProjector", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float radius;
uniform float width;
uniform float height;
uniform float brightness;
void main()
{
    vec2 coord = gl_TexCoord[0].st;
    vec4 s = clamp(vec4(coord.x, coord.y, width - coord.x, height - coord.y) / radius, 0.0, 1.0);
    s = smoothstep(0.0, 1.0, s);
    vec3 c = texture2DRect(tex, coord).rgb * brightness * s.x * s.y * s.z * s.w;
    gl_FragColor = vec4(c, 1.0);
}
)"},
    {"colourtone", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform ivec3 indexC1;
uniform ivec3 indexC2;
uniform float cmix;
// The colour whose lo, mid and hi values go to the components named by order, in that order.
vec3 place(ivec3 order, float lo, float mid, float hi)
{
    const ivec3 components = ivec3(0, 1, 2);
    return lo * vec3(equal(ivec3(order.x), components)) + mid * vec3(equal(ivec3(order.y), components)) +
           hi * vec3(equal(ivec3(order.z), components));
}
void main()
{
    vec4 c = texture2DRect(tex, gl_TexCoord[0].st);
    float lo = min(c.r, min(c.g, c.b));
    float hi = max(c.r, max(c.g, c.b));
    float mid = c.r + c.g + c.b - lo - hi;
    gl_FragColor = vec4(mix(place(indexC1, lo, mid, hi), place(indexC2, lo, mid, hi), cmix), c.a);
}
)"},
    {"sharpen", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float offset;
vec4 at(float dx, float dy) { return texture2DRect(tex, gl_TexCoord[0].st + vec2(dx, dy)); }
void main()
{
    float o = offset;
    vec4 neighbours = at(-o, -o) + at(0.0, -o) + at(o, -o) + at(-o, 0.0) + at(o, 0.0) + at(-o, o) + at(0.0, o) +
                      at(o, o);
    gl_FragColor = 9.0 * at(0.0, 0.0) - neighbours;
}
)"},
    {"brightnesssaturationcontrast", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float brightness;
uniform float saturation;
uniform float contrast;
void main()
{
    vec3 c = texture2DRect(tex, gl_TexCoord[0].st).rgb * brightness;
    float intensity = dot(c, vec3(0.2125, 0.7154, 0.0721));
    vec3 s = mix(vec3(intensity), c, saturation);
    gl_FragColor = vec4(mix(vec3(0.5), s, contrast), 1.0);
}
)"},
    {"blur", kSingleTextureVertex, EFFECT_PROLOGUE R"(
uniform float offset;
vec4 at(float dx, float dy) { return texture2DRect(tex, gl_TexCoord[0].st + vec2(dx, dy)); }
vec4 kernel(float d)
{
    return 4.0 * at(0.0, 0.0) + 2.0 * (at(-d, 0.0) + at(d, 0.0) + at(0.0, -d) + at(0.0, d)) + at(-d, -d) +
           at(d, -d) + at(-d, d) + at(d, d);
}
void main()
{
    gl_FragColor = (0.75 * kernel(offset) + 0.25 * kernel(1.5 * offset)) * 0.0625;
}
)"},
    {"blur copy", nullptr, EFFECT_PROLOGUE R"(
uniform float offset;
vec4 at(float dx, float dy) { return texture2DRect(tex, gl_TexCoord[0].st + vec2(dx, dy)); }
void main()
{
    float o = offset;
    vec4 sum = 5.0 * at(0.0, 0.0) + 2.0 * (at(-o, 0.0) + at(o, 0.0) + at(0.0, -o) + at(0.0, o));
    gl_FragColor = sum / 13.0;
}
)"},
    {"default", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float mix_left;
void main()
{
    gl_FragColor = mix_left * left() + (1.0 - mix_left) * right();
}
)"},
    {"difference", kTwoTextureVertex, THREE_WAY_PROLOGUE R"(
void main()
{
    vec4 a = left(), b = right();
    gl_FragColor = vec4(threeWay(a, b, abs(a - b)).rgb, 1.0);
}
)"},
    {"minimum", kTwoTextureVertex, THREE_WAY_PROLOGUE R"(
void main()
{
    vec4 a = left(), b = right();
    gl_FragColor = threeWay(a, b, min(a, b));
}
)"},
    {"maximum", kTwoTextureVertex, THREE_WAY_PROLOGUE R"(
void main()
{
    vec4 a = left(), b = right();
    gl_FragColor = threeWay(a, b, max(a, b));
}
)"},
    {"multiply", kTwoTextureVertex, THREE_WAY_PROLOGUE R"(
void main()
{
    vec4 a = left(), b = right();
    gl_FragColor = threeWay(a, b, (a * b));
}
)"},
    {"lumaKeyBlack", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float ratio;
uniform float dist;
void main()
{
    vec4 a = left();
    float l = (a.r + a.g + a.b) * (1.0 - 2.0 * dist) * 0.33333 + dist;
    gl_FragColor = mix(right(), a, smoothstep(ratio - dist, ratio + dist, l));
}
)"},
    {"lumaKeyWhite", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float ratio;
uniform float dist;
void main()
{
    vec4 a = left();
    float l = 1.0 - ((a.r + a.g + a.b) * (1.0 - 2.0 * dist) * 0.33333 + dist);
    gl_FragColor = mix(right(), a, smoothstep(ratio - dist, ratio + dist, l));
}
)"},
    {"rgb", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float ratio;
uniform ivec3 mixOrder;
float pick(vec3 t, int index)
{
    if (index == 0) return t.x;
    if (index == 1) return t.y;
    return t.z;
}
void main()
{
    vec4 a = left();
    vec4 b = right();
    vec3 t = vec3(smoothstep(0.0, 0.333, ratio), smoothstep(0.333, 0.666, ratio), smoothstep(0.666, 1.0, ratio));
    vec3 weight = vec3(pick(t, mixOrder.x), pick(t, mixOrder.y), pick(t, mixOrder.z));
    gl_FragColor = vec4(b.rgb * weight + a.rgb * (1.0 - weight), 1.0);
}
)"},
    {"iris", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float radius;
uniform float smooth;
uniform vec2 center_point;
void main()
{
    float edge = smoothstep(radius - smooth, radius, distance(center_point, coord()));
    gl_FragColor = vec4(mix(left(), right(), edge).rgb, 1.0);
}
)"},
    {"wipeHorizontal", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float wipe_position;
uniform float dist;
uniform float mult;
void main()
{
    float w = coord().x * mult + dist;
    gl_FragColor = mix(left(), right(), smoothstep(wipe_position - dist, wipe_position + dist, w));
}
)"},
    {"wipeVertical", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float wipe_position;
uniform float dist;
uniform float mult;
void main()
{
    float w = coord().y * mult + dist;
    gl_FragColor = mix(left(), right(), smoothstep(wipe_position - dist, wipe_position + dist, w));
}
)"},
    {"wipeOutHorizontal", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float time;
uniform vec2 normalised_transition_vars;
void main()
{
    float nDist = normalised_transition_vars.x;
    float p = (coord().x * normalised_transition_vars.y + nDist) * 2.0;
    float w = p < 1.0 ? 1.0 - (p - nDist) : (p + nDist) - 1.0;
    gl_FragColor = mix(left(), right(), smoothstep(time - nDist, time + nDist, w));
}
)"},
    {"wipeOutVertical", kTwoTextureVertex, TRANSITION_PROLOGUE R"(
uniform float time;
uniform vec2 normalised_transition_vars;
void main()
{
    float nDist = normalised_transition_vars.x;
    float p = (coord().y * normalised_transition_vars.y + nDist) * 2.0;
    float w = p < 1.0 ? 1.0 - (p - nDist) : (p + nDist) - 1.0;
    gl_FragColor = mix(left(), right(), smoothstep(time - nDist, time + nDist, w));
}
)"},
    // Not a program: the HSL functions alone, for passes that assemble their programs from parts.
    {"hslConversion", nullptr, kHSLFunctions},
};

}  // namespace

// The instance is made on the first call, and the language guarantees that this happens once even
// if several threads arrive together. Every caller gets the same object. The reference is not
// const, but changing the map would break the source pointers that GLSLKitProgram keeps in its
// records.
GLSLResources& GLSLResources::sharedGLSLResources()
{
    static GLSLResources shared;  // never changed after it is made
    return shared;
}

// Filling the map here means that it is complete before the first caller receives the reference,
// so lookups need no check for a half-loaded state.
GLSLResources::GLSLResources()
{
    initShaderDictionay();
}

// Turns each table row into one or two map entries: "hue" gives "hue.vs" and "hue.fs", while "blur
// copy" gives only "blur copy.fs". Runs from the constructor alone and does not touch OpenGL, so
// no context is needed; compiling is left to the users of the sources.
void GLSLResources::initShaderDictionay()
{
    for (const Program& program : kPrograms) {
        // A row without a vertex source gets no ".vs" key at all rather than an empty text, so a
        // lookup returns null and loadSources passes that null on in the record.
        if (program.vertex) _shaders.emplace(std::string(program.name) + ".vs", program.vertex);
        // A copy for this row only, since the literal cannot be modified and the HSL functions may
        // have to be inserted.
        std::string fragment = program.fragment;
        // For "hue" the first newline ends the #extension line, so the functions land between it
        // and the sampler declaration, ahead of the main() that calls them, as GLSL needs
        // functions declared before use. A source without a newline would get them at its very
        // front, because npos + 1 wraps to 0; a flagged fragment should therefore keep its
        // directive on a line of its own.
        if (program.withHSL) fragment.insert(fragment.find('\n') + 1, kHSLFunctions);
        // Reached for every row, so each name has a ".fs" entry. The text is moved because the
        // local string is not used again in this round of the loop.
        _shaders.emplace(std::string(program.name) + ".fs", std::move(fragment));
    }
}

// Joins the two parts into the key, so the extension has to include its dot: "iris" and ".fs" find
// "iris.fs". An unknown name is not reported here; the caller gets null and must test for it
// before use, as loadSources does.
const std::string* GLSLResources::getShader(const std::string& name, const std::string& extension) const
{
    const auto entry = _shaders.find(name + extension);
    // The pointer leads to the string inside the map, not to a copy, so it is the caller's to read
    // but not to delete.
    return entry == _shaders.end() ? nullptr : &entry->second;
}

}  // namespace prasket
