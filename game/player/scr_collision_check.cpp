// The checks before the character moves: the wall check (scr_collision_check),
// with the left and right wall sensors at every height the character covers, and
// the ceiling check (scr_collision_check_top) with the two head sensors. Each
// stops the character only at terrain within the distance its speed covers.
#include "game/player/sensor_probe.h"

using namespace kwl;

namespace game {

namespace {

bool OnPlatform(const Sensor& sensor) {
  return position_meeting(sensor.x, sensor.y, ObjectRef(object::obj_platform));
}

// The keys held when a dashing killer got stuck.
void RecordStuckKeys(const Player& self) {
  self.leftPressed = false;
  self.rightPressed = false;
  self.upPressed = false;
  if (self.stuckDir > 0 && keyboard_check(global.KeyRight)) self.rightPressed = true;
  if (self.stuckDir < 0 && keyboard_check(global.KeyLeft)) self.leftPressed = true;
  if (keyboard_check(global.KeyUp)) self.upPressed = true;
}

// The stop at a wall on side `side` (-1 left, 1 right) that the sensor met.
void WallStop(const Player& self, const Sensor& sensor, int side, const Value& wall) {
  self.x = ceil(sensor.x) - 8 * side;
  self.xspd = 0;
  self.gspd = 0;
  self.isBoosting = false;
  if (global.character == 6) self.isSliding = false;
  struct Terrain : View {
    using View::View;
    Field<"canStuck"> canStuck{*this};
  } terrain(Place::Of(wall));
  // Terrain without the flag lets nobody stick in it.
  const auto canStuck = [&] {
    return Call(kFn<"variable_instance_exists">, wall, "canStuck").truthy() && terrain.canStuck;
  };
  // A dashing killer (obj_chaos) sticks in terrain that allows it.
  if (global.character == 0 && global.exeCharacter == 1) {
    if (self.stuckDashTimer <= 0 && self.attackTimer > 135) self.attackTimer = 135;
    if (canStuck() && self.stuckTimer <= 0 && self.state == 15 && self.dashedIntoPussy > 0) {
      self.canSpin = false;
      self.stuckTimer = 30;
      self.dashedIntoPussy = 0;
      self.stuckDir = -self.image_xscale;
      RecordStuckKeys(self);
      PlayAndEmit(74);
    }
  }
  // The gliding character (obj_knux) clings to the wall, facing it.
  if (global.character == 2 && self.isGliding && self.glideTimer > 0) {
    if (canStuck() && !self.isStuck && !self.isHurt) {
      PlayAndEmit(191);
      self.isStuck = true;
    }
    if (self.isStuck && !self.isHurt) {
      self.image_xscale = side;
      self.yspd = 0;
    }
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_collision_check(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                       RValue** args) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  const Value candidates = Value::Of(*Kwl_Arg(argc, args, 0));
  const Sensor& left = obj_player_sensorL;
  const Sensor& right = obj_player_sensorR;
  left.coll = false;
  right.coll = false;
  // Grounded: the 16 heights above the feet; airborne also lower, the fewer the
  // faster the character moves sideways.
  auto lowest = [&]() -> Num { return self.isGrounded ? Num(0) : 15 - abs(self.xspd); };
  auto reach = [&]() -> Num { return self.maxHSpeed + 1; };
  for (Num i = -16; i < lowest(); i += 1) {
    left.x = ceil(self.x) - 8;
    left.y = ceil(self.y + i);
    right.x = ceil(self.x) + 8;
    right.y = ceil(self.y + i);
    const ProbeResult l = Probe(left, -1, 0, reach, candidates, ProbeTest::Instance);
    const ProbeResult r = Probe(right, 1, 0, reach, candidates, ProbeTest::Instance);
    left.dist = l.count;
    right.dist = r.count;
    if (-l.count >= min(self.xspd, -1) && !OnPlatform(left)) {
      left.coll = true;
      if (self.xspd < 0) {
        WallStop(self, left, -1, l.hit);
        return result;
      }
    }
    if (r.count <= max(self.xspd, 1) && !OnPlatform(right)) {
      right.coll = true;
      if (self.xspd > 0) {
        WallStop(self, right, 1, r.hit);
        return result;
      }
    }
  }
  return result;
}

RValue* kwl_Script_scr_collision_check_top(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                           RValue** args) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  const Value candidates = Value::Of(*Kwl_Arg(argc, args, 0));
  const Sensor& left = obj_player_sensorTL;
  const Sensor& right = obj_player_sensorTR;
  left.x = ceil(self.x) - 7;
  left.y = ceil(self.y) - 18;
  right.x = ceil(self.x) + 7;
  right.y = ceil(self.y) - 18;
  auto reach = [&]() -> Num { return self.maxYSpeed + 1; };
  const Num cl = Probe(left, 0, -1, reach, candidates, ProbeTest::Meeting).count;
  const Num cr = Probe(right, 0, -1, reach, candidates, ProbeTest::Meeting).count;
  const bool foundLeft = cl != reach(), foundRight = cr != reach();
  if (!foundLeft && !foundRight) return result;
  // Both: the lower (nearer) ceiling, the left on a tie; only the chosen side counts.
  const bool useLeft = foundLeft && (!foundRight || left.y >= right.y);
  const Sensor& sensor = useLeft ? left : right;
  const Num c = useLeft ? cl : cr;
  if (-c >= self.yspd && self.yspd < 0 && !OnPlatform(sensor)) {
    self.y = ceil(sensor.y) + 18;
    self.yspd = 0;
  }
  return result;
}
