// obj_durazezo_eggy: the minigame's boss. It flies in from the right, patrols
// or follows the player's height, shoots, freezes for a moment when an
// asteroid piece hits it, and after five hits falls out of the field shedding
// dust. While it falls the host counts the points for the next boss.
#include "game/minigame/minigame.h"

using namespace kwl;

namespace game::minigame {

namespace {

constexpr int kTop = 34;
constexpr int kBottom = 113;
constexpr int kModeSteps = 420;

void Fall(const Boss& self) {
  if (self.yspd < 6) self.yspd += 0.26;
  self.image_angle += 1;
  self.x -= 2;
  self.y += self.yspd;
  const Num counter = self.cantattack;
  self.cantattack += 1;
  if (mod(counter, 3) == 0) {
    const Num dx = Call(kFn<"random_range">, -10, 10).num();
    const Num dy = Call(kFn<"random_range">, -10, 10).num();
    Call(kFn<"instance_create_layer">, self.x + dx, self.y + dy, "Minigame", ObjectRef(object::obj_durazezo_pil));
  }
  if (self.y >= builtin.room_height + 10) Call(kFn<"instance_destroy">);
  obj_minigame.last = obj_minigame.cscore;
}

// A piece of a smashed asteroid costs one hit point; the fifth sends it down.
// Tells whether the boss died.
bool TakeHit(const Boss& self) {
  const Value piece = Call(kFn<"instance_place">, self.x.value(), self.y.value(), ObjectRef(object::obj_asteroid_part));
  if (IsNoone(piece)) return false;
  instance_destroy(piece);
  audio_play_sound(SoundRef(sound::snd_hit), 0, false);
  self.hit = 30;
  self.cantattack = 90;
  self.hp -= 1;
  if (!(self.hp <= 0)) return false;
  self.dead = true;
  self.yspd = Call(kFn<"irandom_range">, -5, -2);
  return true;
}

void MoveDown(const Boss& self) {
  if (self.y < kBottom) self.y += 1;
}
void MoveUp(const Boss& self) {
  if (self.y > kTop) self.y -= 1;
}

void Shoot(const Boss& self, int low, int high) {
  if (!(self.cantattack <= 0)) return;
  self.moved -= 1;
  if (!(self.moved <= 0)) return;
  Call(kFn<"instance_create_layer">, self.x.value(), self.y.value(), "Minigame", ObjectRef(object::obj_durazezo_eggy2));
  self.moved = Call(kFn<"random_range">, low, high);
}

void Follow(const Boss& self) {
  for (int move = 0; move < 2; ++move) {
    self.side = self.y <= obj_durazezo.y;
    if (self.side) {
      MoveDown(self);
    } else {
      MoveUp(self);
    }
  }
  Shoot(self, 30, 70);
}

// Bounces between the band's ends, a step at each end.
void Patrol(const Boss& self) {
  if (self.side) {
    if (self.y < kBottom) {
      self.y += 1;
    } else {
      self.side = !self.side;
    }
  }
  if (!self.side) {
    if (self.y > kTop) {
      self.y -= 1;
    } else {
      self.side = !self.side;
    }
  }
  Shoot(self, 40, 50);
}

}  // namespace

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_durazezo_eggy_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Boss self(selfInstance);
  self.x = 500;
  self.y = Call(kFn<"irandom_range">, 54, 95);
  self.alarm[0] = Value(kModeSteps);
  self.side = Call(kFn<"bool">, Call(kFn<"irandom_range">, 0, 1));
  self.shooting = 0;
  self.moved = 0;
  self.hp = 5;
  self.hit = 0;
  self.cantattack = 120;
  self.dead = false;
  self.yspd = 0;
  obj_minigame.boss = true;
}

void kwl_Object_obj_durazezo_eggy_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Boss self(selfInstance);
  if (self.dead) Fall(self);
  if (!obj_minigame.ingame) return;
  if (place_meeting(self.x, self.y, ObjectRef(object::obj_durazezo)) && !obj_durazezo.dead) CallHostDead();
  self.image_index = self.hit;
  self.hit -= 1;
  if (self.hit >= 0) return;  // frozen after a hit
  if (TakeHit(self)) return;
  self.image_index = 0;
  if (self.x > 480 - self.sprite_width * 1.5) {
    self.x -= 1;  // still flying in
    return;
  }
  if (self.cantattack > 0) self.cantattack -= 1;
  if (self.shooting) {
    Follow(self);
  } else {
    Patrol(self);
  }
}

// The movement mode: following two times in three, re-chosen while a game runs.
void kwl_Object_obj_durazezo_eggy_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Boss self(selfInstance);
  if (!obj_minigame.ingame) return;
  self.shooting = false;
  if (Call(kFn<"random_range">, 0, 15).num() <= 10) self.shooting = true;
  self.alarm[0] = Value(kModeSteps);
}

void kwl_Object_obj_durazezo_eggy_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  obj_minigame.boss = false;
  obj_minigame.elapsed *= 0.5;
}
