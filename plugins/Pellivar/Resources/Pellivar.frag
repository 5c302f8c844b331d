#version 120
#extension GL_ARB_texture_rectangle : require
// Hue pass: the picture keeps its lightness and takes the hue and saturation of a four-corner
// colour gradient.
uniform sampler2DRect tex;
uniform vec2 coordMult;
uniform vec3 cTL, cTR, cBL, cBR;

vec3 toHSL(vec3 c)
{
    float hi = max(max(c.r, c.g), c.b);
    float lo = min(min(c.r, c.g), c.b);
    float l = (hi + lo) * 0.5;
    if (hi == lo) return vec3(0.0, 0.0, l);
    float d = hi - lo;
    float s = l < 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
    float h;
    if (hi == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    else if (hi == c.g)
        h = (c.b - c.r) / d + 2.0;
    else
        h = (c.r - c.g) / d + 4.0;
    return vec3(h / 6.0, s, l);
}

float hueToRGB(float f1, float f2, float h)
{
    if (h < 0.0) h += 1.0;
    if (h > 1.0) h -= 1.0;
    if (6.0 * h < 1.0) return f1 + (f2 - f1) * 6.0 * h;
    if (2.0 * h < 1.0) return f2;
    if (3.0 * h < 2.0) return f1 + (f2 - f1) * (2.0 / 3.0 - h) * 6.0;
    return f1;
}

vec3 toRGB(vec3 hsl)
{
    if (hsl.y == 0.0) return vec3(hsl.z);
    float f2 = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.y * hsl.z;
    float f1 = 2.0 * hsl.z - f2;
    return vec3(hueToRGB(f1, f2, hsl.x + 1.0 / 3.0), hueToRGB(f1, f2, hsl.x), hueToRGB(f1, f2, hsl.x - 1.0 / 3.0));
}

void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec4 s = texture2DRect(tex, p);
    vec2 n = p * coordMult;
    vec3 hi = cTL * n.x + cTR * (1.0 - n.x);
    vec3 lo = cBL * n.x + cBR * (1.0 - n.x);
    vec3 c = hi * n.y + lo * (1.0 - n.y);
    vec3 colour = toHSL(c);
    gl_FragColor = vec4(toRGB(vec3(colour.xy, toHSL(s.rgb).z)), 1.0);
}
