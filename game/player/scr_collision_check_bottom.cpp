// The checks after the vertical move: the ground check
// (scr_collision_check_bottom) lands an airborne character on the lower contact
// under its feet, snaps a grounded one to the higher contact (so it follows
// slopes down) or lets it leave the ground; the slope check
// (scr_collision_check_angle) measures the ground's angle with the two slope
// sensors.
#include "game/player/sensor_probe.h"

using namespace kwl;

namespace game {

namespace {

// A dashing killer (obj_chaos) that reaches the ground sticks in it.
void FloorStuckRule(const Player& self) {
  if (!(global.character == 0 && global.exeCharacter == 1 && self.stuckTimer <= 0 && self.state == 15 &&
        self.dashedIntoPussy > 0)) {
    return;
  }
  self.canSpin = false;
  self.stuckTimer = 30;
  self.dashedIntoPussy = 0;
  self.stuckDir = self.image_xscale;
  self.leftPressed = false;
  self.rightPressed = false;
  self.upPressed = false;
  if (self.stuckDir > 0 && keyboard_check(global.KeyRight)) self.rightPressed = true;
  if (self.stuckDir < 0 && keyboard_check(global.KeyLeft)) self.leftPressed = true;
  if (keyboard_check(global.KeyUp)) self.upPressed = true;
  PlayAndEmit(74);
}

// The killer's states 17 and 18 keep the angle at 0 (read from the local player).
bool KillerStaysLevel() {
  const Player player(Place::Of(global.player.value()));
  return player.state == 17 || player.state == 18;
}

void Land(const Player& self, const Value& candidates) {
  const Sensor& left = obj_player_sensorBL;
  const Sensor& right = obj_player_sensorBR;
  self.angle = 0;
  left.y = ceil(self.y) - 16;
  right.y = ceil(self.y) - 16;
  auto reach = [] { return Num(35); };
  const Num cl = Probe(left, 0, 1, reach, candidates, ProbeTest::Meeting).count;
  const Num cr = Probe(right, 0, 1, reach, candidates, ProbeTest::Meeting).count;
  const bool foundLeft = cl != 35, foundRight = cr != 35;
  if (!foundLeft && !foundRight) return;
  // Both: the lower contact, the left on a tie.
  const bool useRight = foundRight && (!foundLeft || left.y < right.y);
  const Sensor& sensor = useRight ? right : left;
  const Num c = useRight ? cr : cl;
  const Num target = sensor.y - 18;
  // A one-way platform carries only a character that reaches it from above.
  bool land;
  if (place_meeting(sensor.x, sensor.y, ObjectRef(object::obj_platform))) {
    land = self.yspd > 0 && c >= 15;
  } else {
    land = self.yspd > 0;
  }
  if (!land) return;
  self.y = target;
  self.isGrounded = true;
  self.yspd = 0;
  self.gspd = self.xspd;
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_collision_check_bottom(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                              RValue** args) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  const Value candidates = Value::Of(*Kwl_Arg(argc, args, 0));
  const Sensor& left = obj_player_sensorBL;
  const Sensor& right = obj_player_sensorBR;
  left.x = ceil(self.x) - 7;
  right.x = ceil(self.x) + 7;
  left.coll = false;
  right.coll = false;
  if (!self.isGrounded) Land(self, candidates);
  if (!self.isGrounded) return result;
  FloorStuckRule(self);
  left.y = ceil(self.y) - 16;
  right.y = ceil(self.y) - 16;
  // The foot probes reach 48 pixels, 38 while a wall sensor is in a depth limit.
  const Value depthLimit = ObjectRef(object::obj_depthlimit);
  Num depth = 48;
  if (position_meeting(obj_player_sensorL.x, obj_player_sensorL.y, depthLimit)) depth = 38;
  if (position_meeting(obj_player_sensorR.x, obj_player_sensorR.y, depthLimit)) depth = 38;
  auto reach = [&] { return depth; };
  const Num cl = Probe(left, 0, 1, reach, candidates, ProbeTest::Meeting).count;
  const Num cr = Probe(right, 0, 1, reach, candidates, ProbeTest::Meeting).count;
  if (cl == depth && cr == depth) {
    self.angle = 0;
    self.isGrounded = false;
    return result;
  }
  // The higher contact, the left on a tie; a side that found nothing lies at the
  // full depth and loses.
  if (left.y == right.y) {
    left.coll = true;
    right.coll = true;
  }
  Num target;
  if (left.y > right.y) {
    right.coll = true;
    target = right.y - 18;
  } else {
    left.coll = true;
    target = left.y - 18;
  }
  self.y = target;
  scr_collision_check_angle(candidates);
  if (global.character == 4) self.isHJ = false;
  return result;
}

RValue* kwl_Script_scr_collision_check_angle(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                             RValue** args) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  const Value candidates = Value::Of(*Kwl_Arg(argc, args, 0));
  const Sensor& left = obj_player_sensorAL;
  const Sensor& right = obj_player_sensorAR;
  left.x = self.x - 7;
  left.y = self.y - 16;
  right.x = self.x + 7;
  right.y = self.y - 16;
  auto reach = [] { return Num(66); };
  const Num dl = Probe(left, 0, 1, reach, candidates, ProbeTest::Meeting).count;
  const Num dr = Probe(right, 0, 1, reach, candidates, ProbeTest::Meeting).count;
  if (dl == 66 || dr == 66) {
    self.angle = 0;
  } else if (global.character == 0 && KillerStaysLevel()) {
    self.angle = 0;
  } else {
    // The two depths 16 pixels apart (not the 14 between the sensors).
    self.angle = degtorad(point_direction(-8, dl, 8, dr));
  }
  return result;
}
