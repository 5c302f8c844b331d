#version 120
#extension GL_ARB_texture_rectangle : require
// 39-tap separable Gaussian along x: weight 0 at the centre, weights 1..19 on both sides.
uniform sampler2DRect tex;
uniform float offset;
uniform vec4 g0, g1, g2, g3, g4;

void main()
{
    float w[20] = float[20](g0.x, g0.y, g0.z, g0.w, g1.x, g1.y, g1.z, g1.w, g2.x, g2.y, g2.z, g2.w,
                            g3.x, g3.y, g3.z, g3.w, g4.x, g4.y, g4.z, g4.w);
    vec2 p = gl_TexCoord[0].st;
    vec4 sum = w[0] * texture2DRect(tex, p);
    for (int k = 1; k < 20; ++k) {
        vec2 d = vec2(float(k) * offset, 0.0);
        sum += w[k] * (texture2DRect(tex, p + d) + texture2DRect(tex, p - d));
    }
    gl_FragColor = sum;
}
