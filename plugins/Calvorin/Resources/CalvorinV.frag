#version 120
#extension GL_ARB_texture_rectangle : require
// Second pass of the outer blur: outside the circle the picture blurred along y (over the first
// pass's horizontal blur), faded in from the original across the soft edge; inside the original.
uniform sampler2DRect tex;
uniform sampler2DRect texOriginal;
uniform float offset;
uniform vec4 g0, g1, g2, g3, g4;
uniform vec2 center;
uniform float minDist, minDist2, fadeDist;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec4 original = texture2DRect(texOriginal, p);
    vec2 d = p - center;
    float d2 = dot(d, d);
    if (d2 > minDist2) {
        float w[20] = float[20](g0.x, g0.y, g0.z, g0.w, g1.x, g1.y, g1.z, g1.w, g2.x, g2.y, g2.z, g2.w,
                                g3.x, g3.y, g3.z, g3.w, g4.x, g4.y, g4.z, g4.w);
        vec4 blurred = w[0] * texture2DRect(tex, p);
        for (int k = 1; k < 20; ++k) {
            vec2 o = vec2(0.0, float(k) * offset);
            blurred += w[k] * (texture2DRect(tex, p + o) + texture2DRect(tex, p - o));
        }
        float m = smoothstep(minDist, minDist + fadeDist, sqrt(d2));
        gl_FragColor = vec4(blurred.rgb * m + original.rgb * (1.0 - m), blurred.a);
    } else {
        gl_FragColor = original;
    }
}
