// The killers' Step event: the movement (or the stun that slows the killer to
// a stop), the freeze once the match is over, the collision pass, the contact
// with survivor puppets and the countdown of the protection after a stun.
// exetior adds the stomp's gate and the memory of the ground contact.
#include "game/killers/killer.h"

using namespace kwl;

namespace game::killer {

namespace {

using game::sound::snd_bounce;
using game::sprite::spr_bounce;

const Script scr_move_basic("kwl_Script_scr_move_basic");
const Script scr_camera_shake("kwl_Script_scr_camera_shake");

// A puppet as the contact test reads it (its values come from the network:
// only compared, or reduced to a sign).
struct Touched : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"isInactive"> isInactive{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"state"> state{*this};
  Field<"character"> character{*this};
  Field<"hp"> hp{*this};
};

}  // namespace

void Stunned(const Killer& self) {
  self.isBoosting = false;
  self.isLookingDown = false;
  self.isLookingUp = false;
  self.isAttacking = false;
  self.isJumping = false;
  // At most acc off each speed's magnitude, never through 0.
  self.gspd -= min(abs(self.gspd), self.acc) * sign(self.gspd);
  self.xspd -= min(abs(self.xspd), self.acc) * sign(self.xspd);
}

void ContactWithSurvivors(const Killer& self) {
  const Value list = ds_list_create();
  Call(kFn<"instance_place_list">, self.x, self.y, ObjectRef(obj_player_puppet), list, false);
  for (int32_t i = 0; Call(kFn<"ds_list_size">, list).num() > i; ++i) {
    const Touched p(Place::Of(ds_list_find_value(list, i)));
    if (p.isDemonized || p.isInactive || p.isHurt) continue;
    if ((p.state == 3 || p.state == 12) && (self.isJumping || self.isSpinning)) {
      // Egg, amy and sally neither bounce the killer nor shake the camera.
      if (p.character == 3 || p.character == 4 || p.character == 6) continue;
      const Num dx = sign(p.x - self.x);
      const Num dy = sign(p.y - self.y);
      scr_player_hurt(0, -dx * 3, -dy * 4, SoundRef(snd_bounce), SpriteRef(spr_bounce), true);
      self.bounceTimer = 6;
    }
    if ((self.isJumping || self.isSpinning) && p.hp > 0 && !p.isHurt) scr_camera_shake(30, 1, 0.15);
  }
  ds_list_destroy(list);
}

void Step(CInstance* selfInstance, Kind kind) {
  const Killer self(selfInstance);
  const bool exetior = kind == Kind::Exetior;
  if (!exetior || self.canMove || self.shockedTimer > 0) {
    if (self.shockedTimer <= 0) {
      scr_move_basic();
    } else {
      // A stun ends exetior's stomp.
      if (exetior) {
        self.canMove = true;
        self.isStomping = false;
      }
      Stunned(self);
      self.shockedTimer -= 1;
      self.hurttime = 120;
    }
  } else {
    // During the stomp the ability alone moves exetior.
    CallMethod(self.specialFunc.value());
  }
  if (self.won || self.lost) {
    self.gspd = 0;
    self.xspd = 0;
    self.angle = 0;
  }
  if (exetior) self.prevGrounded = self.isGrounded;
  scr_collision_basic();
  if (self.invisTimer <= 0 && self.bounceTimer <= 0) ContactWithSurvivors(self);
  if (self.hurttime > 0) self.hurttime -= 1;
}

}  // namespace game::killer
