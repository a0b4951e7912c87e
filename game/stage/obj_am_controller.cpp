// obj_am_controller: TortureCave's acid damage. Its looped hiss lasts the
// match; it clears the clouds' contact flag in its begin step and, in its end
// step, turns sustained contact into a ring lost (or a hurt without rings):
// at once on the match's first contact, on the 7th step of contact after
// leaving the acid, and every 37 steps while the player stays in it.
#include "game/globals/globals.h"
#include "game/stage/torturecave.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_acid_hiss, game::sound::snd_ring_lost;
constexpr int kBackInAcid = 6, kBetweenHits = 36;

const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script net_sound_emit("kwl_Script_net_sound_emit");

struct Bathed : View {
  using View::View;
  Field<"rings"> rings{*this};
  Field<"image_xscale"> image_xscale{*this};
};

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_am_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const AcidController self(selfInstance);
  self.timer = 0;
  self.collision = false;
  audio_play_sound(SoundRef(snd_acid_hiss), 0, true);
}

void kwl_Object_obj_am_controller_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  audio_stop_sound(SoundRef(snd_acid_hiss));
}

void kwl_Object_obj_am_controller_Step_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  AcidController(selfInstance).collision = false;
}

void kwl_Object_obj_am_controller_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const AcidController self(selfInstance);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  if (!self.collision) {
    self.timer = kBackInAcid;
    return;
  }
  if (self.timer > 0) {
    self.timer -= 1;
    return;
  }
  const Bathed p(Place::Of(player));
  if (p.rings <= 0) {
    scr_player_hurt(20, -4 * p.image_xscale, Value(), Value(), Value(), Value());
  } else {
    audio_play_sound(SoundRef(snd_ring_lost), 0, false);
    net_sound_emit(SoundRef(snd_ring_lost));
    p.rings -= 1;
  }
  self.timer = kBetweenHits;
}
