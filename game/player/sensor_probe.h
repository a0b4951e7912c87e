// The probe every terrain check shares: a sensor moved one pixel at a time in
// one direction, from where the check placed it, until it meets one of the
// candidates or has taken its step limit.
#pragma once

#include "game/player/player.h"

namespace game {

struct ProbeResult {
  kwl::Num count;   // pixels moved before the first contact; the limit when open
  kwl::Value hit;   // the wall check's hit instance (noone when open)
};

enum class ProbeTest { Instance, Meeting };

// dx, dy: the direction (one of them 0). The limit is read at every test, as the
// checks read maxHSpeed + 1 and maxYSpeed + 1.
template <class Limit>
ProbeResult Probe(const Sensor& sensor, int dx, int dy, Limit limit, const kwl::Value& candidates, ProbeTest test) {
  using namespace kwl;
  ProbeResult r{0, Noone()};
  // The same candidates at every pixel of the sweep.
  PointProbeTarget targets(&candidates);
  auto touches = [&] {
    if (test == ProbeTest::Meeting) return position_meeting(sensor.x, sensor.y, targets);
    r.hit = instance_position(sensor.x, sensor.y, targets);
    return !IsNoone(r.hit);
  };
  bool found = touches();
  while (!found && r.count < limit()) {
    if (dx != 0) sensor.x += dx;
    if (dy != 0) sensor.y += dy;
    r.count += 1;
    found = touches();
  }
  return r;
}

}  // namespace game
