#version 120
#extension GL_ARB_texture_rectangle : require
// A broken-television picture: every row torn sideways by the line-sync signal of its row (red
// 0.5 is no tear), the whole picture rolled up by vOffset; both wrap around.
uniform sampler2DRect tex;
uniform sampler2DRect distortionTex;
uniform float distortionAmount;
uniform float width;
uniform float height;
uniform float vOffset;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    float signal = texture2DRect(distortionTex, vec2(0.5, p.y)).r;
    float x = p.x - (signal - 0.5) * distortionAmount;
    x = x - width * floor(x / width);
    float y = p.y - vOffset;
    y = y - height * floor(y / height);
    gl_FragColor = texture2DRect(tex, vec2(x, y));
}
