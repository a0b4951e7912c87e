// scr_raycast_v(x, y, length, object): the steps from (x, y) along a vertical
// line, one pixel at a time (down for a positive length), to the first point
// that meets the object, or -1 when none does before the end point, which is
// never tested itself. A fractional length is walked to its whole part: the walk
// stops at the last point whose distance is below the absolute length. A length
// that is no finite number has no end point to stop at: it walks nowhere (-1).
#include <cmath>

#include "game/net/net.h"

using namespace kwl;

RValue* kwl_Script_scr_raycast_v(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  auto arg = [&](int k) { return k < argc ? Value::Of(*args[k]) : Value(); };
  const Value object = arg(3);
  const Num x = arg(0).num(), y = arg(1).num(), length = arg(2).num();
  const double reach = abs(length);
  if (!std::isfinite(reach)) return Return(result, -1);
  const Num step = sign(length);
  Num cy = y;
  for (Num i = 0; !(i >= reach); i = i + 1) {
    if (position_meeting(x, cy, object)) return Return(result, i);
    cy = cy + step;
  }
  return Return(result, -1);
}

// The script file's top-level code: the script as a method, under its name.
RValue* kwl_GlobalScript_scr_raycast(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_raycast_v">, kwl_Script_scr_raycast_v}});
  return result;
}
