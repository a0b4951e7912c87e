// obj_durazezo: the figure the user flies in the minigame. It steers within
// the field, attacks on the action key (three seconds of cooldown), leaves
// afterimages, and cashes in the asteroids smashed during an attack.
#include "game/globals/globals.h"
#include "game/minigame/minigame.h"

using namespace kwl;

namespace game::minigame {

namespace {

constexpr int kTop = 34;
constexpr int kBottom = 115;
constexpr int kMargin = 11;
constexpr int kAttackLength = 60;
constexpr int kCooldown = 180;

void Steer(const Player& self) {
  if (keyboard_check(global.KeyUp)) {
    self.y -= 3;
  } else if (keyboard_check(global.KeyDown)) {
    self.y += 3;
  }
  if (keyboard_check(global.KeyLeft)) {
    self.xspd = -2;
    self.x -= 2;
  } else if (keyboard_check(global.KeyRight)) {
    self.xspd = 2;
    self.x += 2;
  } else {
    self.xspd = 0;
  }
}

void Clamp(const Player& self) {
  if (self.y <= kTop) {
    self.y = kTop;
  } else if (self.y >= kBottom) {
    self.y = kBottom;
  }
  if (self.x <= kMargin) self.x = kMargin;
  if (self.x >= builtin.room_width - kMargin) self.x = builtin.room_width - kMargin;
}

}  // namespace

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_durazezo_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  self.dead = false;
  self.row = 0;
  self.xspd = 0;
  self.alarm[0] = Value(10);
}

void kwl_Object_obj_durazezo_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  CountDownAlarm(self.alarm, 0);  // the attack cooldown
  if (!obj_minigame.ingame) return;
  if (self.dead) {
    self.hspeed -= 0.125;
    self.vspeed += 0.24;
    self.sprite_index = SpriteRef(sprite::spr_durazezo_dead);
    self.image_angle += 25;
    return;
  }
  self.image_angle = 0;
  Steer(self);
  if (keyboard_check_pressed(game::global.KeyA) && self.alarm[0].value().num() <= 0) {
    audio_play_sound(SoundRef(sound::snd_attack), 0, false);
    self.alarm[1] = Value(kAttackLength);
    self.alarm[0] = Value(kCooldown);
  }
  const bool attacking = self.alarm[1].value().num() > 0;
  self.sprite_index = SpriteRef(attacking ? sprite::spr_durazezo_attack : sprite::spr_durazezo);
  Clamp(self);
  if (mod(builtin.current_time, 3) == 0) {
    const Value made = Call(kFn<"instance_create_layer">, self.x.value(), self.y.value(), "Minigame",
                            ObjectRef(object::obj_durazezo_fade));
    const Player fade{Place::Of(made)};
    fade.sprite_index = self.sprite_index;
    fade.image_index = self.image_index;
  }
}

// The end of an attack: a combo of 2 or more asteroids pays 200 each and
// shows its pop-up (an afterimage of the combo sign); anything less pays 100.
void kwl_Object_obj_durazezo_Alarm_1(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Player self(selfInstance);
  if (self.row > 1) {
    obj_minigame.cscore += self.row * 200;
    const Value made = Call(kFn<"instance_create_layer">, self.x.value(), self.y.value(), "Minigame",
                            ObjectRef(object::obj_durazezo_fade));
    Player(Place::Of(made)).sprite_index = SpriteRef(sprite::spr_durazezo_combo);
  } else {
    obj_minigame.cscore += 100;
  }
  self.row = 0;
}
