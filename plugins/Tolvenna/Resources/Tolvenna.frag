#version 120
#extension GL_ARB_texture_rectangle : require
// Round mask: outside the circle the picture fades to opaque black across the soft edge.
uniform sampler2DRect tex;
uniform vec2 center;
uniform float minDist, minDist2, fadeDist;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec4 colour = texture2DRect(tex, p);
    vec2 d = p - center;
    float d2 = dot(d, d);
    if (d2 > minDist2)
        gl_FragColor = vec4(colour.rgb * (1.0 - smoothstep(minDist, minDist + fadeDist, sqrt(d2))), 1.0);
    else
        gl_FragColor = colour;
}
