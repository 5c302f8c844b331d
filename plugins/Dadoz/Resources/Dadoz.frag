#version 120
#extension GL_ARB_texture_rectangle : require
// Shine: rays of light from the bright parts of the picture toward the centre, 40 samples along
// the way back to it averaged and kept where brighter than the pixel itself.
uniform sampler2DRect tex;
uniform vec2 center;
uniform float scale;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec2 v = p - center;
    vec2 d = -v / scale;
    vec3 sum = vec3(0.0);
    vec2 q = center + v;
    for (int i = 0; i < 40; ++i) {
        sum += texture2DRect(tex, q).rgb;
        q += d;
    }
    gl_FragColor = vec4(max(texture2DRect(tex, p).rgb, sum / 40.0), 1.0);
}
