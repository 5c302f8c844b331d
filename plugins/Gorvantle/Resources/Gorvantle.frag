#version 120
#extension GL_ARB_texture_rectangle : require
// A circular hole about the centre: transparent inside the radius, opaque outside, with a soft
// rim one pixel wide.
uniform sampler2DRect tex0;
uniform vec2 center;
uniform float radius;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec4 colour = texture2DRect(tex0, p);
    gl_FragColor = vec4(colour.rgb, smoothstep(radius - 1.0, radius, distance(center, p)));
}
