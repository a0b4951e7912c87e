/*
 * Tests a point against the room widened by its own size on each side: width 1000 accepts x -1000
 * to 2000.
 */
#include "game/stage/room_reach.h"

#include <cmath>

namespace game::stage {

bool InRoomReach(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const double w = kwl::builtin.room_width.num().real();
  const double h = kwl::builtin.room_height.num().real();
  return x >= -w && x <= 2 * w && y >= -h && y <= 2 * h;
}

}  // namespace game::stage
