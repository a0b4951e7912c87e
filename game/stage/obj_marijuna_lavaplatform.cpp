// obj_marijuna_lavaplatform: a platform over the lava of the Marijuna temple.
// The server raises and lowers every one at once (unreliable message 76);
// the platform keeps its lava sound looping, makes its moving sound every 19
// steps in states 2 and 3, and burns the local player in the lava column
// below its top at whatever height it stands.
// obj_marijuna_platform: a floating platform that bobs on each client's clock.
#include "game/globals/globals.h"
#include "game/hud/sound.h"
#include "game/stage/marijuna.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_lava_loop, game::sound::snd_lava_bubble, game::sound::snd_burn;
constexpr double kSilentAt = 700;
constexpr int kMovingSoundEvery = 18;  // the count before the check: it passes every 19 steps
constexpr double kDamage = 20, kKnockBack = 4, kLift = -2;
// The lava column, from the platform's x and y: the player's position is
// tested against it (its box edges are all inclusive).
constexpr double kColumnTop = 48, kColumnBottom = 672, kColumnLeft = 48, kColumnRight = 113, kColumnMiddle = 80;
constexpr double kPlayerHalfHeight = 16, kPlayerHalfWidth = 10;
constexpr double kSwingMs = 400, kSwingHeight = 20;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
const Script scr_player_hurt("kwl_Script_scr_player_hurt");

bool InLava(const LavaPlatform& self, const LocalPlayer& player) {
  return player.y + kPlayerHalfHeight >= self.y + kColumnTop && player.y <= self.y + kColumnBottom &&
         player.x + kPlayerHalfWidth >= self.x + kColumnLeft && player.x <= self.x + kColumnRight;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_marijuna_lavaplatform_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const LavaPlatform self(selfInstance);
  self.canStuck = false;
  self.timer = 0;
  self.state = 0;
  self.emitter = game::sound::MakeStageEmitter();
  scr_audio_play_3d(self.emitter.value(), SoundRef(snd_lava_loop), true, 0);
}

void kwl_Object_obj_marijuna_lavaplatform_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const LavaPlatform self(selfInstance);
  // Without a camera there is nobody to hear it: the emitter keeps its gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  const Num count = self.timer;
  self.timer += 1;
  if (count >= kMovingSoundEvery) {
    if (self.state == 2 || self.state == 3) {
      scr_audio_play_3d(self.emitter.value(), SoundRef(snd_lava_bubble), false, 0);
    }
    self.timer = 0;
  }
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  const LocalPlayer player(Place::Of(p));
  if (!InLava(self, player)) return;
  scr_player_hurt(kDamage, sign(player.x - (self.x + kColumnMiddle)) * kKnockBack, kLift, SoundRef(snd_burn), Value(),
                  Value());
}

// Seen, unlike the plain terrain whose empty Draw it would inherit.
void kwl_Object_obj_marijuna_lavaplatform_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

void kwl_Object_obj_marijuna_lavaplatform_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  // Freeing the emitter also ends the lava loop.
  Call(kFn<"audio_emitter_free">, LavaPlatform(selfInstance).emitter.value());
}

void kwl_Object_obj_marijuna_platform_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  // A one-way platform: the terrain's own flag first.
  Call(kFn<"event_inherited">);
  const FloatingPlatform self(selfInstance);
  self.sY = self.y.value();
}

void kwl_Object_obj_marijuna_platform_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const FloatingPlatform self(selfInstance);
  self.y = self.sY + sin(builtin.current_time / kSwingMs) * kSwingHeight;
}

void kwl_Object_obj_marijuna_platform_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}
