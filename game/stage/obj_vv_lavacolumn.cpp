// obj_vv_lavacolumn: a lava column of VolcanoValley. The server moves it and
// sets its state (unreliable message 65); the column keeps its lava sound
// looping, bubbles every 19 steps while its state is 2 or 3, and hurts the
// local player on every step of contact, knocking it away from its middle.
#include "game/hud/sound.h"
#include "game/stage/volcano.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_lava_high;
using game::sound::snd_lava_loop, game::sound::snd_lava_bubble, game::sound::snd_burn;
constexpr double kSilentAt = 700;
constexpr int kBubbleEvery = 18;  // the count before the check: it passes every 19 steps
constexpr double kDamage = 20, kKnockBack = 4, kLift = -2;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script scr_player_hurt("kwl_Script_scr_player_hurt");

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_vv_lavacolumn_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  const LavaColumn self(selfInstance);
  self.nid = 0;
  self.isHigh = false;
}

void kwl_Object_obj_vv_lavacolumn_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const LavaColumn self(selfInstance);
  self.depth = 249;
  self.timer = 0;
  self.state = 0;
  self.prevState = 0;
  self.emitter = game::sound::MakeStageEmitter();
  scr_audio_play_3d(self.emitter.value(), SoundRef(snd_lava_loop), true, 0);
}

void kwl_Object_obj_vv_lavacolumn_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const LavaColumn self(selfInstance);
  const Value p = global.player.value();
  // Without a camera there is nobody to hear it: the emitter keeps its gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (self.isHigh) self.sprite_index = SpriteRef(spr_lava_high);
  const Num count = self.timer;
  self.timer += 1;
  if (count >= kBubbleEvery) {
    if (self.state == 2 || self.state == 3) {
      scr_audio_play_3d(self.emitter.value(), SoundRef(snd_lava_bubble), false, 0);
    }
    self.timer = 0;
  }
  if (!instance_exists(p) || !place_meeting(self.x, self.y, p)) return;
  const LocalPlayer player(Place::Of(p));
  scr_player_hurt(kDamage, sign(player.x - self.x) * kKnockBack, kLift, SoundRef(snd_burn), Value(), Value());
}

void kwl_Object_obj_vv_lavacolumn_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, LavaColumn(selfInstance).emitter.value());
}
