/*{
    "ISFVSN": "2",
    "CATEGORIES": ["Color"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "amount", "TYPE": "float", "DEFAULT": 0.5, "MIN": 0, "MAX": 1},
        {"NAME": "centre", "TYPE": "point2D", "DEFAULT": [0.5, 0.5]},
        {"NAME": "mode", "TYPE": "long", "VALUES": [0, 1], "LABELS": ["a", "b"]}
    ],
    "PASSES": [{"TARGET": "half", "WIDTH": "floor($WIDTH / 2)", "HEIGHT": "$HEIGHT * $amount"},
               {"TARGET": "trail", "PERSISTENT": true, "FLOAT": true}, {}],
    "IMPORTED": {"logo": {"PATH": "logo.png"}}
}*/
void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage) * amount; }
