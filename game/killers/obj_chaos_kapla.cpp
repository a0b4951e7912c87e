// obj_chaos_kapla: one water drop of the chaos killer's trail, made by the
// killer's drawing on its own machine and by its puppet on the others. It
// falls at a speed chosen at its creation, stops on the terrain, plays its
// splash once and goes; it is drawn in the chaos player's palette (the
// killer puppet's on a survivor's machine). Every machine runs its own drops:
// no collision with players, no sound, no message.
#include "game/killers/killer.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

struct Drop : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"spd"> spd{*this};
  Field<"target"> target{*this};
};

struct PuppetPalette : View {
  using View::View;
  Field<"character"> character{*this};
  Field<"fromPallete"> fromPallete{*this};
  Field<"toPallete"> toPallete{*this};
};

const Script scr_palette_swap("kwl_Script_scr_palette_swap");

}  // namespace

}  // namespace game

void kwl_Object_obj_chaos_kapla_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Drop self(selfInstance);
  // The dark map draws its drops black.
  if (builtin.room == room::room_act9) self.image_blend = 0;
  self.spd = choose(4, 4.5, 5, 5.5, 6, 6.5);
  self.target = Noone();
  // On a survivor's machine the killer is a puppet: the last one seen.
  if (!(global.character == 0) && instance_exists(ObjectRef(killer::obj_player_puppet))) {
    Value found = Noone();
    With(ObjectRef(killer::obj_player_puppet), [&](CInstance* puppet) {
      if (PuppetPalette(puppet).character == 0) found = Value(double(puppet->i_id));
      return true;
    });
    self.target = found;
  }
}

void kwl_Object_obj_chaos_kapla_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Drop self(selfInstance);
  if (place_meeting(self.x, self.y, ObjectRef(object::obj_floor_parent))) {
    // Landed: the splash plays, then the drop goes.
    if (self.image_index >= self.image_number - 1) Call(kFn<"instance_destroy">);
    return;
  }
  self.y += self.spd;
  self.image_index = 0;
}

void kwl_Object_obj_chaos_kapla_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Drop self(selfInstance);
  const Value target = self.target.value();
  // A puppet that has left since takes the local palette as no puppet would.
  if (IsNoone(target) || !instance_exists(target)) {
    scr_palette_swap(global.palleteFrom, global.palleteTo);
  } else {
    const PuppetPalette puppet(Place::Of(target));
    scr_palette_swap(puppet.fromPallete, puppet.toPallete);
  }
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
}
