// scr_egg_special: egg's abilities, run once per step by the movement script.
// Jump in the air is a boost upwards (a 29-step rising phase, then 600 steps);
// attack raises a shield for 89 steps (then 1200 steps, 420 in the exe form);
// special while looking down on solid ground asks the match server for a
// tracker at egg's feet (message 79; 1800 steps). The boost and the shield run
// their active phase as a negative cooldown and start only from exactly 0. A
// red ring or a hiding spot holds the cooldowns and drops the shield, but
// lets a running shield phase finish.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kMsgPlaceTracker = 79;
using game::sound::snd_egg_boost, game::sound::snd_egg_shield, game::sound::snd_egg_tracker;
// A tracker needs solid terrain (object 95) beside egg's feet, and egg out of
// object 20.
using game::object::obj_straighten_point, game::object::obj_floor_parent;
constexpr double kFeet = 18, kProbeSide = 12;
// Where the active phases end.
constexpr double kBoostEnd = -30, kShieldEnd = -90;

const Script net_sound_emit("kwl_Script_net_sound_emit");

void PlayAndAnnounce(int32_t sound) {
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
}

void HoldCooldowns(const Survivor& self, double floor) {
  if (self.djumpRecharge <= floor) self.djumpRecharge = floor;
  // A shield phase still running is left to finish.
  if (self.shieldRechrage >= 0 && self.shieldRechrage <= floor) self.shieldRechrage = floor;
  if (self.trackerRecharge <= floor) self.trackerRecharge = floor;
  self.isAttacking = false;
}

bool TrackerFits(const Survivor& self) {
  const Num side = self.image_xscale > 0 ? kProbeSide : -kProbeSide;
  return self.isGrounded && !place_meeting(self.x, self.y, ObjectRef(obj_straighten_point)) &&
         position_meeting(self.x + side, self.y + kFeet, ObjectRef(obj_floor_parent));
}

void PlaceTracker(const Survivor& self) {
  PlayAndAnnounce(snd_egg_tracker);
  const Value buffer = cpacket_tcp(kMsgPlaceTracker);
  BufferWrite(buffer, buf::kU16, self.x.value());
  BufferWrite(buffer, buf::kU16, AsValue(self.y + kFeet));
  send_server_tcp(buffer);
  self.trackerRecharge = 1800;
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_egg_special(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Survivor self(selfInstance);
  if (self.redRingTimer > 0) HoldCooldowns(self, 2);
  if (self.isHiding) HoldCooldowns(self, 120);
  if (global.playerControls && keyboard_check_pressed(global.KeyA) && self.isJumping && self.djumpRecharge == 0) {
    self.isJumping = false;
    self.yspd = -8;
    PlayAndAnnounce(snd_egg_boost);
    self.djumpRecharge = -1;
  }
  if (global.playerControls && keyboard_check_pressed(global.KeyB) && self.shieldRechrage == 0) {
    self.isAttacking = true;
    PlayAndAnnounce(snd_egg_shield);
    self.shieldRechrage = -1;
  }
  self.isColliding = TrackerFits(self);
  if (global.playerControls && keyboard_check_pressed(global.KeyC) && self.trackerRecharge <= 0 &&
      self.isLookingDown && self.isColliding) {
    PlaceTracker(self);
  }
  if (self.shieldRechrage < 0) {
    self.shieldRechrage -= 1;
    if (self.shieldRechrage <= kShieldEnd) {
      self.isAttacking = false;
      self.shieldRechrage = self.revivalTimes >= 2 ? 420 : 1200;
    }
  }
  if (self.djumpRecharge < 0) {
    self.djumpRecharge -= 1;
    if (self.djumpRecharge <= kBoostEnd) self.djumpRecharge = 600;
  }
  if (self.djumpRecharge > 0) self.djumpRecharge -= 1;
  if (self.shieldRechrage > 0) self.shieldRechrage -= 1;
  if (self.trackerRecharge > 0) self.trackerRecharge -= 1;
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_egg_special(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_egg_special">, kwl_Script_scr_egg_special}});
  return result;
}
