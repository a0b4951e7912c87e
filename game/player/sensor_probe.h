// The probe every terrain check shares: a sensor moved one pixel at a time in
// one direction, from where the check placed it, until it meets one of the
// candidates or has taken its step limit.
#pragma once

#include <optional>

#include "game/player/player.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/rollback/rollback_flags.h"

namespace game {

struct ProbeResult {
  kwl::Num count;   // pixels moved before the first contact; the limit when open
  kwl::Value hit;   // the wall check's hit instance (noone when open)
};

enum class ProbeTest { Instance, Meeting };

// The sensor's instance when the sweep may keep its position itself: the one
// instance both x and y of the sensor reach (the position paths, no managed
// checks), not among the candidates. Null when the sweep must move the sensor
// through its variables at every pixel.
inline CInstance* SweptInstance(const Sensor& sensor, PointProbeTarget& targets) {
  if (g_RollbackManagedChecks) return nullptr;
  CInstance* instance = sensor.place().PositionInstance(kwl::kVar<"x">);
  if (instance == nullptr || instance != sensor.place().PositionInstance(kwl::kVar<"y">)) return nullptr;
  return targets.KeptWithout(instance) ? instance : nullptr;
}

// dx, dy: the direction (one of them 0). The limit is read when the sweep first
// asks for it, as the checks read maxHSpeed + 1 and maxYSpeed + 1.
template <class Limit>
ProbeResult Probe(const Sensor& sensor, int dx, int dy, Limit limit, const kwl::Value& candidates, ProbeTest test) {
  using namespace kwl;
  ProbeResult r{0, Noone()};
  // The same candidates at every pixel of the sweep.
  PointProbeTarget targets(&candidates);
  CInstance* swept = SweptInstance(sensor, targets);
  if (swept == nullptr) {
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
  // No script code runs inside the sweep and nothing it tests moves but the
  // sensor, whose instance no candidate is: the limit cannot change once read,
  // the candidates hold still, and the sensor's position is kept here, each
  // pixel's as its setter would round it, and given to the instance once, when
  // the sweep ends or raises.
  targets.Hold();
  struct Moved {
    CInstance* instance;
    float x, y;
    bool moved = false;
    ~Moved() {
      if (moved) instance->SetPosition(x, y);
    }
  } at{swept, swept->i_x, swept->i_y};
  std::optional<kwl::Num> reach;
  // The wall check keeps the last test's answer.
  CInstance* met = nullptr;
  auto touches = [&] {
    if (test == ProbeTest::Meeting) return position_meeting(kwl::Num(at.x), kwl::Num(at.y), targets);
    met = instance_position_met(kwl::Num(at.x), kwl::Num(at.y), targets);
    return met != nullptr;
  };
  bool found = touches();
  while (!found && r.count < (reach ? *reach : *(reach = limit()))) {
    if (dx != 0) at.x = float(double(at.x) + dx);
    if (dy != 0) at.y = float(double(at.y) + dy);
    at.moved = true;
    r.count += 1;
    found = touches();
  }
  if (met != nullptr) RValue_SetRef(&r.hit, world_ref::kInstance, met->i_id);
  return r;
}

}  // namespace game
