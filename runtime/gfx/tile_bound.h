// How many tiles (or quads) one draw may lay. Layouts kept between draws (the
// nine-slice's) and tiles of many shapes each (vector frames) take about one a
// pixel of the target they draw into: more could not be told apart on screen,
// and a tiny tile over a large area would ask for billions. A tiled texture
// draws every tile it is asked for, up to a count no frame could ever finish.
#pragma once

// The bound for the current target: twice its pixels, with a row and a column
// of part tiles along each edge.
double GR_MostTilesForTarget();
// True when `tiles` lie within the bound; otherwise false, and the console says
// "<what> refused: ..." once for that draw.
bool GR_TilesFitTarget(double tiles, const char* what);

// Tiles of one tiled texture draw (2^28): past it the draw alone would take
// seconds on any machine, and the tile counts stay within 32 bits.
constexpr double kMostTilesOfOneDraw = 268435456.0;
// True when `tiles` are at most kMostTilesOfOneDraw; otherwise false, and the
// console says "<what> refused: ..." once for that draw.
bool GR_TilesFitOneDraw(double tiles, const char* what);
