#version 120
#extension GL_ARB_texture_rectangle : require
// Gradient map: the picture's grey level (plus an offset, wrapped) picks a colour along one row
// of the gradient image.
uniform sampler2DRect theTexture;
uniform sampler2DRect theLookUp;
uniform float theLookUpIndex;
uniform float theLookUpOffset;

void main()
{
    vec4 c = texture2DRect(theTexture, gl_TexCoord[0].st);
    float g = (c.r + c.g + c.b) * 0.3333 + theLookUpOffset;
    if (g > 1.0) g -= 1.0;
    gl_FragColor = texture2DRect(theLookUp, vec2(g * 255.0 + 0.5, theLookUpIndex));
}
