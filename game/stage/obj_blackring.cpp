// obj_blackring: a hazard ring the server places and removes. It hums where it
// stands, fades in, animates with the ordinary rings and reports the local
// player's take once; what the take costs is the server's decision.
#include "game/hud/sound.h"
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_blackring_hum;
constexpr int kTakeReport = 94;
// How far from the listening point the ring's hum is still heard.
constexpr double kHearing = 400;
// The map whose two ends are one place: a ring near one end shows at the other.
constexpr double kSeamBand = 512;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"rBlackRings"> rBlackRings{*this};
};

void ApplyVolume(const BlackRing& self) {
  // Without a camera (no match view) the hum keeps its last gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kHearing);
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_blackring_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const BlackRing self(selfInstance);
  self.nid = 0;
  self.image_alpha = 0;
  self.depth = -202;
  self.used = false;
  self.emitter = game::sound::MakeStageEmitter();
  scr_audio_play_3d(self.emitter.value(), SoundRef(snd_blackring_hum), true, 0);
  ApplyVolume(self);
  if (builtin.room == game::room::room_act9) self.image_blend = kAct9Tint;
}

void kwl_Object_obj_blackring_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const BlackRing self(selfInstance);
  const Value p = global.player.value();
  const Num c = global.character;
  ApplyVolume(self);
  if (self.image_alpha < 1) self.image_alpha += 1.0 / 30;
  self.image_index = global.ringFrame;
  if (self.used) return;
  if (!self.visible || !(self.image_alpha >= 1) || !instance_exists(p) || !place_meeting(self.x, self.y, p)) return;
  const LocalPlayer player(Place::Of(p));
  // The killer and demons never take black rings, nor does a player already down.
  if (c == 0 || player.revivalTimes >= 2) return;
  if (player.hp <= 0) return;
  Records().rBlackRings += 1;
  const Value b = cpacket_tcp(kTakeReport);
  BufferWrite(b, buf::kU16, self.nid.value());
  send_server_tcp(b);
  self.used = true;
}

void kwl_Object_obj_blackring_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const BlackRing self(selfInstance);
  Call(kFn<"draw_self">);
  if (!(builtin.room == game::room::room_majongforest)) return;
  const Num span = builtin.room_width - kSeamBand;
  Num x2 = 0;
  if (self.x < kSeamBand) {
    x2 = self.x + span + self.sprite_width;
  } else if (self.x >= span) {
    x2 = self.x - span - self.sprite_width;
  } else {
    return;
  }
  Call(kFn<"draw_sprite">, self.sprite_index.value(), self.image_index.value(), x2, self.y);
}

void kwl_Object_obj_blackring_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, BlackRing(selfInstance).emitter.value());
}
