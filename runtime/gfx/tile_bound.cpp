/*
 * Compares tile counts, held as doubles, with a bound taken from the current target or a fixed
 * one, and reports a refusal on the console.
 */
#include "runtime/gfx/tile_bound.h"

#include <algorithm>

#include "runtime/gfx/target_stack.h"
#include "runtime/platform/console.h"

double GR_MostTilesForTarget() {
  int32_t width = 0, height = 0;
  Graphics::GetTargetSize(&width, &height);
  // A 0 x 0 target counts as 1 x 1: 2 * 3 * 3 = 18 tiles.
  return 2.0 * (double(std::max(width, 1)) + 2.0) * (double(std::max(height, 1)) + 2.0);
}

bool GR_TilesFitTarget(double tiles, const char* what) {
  const double most = GR_MostTilesForTarget();
  if (tiles <= most) return true;
  g_Console->Output("%s refused: %.0f tiles are more than the %.0f its target can show\n", what, tiles, most);
  return false;
}

bool GR_TilesFitOneDraw(double tiles, const char* what) {
  if (tiles <= kMostTilesOfOneDraw) return true;
  g_Console->Output("%s refused: %.0f tiles are more than the %.0f one draw lays\n", what, tiles,
                    kMostTilesOfOneDraw);
  return false;
}
