#version 120
// Passes texture coordinate 0 on as coordinates 0 and 1 (the key and the back picture).
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
