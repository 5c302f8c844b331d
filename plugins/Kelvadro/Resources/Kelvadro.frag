#version 120
#extension GL_ARB_texture_rectangle : require
// The picture inverted, its alpha kept.
uniform sampler2DRect tex;

void main()
{
    vec4 c = texture2DRect(tex, gl_TexCoord[0].st);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
