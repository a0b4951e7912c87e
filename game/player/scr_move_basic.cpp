// scr_move_basic: the local player's movement step. It turns the keys, the floor
// angle and the player's condition into the speeds gspd, xspd and yspd; the
// collision pass (scr_collision_basic) moves the instance afterwards.
#include "game/player/scr_move_basic.h"

using namespace kwl;

namespace game::move_basic {

namespace {

// Step 9: a survivor who keeps to one 480 x 270 area, sampled every 60 steps,
// gets the camping warning after 1200 steps.
void CampingCheck(const Player& self) {
  if (!(global.character > 0 && obj_netclient.lvlId != 8 && !self.isDead && self.revivalTimes < 2 &&
        match.timeMinutes >= 1)) {
    return;
  }
  self.chunkTimer += 1;
  if (mod(self.chunkTimer, 60) == 0) {
    const Num cx = self.x - 240, cy = self.y - 135;
    if (rectangle_in_rectangle(cx, cy, cx + 480, cy + 270, self.chunkX, self.chunkY, self.chunkX + 480,
                               self.chunkY + 270) == 0) {
      if (instance_exists(ObjectRef(object::obj_player_warning))) obj_player_warning.moved = true;
      self.chunkX = cx;
      self.chunkY = cy;
      self.chunkTimer = 0;
    }
  }
  if (self.chunkTimer == 1200) instance_create_depth(0, 0, 0, ObjectRef(object::obj_player_warning));
}

// Step 3: 25 rings outside the fart stage give achievement 21 once per save data.
void RingAchievement(const Player& self) {
  if (builtin.room != room::room_fartzone && !obj_achivements.achivements[21] && self.rings >= 25) {
    CInstance* achievements = Instance_Resolve(object::obj_achivements);
    obj_achivements.pelcoins += 25;
    CallMethodOn(achievements, obj_achivements.save.value());
    obj_achivements.achivements[21] = true;
    CallMethodOn(achievements, obj_achivements.save.value());
    CallMethodOn(achievements, obj_achivements.show.value());
  }
}

}  // namespace

}  // namespace game::move_basic

RValue* kwl_Script_scr_move_basic(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  using namespace game::move_basic;
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  // 1. Frozen while the network is not ready: only the collision pass runs.
  if (!obj_netclient.isServerReady || obj_netclient.sendTimeout > 0) {
    scr_collision_basic();
    return result;
  }
  // 2. The black silhouettes of room_act9.
  if (builtin.room == room::room_act9) self.image_blend = 0;
  RingAchievement(self);
  self.justJumped = false;
  self.isLookingDown = false;
  self.isLookingUp = false;
  if (self.isDead) {
    Dead(self);
    return result;
  }
  BounceCountdown(self);
  if (self.isHurt) {
    Hurt(self);
    return result;
  }
  if (self.isBoosting) {
    Boost(self);
    return result;
  }
  CampingCheck(self);
  LedgeBalance(self);
  EmotesAndTaunts(self);
  if (self.isGrounded) GroundHandling(self);
  CallMethod(self.specialFunc.value());
  AirOrJump(self);
  return result;
}

// The script file's top-level code: the step as a method of the object it runs
// on (the global object), under its name.
RValue* kwl_GlobalScript_scr_move_basic(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace kwl;
  Frame frame(__func__, self, other);
  Value method = MethodOf(kwl_Script_scr_move_basic, reinterpret_cast<QkObjectBase*>(self));
  Place::Object(reinterpret_cast<QkObjectBase*>(self)).Set(kVar<"scr_move_basic">, &method);
  return result;
}
