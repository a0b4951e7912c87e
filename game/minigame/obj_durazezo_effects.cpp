// The boss's shot obj_durazezo_eggy2, the falling boss's dust
// obj_durazezo_pil and the player's afterimage obj_durazezo_fade.
#include "game/minigame/minigame.h"

using namespace kwl;

namespace game::minigame {

namespace {

// One view serves all three objects: shots use the position, dust the speed and alarm, afterimages
// the alpha and x.
struct Effect : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"vspeed"> vspeed{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"alarm"> alarm{*this};
};

}  // namespace

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_durazezo_eggy2_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  audio_play_sound(SoundRef(sound::snd_shot), 0, false);
}

// A shot flies on through a dead player, and scores even after the game.
void kwl_Object_obj_durazezo_eggy2_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  self.x -= 4;
  // Tested after the move, so the hit counts at the new position. The dead check keeps a shot
  // still overlapping the body from ending the game again.
  if (place_meeting(self.x, self.y, ObjectRef(object::obj_durazezo)) && !obj_durazezo.dead) CallHostDead();
  // A shot at x = 3 moves to -1, pays its 10 points and goes in that same step.
  if (self.x <= 0) {
    obj_minigame.cscore += 10;
    Call(kFn<"instance_destroy">);
  }
}

void kwl_Object_obj_durazezo_pil_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  // Either 60 or 120 steps, never between, until Alarm 0 destroys the piece.
  self.alarm[0] = Value(Call(kFn<"irandom_range">, 1, 2).num() * 60);
  // Negative is upwards, so the dust starts by rising.
  self.vspeed = Call(kFn<"random_range">, -4, -1);
}

void kwl_Object_obj_durazezo_pil_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_durazezo_fade_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  // From full alpha, seven steps leave 0.104 and the eighth goes below zero, ending the
  // afterimage.
  self.image_alpha -= 0.128;
  if (self.image_alpha <= 0) Call(kFn<"instance_destroy">);
  self.x -= 1;
}
