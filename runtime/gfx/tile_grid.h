// Where a tiled draw of a page entry lays its tiles over the view area: what the
// draw itself lays and what a look ahead at that draw measures are one sum.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/gfx/texture_table.h"

struct TileGrid {
  float startX, startY;  // the first tile's frame corner
  float stepX, stepY;    // one frame at the scale; 0 or less lays nothing
  double columns, rows;  // whole tiles laid each way; 0 or less (or NaN) lays nothing
};

// An axis that is not tiled has one tile at its position; a tiled one starts at
// the tile before the view's edge and runs past its other edge.
inline TileGrid TileGrid_Over(const TPageEntry* e, bool horizontal, bool vertical, float x, float y, float xScale,
                              float yScale, const float view[4]) {
  TileGrid g{x, y, e->frameWidth * std::fabs(xScale), e->frameHeight * std::fabs(yScale), 0, 0};
  const float W = g.stepX, H = g.stepY;
  if (W <= 0.0f || H <= 0.0f) return g;
  float spanX = W;
  if (horizontal) {
    g.startX = std::fmod(x - view[0], W) + view[0] - (xScale >= 0.0f ? W : 0.0f);
    spanX = ((W - 1 + view[2] - view[0]) / W + 2) * W;
  }
  float spanY = H;
  if (vertical) {
    g.startY = std::fmod(y - view[1], H) + view[1] - (yScale >= 0.0f ? H : 0.0f);
    spanY = ((H - 1 + view[3] - view[1]) / H + 2) * H;
  }
  g.columns = std::trunc(double(spanX / W));
  g.rows = std::trunc(double(spanY / H));
  return g;
}
