// A room layer that a later layer covers whole before anything could see it is
// not drawn. The proof is made as the walk reaches the layer: the layer itself
// only draws backgrounds (no instance, script, effect or shader, nothing said on
// the console), every layer between it and the cover draws nothing and runs
// nothing, and the cover's first drawing is a background whose tiled draw,
// under the states, matrices and viewport as they stand, writes every pixel of
// the viewport with a value that does not depend on the pixel's old one. No
// script, effect, surface read or console line can then tell the difference.
#pragma once

#include <cstdint>

struct CLayer;

// True when `layer` (visible, of a type in `mask`, next in the draw walk) is
// covered so: its backgrounds' pages are asked for as their drawing would ask
// for them, and nothing more is done for it.
bool Layer_PassCovered(CLayer* layer, int32_t mask);
