// How many tiles (or quads) one draw may lay: about one a pixel of the target it
// draws into. More could not be told apart on screen, and a tiny tile over a
// large area would ask for billions, stalling the game or taking all memory.
#pragma once

// The bound for the current target: twice its pixels, with a row and a column
// of part tiles along each edge.
double GR_MostTilesForTarget();
// True when `tiles` lie within the bound; otherwise false, and the console says
// "<what> refused: ..." once for that draw.
bool GR_TilesFitTarget(double tiles, const char* what);
