#version 120
#extension GL_ARB_texture_rectangle : require
// Inside the iris the incoming picture; outside it the outgoing picture pushed outward by the
// radius, its centre stretched around the iris edge.
uniform sampler2DRect tex0;
uniform sampler2DRect tex1;
uniform vec2 center;
uniform float radius;

void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec2 v = p - center;
    float d = length(v);
    if (d < radius) {
        gl_FragColor = texture2DRect(tex0, p);
    } else {
        float phi = atan(v.y, v.x);
        gl_FragColor = texture2DRect(tex1, center + (d - radius) * vec2(cos(phi), sin(phi)));
    }
}
