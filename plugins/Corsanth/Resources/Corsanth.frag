#version 120
#extension GL_ARB_texture_rectangle : require
// The incoming picture (tex_left) opens from the horizontal centre line toward the top and
// bottom over the outgoing one (tex_right), with a soft edge of half-width n_dist.
uniform sampler2DRect tex_left;
uniform sampler2DRect tex_right;
uniform float time;
uniform vec2 normalised_transition_vars;  // n_dist, n_mult

void main()
{
    vec2 p = gl_TexCoord[0].st;
    float nDist = normalised_transition_vars.x;
    float s = (p.y * normalised_transition_vars.y + nDist) * 2.0;
    float wipe = s < 1.0 ? 1.0 - (s - nDist) : (s + nDist) - 1.0;
    gl_FragColor = mix(texture2DRect(tex_left, p), texture2DRect(tex_right, p),
                       smoothstep(time - nDist, time + nDist, wipe));
}
