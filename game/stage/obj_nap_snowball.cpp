// obj_nap_snowball: a giant snowball the server starts, rolls and breaks. It
// fades in, rolls its sound every 30 steps, and on its dangerous frames
// shakes the local player's camera near it and hurts and slows the player it
// touches; once broken it waits, harmless, for its break sound to end.
// obj_nap_snowball_part: a piece of a broken snowball that flies, spins and
// fades.
#include "game/hud/sound.h"
#include "game/stage/snowball.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_snowball_roll;
constexpr double kSilentAt = 700;
constexpr double kDangerFrame = 8;
constexpr double kShakeReach = 500;
constexpr int kSlowSteps = 180;
constexpr double kDamage = 20;
constexpr int kRollEvery = 30;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script scr_camera_shake("kwl_Script_scr_camera_shake");
const Script scr_player_hurt("kwl_Script_scr_player_hurt");

struct Target : View {
  using View::View;
  Field<"isSlow"> isSlow{*this};
  Field<"alarm"> alarm{*this};
  Field<"image_xscale"> image_xscale{*this};
};

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_nap_snowball_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Snowball self(selfInstance);
  self.nid = 0;
  self.timer = 0;
  self.doDestroy = false;
  self.sndid = 0;
  self.depth = 102;
  self.image_alpha = 0;
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_nap_snowball_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Snowball self(selfInstance);
  const Value p = global.player.value();
  // Without a camera there is no listener: the emitter keeps its place and gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (self.image_alpha < 1) self.image_alpha += 0.016;
  if (!instance_exists(p)) return;
  if (self.doDestroy) {
    if (!audio_is_playing(self.sndid.value())) instance_destroy(Value(double(selfInstance->i_id)));
    return;
  }
  if (self.image_index >= kDangerFrame) {
    const Num d = Call(kFn<"distance_to_object">, p).num();
    if (d < kShakeReach) scr_camera_shake(25, 1 - d / kShakeReach, 0.2);
  }
  if (self.image_index >= kDangerFrame && place_meeting(self.x, self.y, p)) {
    const Target player(Place::Of(p));
    player.isSlow = true;
    player.alarm[4] = Value(kSlowSteps);
    scr_player_hurt(kDamage, -player.image_xscale * 4, Value(), Value(), Value(), Value());
  }
  self.timer += 1;
  if (self.timer >= kRollEvery) {
    scr_audio_play_3d(self.emitter.value(), SoundRef(snd_snowball_roll), false, 0);
    self.timer = 0;
  }
}

void kwl_Object_obj_nap_snowball_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, Snowball(selfInstance).emitter.value());
}

void kwl_Object_obj_nap_snowball_part_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SnowballPiece self(selfInstance);
  self.depth = -4;
  self.alarm[0] = (1 + Call(kFn<"random_range">, 0, 0.5).num()) * 60;
  self.doDestroy = false;
}

void kwl_Object_obj_nap_snowball_part_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SnowballPiece self(selfInstance);
  self.yspd += 0.12;
  self.xspd -= Call(kFn<"sign">, self.xspd.value()).num() * 0.04;
  self.x += self.xspd;
  self.y += self.yspd;
  self.image_angle += 1;
  if (!self.doDestroy) return;
  self.image_alpha -= 0.05;
  if (self.image_alpha <= 0) instance_destroy(Value(double(selfInstance->i_id)));
}

void kwl_Object_obj_nap_snowball_part_Alarm_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  SnowballPiece(selfInstance).doDestroy = true;
}
