#version 120
// Passes texture coordinate 0 through and transforms the vertex with the fixed-function transform.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
