// scr_cream_special: cream's abilities, run once per step by the movement
// script. Jump in the air starts a slow descent (at most 121 steps; 900 steps
// to recharge once it ends); attack while moving is a 30-step dash (1800);
// special on the ground holds her still for 59 steps and on the 60th asks the
// match server to place rings beside her (message 124; 2400 steps, 1800 in the
// exe form). A red ring or a hiding spot holds the three and stops a placement.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kMsgPlaceRings = 124;
using game::sound::snd_cream_dash, game::sound::snd_cream_rings;
// What refuses a placement: standing in object 20, solid terrain near the
// spot, or (in the exe form) being near a red ring.
using game::object::obj_straighten_point, game::object::obj_floor_parent, game::object::obj_redring;
constexpr double kSolidRadius = 32, kNearbyDistance = 130;
constexpr double kFlightSteps = 120;

const Script net_sound_emit("kwl_Script_net_sound_emit");

void PlayAndAnnounce(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

void HoldCooldowns(const Survivor& self, double floor) {
  if (self.flyTimer <= floor) self.flyTimer = floor;
  if (self.dashTimer <= floor) self.dashTimer = floor;
  if (self.ringsTimer <= floor) self.ringsTimer = floor;
  self.ringsSpawn = 0;
}

// The placement point: beside cream, a little nearer when she faces left.
Num SpotX(const Survivor& self) { return self.image_xscale < 0 ? self.x - 12 + 7 : self.x - 12; }
Num SpotY(const Survivor& self) { return self.y - 16; }

bool SolidNearSpot(const Survivor& self) {
  return instance_exists(
      Call(kFn<"collision_circle">, SpotX(self), SpotY(self), kSolidRadius, ObjectRef(obj_floor_parent), true, true));
}

bool PlacementRefused(const Survivor& self) {
  bool refused = place_meeting(self.x, self.y, ObjectRef(obj_straighten_point)) || SolidNearSpot(self);
  if (self.revivalTimes >= 2 && instance_exists(ObjectRef(obj_redring)) &&
      Call(kFn<"distance_to_object">, ObjectRef(obj_redring)).num() < kNearbyDistance) {
    refused = true;
  }
  return refused;
}

void Dash(const Survivor& self) {
  self.dashing = 30;
  self.effectTime = 30;
  self.dashTimer = 1800;
  self.maxHSpeed = 13;
  PlayAndAnnounce(snd_cream_dash);
}

// A hold that loses the ground or the controls restarts the cooldown; every
// hold keeps cream still.
void HoldStill(const Survivor& self) {
  if (!self.isGrounded || !global.playerControls) {
    const Value local = global.player.value();
    const bool strong = instance_exists(local) ? Survivor(Place::Of(local)).revivalTimes >= 2 : self.revivalTimes >= 2;
    self.ringsTimer = strong ? 1800 : 2400;
    self.ringsSpawn = 0;
  }
  self.gspd = 0;
  self.xspd = 0;
  self.yspd = 0;
  self.ringsSpawn -= 1;
}

// Terrain that came near the spot during the hold makes the completion silent.
void PlaceRings(const Survivor& self) {
  if (!SolidNearSpot(self)) {
    PlayAndAnnounce(snd_cream_rings);
    const Value buffer = cpacket_tcp(kMsgPlaceRings, false);
    BufferWrite(buffer, buf::kU16, AsValue(SpotX(self)));
    BufferWrite(buffer, buf::kU16, AsValue(SpotY(self)));
    BufferWrite(buffer, buf::kBool, self.revivalTimes >= 2);
    send_server_tcp(buffer);
  }
  self.ringsSpawn = 0;
}

void Fly(const Survivor& self) {
  self.yspd = 1;
  self.flyTimeout += 1;
  if (self.flyTimeout > kFlightSteps) self.isFlying = false;
  if (self.isGrounded) self.isFlying = false;
}

void DashOrNormalSpeed(const Survivor& self) {
  if (self.dashing > 0) {
    if (self.isJumping) self.isJumping = false;
    self.acc = 0.8;
    self.dashing -= 1;
  } else if (self.isSlow) {
    self.maxHSpeed = 7.7;
    self.acc = 0.0328125;
  } else {
    self.maxHSpeed = 11;
    self.acc = 0.046875;
  }
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_cream_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Survivor self(selfInstance);
  if (self.redRingTimer > 0) HoldCooldowns(self, 2);
  if (self.isHiding) HoldCooldowns(self, 120);
  // A jump is seen here only from the step after it began.
  if (global.playerControls && self.isJumping && !self.justJumped && keyboard_check_pressed(global.KeyA) &&
      self.flyTimer <= 0) {
    self.flyTimeout = 0;
    self.isFlying = true;
    self.isJumping = false;
    self.isSpinning = false;
    self.flyTimer = 900;
  }
  if (global.playerControls && keyboard_check_pressed(global.KeyB) && self.dashTimer <= 0 && abs(self.xspd) > 0 &&
      self.ringsSpawn <= 0) {
    Dash(self);
  }
  self.isColliding = PlacementRefused(self);
  if (global.playerControls && keyboard_check_pressed(global.KeyC) && self.ringsTimer <= 0 && self.isGrounded &&
      !self.isColliding) {
    self.ringsTimer = self.revivalTimes >= 2 ? 1800 : 2400;
    self.ringsSpawn = 60;
  }
  if (self.ringsSpawn > 1) {
    HoldStill(self);
  } else if (self.ringsSpawn == 1) {
    PlaceRings(self);
  }
  if (self.isFlying) Fly(self);
  DashOrNormalSpeed(self);
  // The flight cooldown waits for the flight to end.
  if (self.flyTimer > 0 && !self.isFlying) self.flyTimer -= 1;
  if (self.ringsTimer > 0) self.ringsTimer -= 1;
  if (self.dashTimer > 0) self.dashTimer -= 1;
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_cream_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_cream_special">, kwl_Script_scr_cream_special}});
  return result;
}
