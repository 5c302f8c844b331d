#version 120
#extension GL_ARB_texture_rectangle : require
// Level clamp: the channels scaled by their coefficients and clamped; opaque.
uniform sampler2DRect tex;
uniform vec3 coeffRGB;

void main()
{
    vec4 c = texture2DRect(tex, gl_TexCoord[0].st);
    gl_FragColor = vec4(clamp(c.rgb * coeffRGB, 0.0, 1.0), 1.0);
}
