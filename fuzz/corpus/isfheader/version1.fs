/*{
    "INPUTS": [{"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"},
               {"NAME": "progress", "TYPE": "float"}],
    "PERSISTENT_BUFFERS": ["buffer"],
    "PASSES": [{"TARGET": "buffer"}, {}]
}*/
void main() { gl_FragColor = mix(IMG_NORM_PIXEL(startImage, vv_FragNormCoord), IMG_THIS_PIXEL(endImage), progress); }
