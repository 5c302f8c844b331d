#version 120
#extension GL_ARB_texture_rectangle : require
// Luma key: where the key picture is darker than the level the back picture shows through,
// across a soft edge 2 x feather wide.
uniform sampler2DRect tex_key;
uniform sampler2DRect tex_back;
uniform float keyLevel;
uniform float feather;

void main()
{
    vec4 k = texture2DRect(tex_key, gl_TexCoord[0].st);
    vec4 b = texture2DRect(tex_back, gl_TexCoord[1].st);
    float luma = (k.r + k.g + k.b) * (1.0 - 2.0 * feather) * 0.33333 + feather;
    // Without softness the edge is hard (smoothstep is undefined for equal edges).
    float m = feather > 0.0 ? smoothstep(keyLevel - feather, keyLevel + feather, luma) : step(keyLevel, luma);
    gl_FragColor = mix(b, k, m);
}
