// obj_hd_crystal: HauntDream's crystal switch. It bobs, is heard from the
// view, shows the passages' state as its frame and, to a local player
// standing at it, a prompt while it may be used; looking up or down there and
// pressing up or down asks the server to toggle the passages (message 102).
// Only the server's answer changes the crystals and doors (message 73).
#include "game/hud/sound.h"
#include "game/player/player.h"
#include "game/stage/hauntdream.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_prompt;
constexpr int kTogglePassages = 102;
constexpr double kSilentAt = 700;

struct Looker : View {
  using View::View;
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"isLookingUp"> isLookingUp{*this};
};

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_hd_crystal_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdCrystal self(selfInstance);
  self.state = false;
  self.canUse = true;
  self.sY = self.y.value();
  self.depth = 10;
  self.emitter = game::sound::MakeStageEmitter();
}

// Clean Up (the end of the instance, the room's end included): the emitter goes.
void kwl_Object_obj_hd_crystal_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, HdCrystal(selfInstance).emitter.value());
}

void kwl_Object_obj_hd_crystal_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdCrystal self(selfInstance);
  self.y = self.sY + 2 * sin(builtin.current_time / 400);
  game::sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
}

void kwl_Object_obj_hd_crystal_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const HdCrystal self(selfInstance);
  const Value player = global.player.value();
  if (instance_exists(player) && place_meeting(self.x, self.y, player)) {
    if (self.canUse) Call(kFn<"draw_sprite">, SpriteRef(spr_prompt), builtin.current_time / 400, self.x, self.y);
    const Looker p(Place::Of(player));
    // Asked whether the crystal may be used or not: the server decides.
    if ((p.isLookingDown || p.isLookingUp) &&
        (keyboard_check_pressed(global.KeyDown) || keyboard_check_pressed(global.KeyUp))) {
      send_server_tcp(cpacket_tcp(kTogglePassages));
    }
  }
  self.image_index = self.state.value();
  Call(kFn<"draw_self">);
}
