#version 120
#extension GL_ARB_texture_rectangle : require
// Badly tuned television: each row shifted by its line-sync value, the picture rolled down by
// vOffset (both wrapping), and every other line dimmed.
uniform sampler2DRect tex;
uniform sampler2DRect distortionTex;
uniform float amount;
uniform float distortionAmount;
uniform float width;
uniform float height;
uniform float vOffset;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    float r = texture2DRect(distortionTex, vec2(0.5, p.y)).r;
    float x = p.x - (r - 0.5) * distortionAmount;
    x = x - width * floor(x / width);
    float y = p.y - vOffset;
    y = y - height * floor(y / height);
    vec4 s = texture2DRect(tex, vec2(x, y));
    if (mod(y, 2.0) < 1.0) s = vec4(s.rgb * amount, 1.0);
    gl_FragColor = s;
}
