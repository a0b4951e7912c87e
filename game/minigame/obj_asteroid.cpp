// The minigame's hazards: the plain asteroid (deadly; 100 points once past
// the left edge), the breakable one (smashed by an attacking player into
// pieces that count towards the attack's combo) and its falling pieces.
#include "game/minigame/minigame.h"

using namespace kwl;

namespace game::minigame {

namespace {

constexpr int kLeftEdge = -60;

struct Rock : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hspeed"> hspeed{*this};
  Field<"vspeed"> vspeed{*this};
  Field<"image_angle"> image_angle{*this};
};

void Launch(const Rock& self) { self.hspeed = -Call(kFn<"random_range">, 2, 4).num(); }

bool TouchesLivingPlayer(const Rock& self) {
  return place_meeting(self.x, self.y, ObjectRef(object::obj_durazezo)) && !obj_durazezo.dead;
}

// The pieces of a smashed asteroid: 4 to 6, the bound drawn anew at every test.
void Burst(const Rock& self) {
  for (int i = 0; i < Call(kFn<"irandom_range">, 4, 6).num().real(); ++i) {
    // The offsets in the script's order, x then y: drawn inside one call's
    // arguments they would come in whatever order the compiler picks.
    const Num dx = Call(kFn<"random_range">, -4, 4).num();
    const Num dy = Call(kFn<"random_range">, -4, 4).num();
    const Value piece =
        Call(kFn<"instance_create_layer">, self.x + dx, self.y + dy, "Minigame", ObjectRef(object::obj_asteroid_part));
    const Rock p{Place::Of(piece)};
    p.hspeed = obj_durazezo.xspd * 1.2 + Call(kFn<"random_range">, -2, 2).num();
    p.vspeed = Call(kFn<"random_range">, -4, -2).num();
  }
  audio_play_sound(SoundRef(sound::snd_hit), 0, false);
  Call(kFn<"instance_destroy">);
  obj_durazezo.row += 1;
}

}  // namespace

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_asteroid_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Launch(Rock(selfInstance));
}

void kwl_Object_obj_asteroid_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Rock self(selfInstance);
  self.image_angle += self.hspeed / 2;
  // While the player is dead the asteroids only fly on.
  if (obj_durazezo.dead) return;
  if (TouchesLivingPlayer(self)) CallHostDead();
  if (self.x <= kLeftEdge) {
    obj_minigame.cscore += 100;
    Call(kFn<"instance_destroy">);
  }
}

void kwl_Object_obj_asteroid_breakable_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Launch(Rock(selfInstance));
  // The first of a game shows the hint.
  if (obj_minigame.firstGray) {
    obj_minigame.alarm[1] = Value(120);
    obj_minigame.firstGray = false;
  }
}

void kwl_Object_obj_asteroid_breakable_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Rock self(selfInstance);
  self.image_angle += self.hspeed / 2;
  if (obj_durazezo.dead) return;
  if (TouchesLivingPlayer(self)) {
    if (obj_durazezo.alarm[1].value().num() > 0) {
      Burst(self);
    } else {
      CallHostDead();
    }
  }
  if (self.x <= kLeftEdge) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_asteroid_part_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Rock self(selfInstance);
  self.vspeed += 0.128;
  if (self.y >= builtin.room_height + 20) Call(kFn<"instance_destroy">);
}
