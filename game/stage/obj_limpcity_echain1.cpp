// obj_limpcity_echain1: a LimpCity circuit. While the server keeps it on it
// flickers every 50 ms and hurts the local player it touches, every step of
// contact (the hurt script decides when a hit lands); off, it is harmless.
#include "game/stage/limpcity.h"

using namespace kwl;

namespace {
const Script scr_player_hurt("kwl_Script_scr_player_hurt");

struct Toucher : View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
};
}  // namespace

void kwl_Object_obj_limpcity_echain1_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Circuit self(selfInstance);
  self.active = false;
  self.depth = 150;
}

void kwl_Object_obj_limpcity_echain1_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Circuit self(selfInstance);
  self.image_index = self.active ? mod(floor(builtin.current_time / 50), 2) : Num(0);
  const Value player = global.player.value();
  if (instance_exists(player) && place_meeting(self.x, self.y, player) && self.active) {
    scr_player_hurt(20, -4 * Toucher(Place::Of(player)).image_xscale, Value(), Value(), Value(), Value());
  }
}
