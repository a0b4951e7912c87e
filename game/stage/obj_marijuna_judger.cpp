// obj_marijuna_judger: a trap statue of the Marijuna temple. The server alone
// sets its state (message 77): asleep, awake, or firing, when it shoots a bolt
// every 6 steps along the way it faces, with its firing sound every 15.
// obj_marijuna_judgerpor: the bolt. It flies through walls for 30 to 49 steps
// and hurts the local player on every step it overlaps it.
#include "game/globals/globals.h"
#include "game/hud/sound.h"
#include "game/stage/marijuna.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_burn;
constexpr double kSilentAt = 700;
constexpr double kBoltEvery = 6, kSoundEvery = 15;
constexpr double kBoltAhead = 30, kBoltBehind = -40, kBoltRise = -4;
constexpr double kBoltSpeed = 4;
constexpr double kBoltSwerve = 0.3;
constexpr double kBoltLifeMin = 30, kBoltLifeMax = 50;
constexpr double kDamage = 20, kKnockBack = 4;

const Script scr_player_hurt("kwl_Script_scr_player_hurt");

void Fire(const Judger& self) {
  const Num facing = self.image_xscale;
  const double offset = facing > 0 ? kBoltAhead : kBoltBehind;
  const Value bolt = instance_create_depth(self.x + offset, self.y + kBoltRise, self.depth + 1,
                                           ObjectRef(object::obj_marijuna_judgerpor));
  JudgerBolt(Place::Of(bolt)).dir = facing;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_marijuna_judger_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Judger self(selfInstance);
  self.state = 0;
  self.timer = 0;
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_marijuna_judger_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Judger self(selfInstance);
  // Without a camera there is nobody to hear it: the emitter keeps its gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  self.image_index = self.state > 0 ? 1 : 0;
  if (!(self.state == 2)) return;
  // The count is never reset, so a new burst keeps the old rhythm.
  if (mod(self.timer, kBoltEvery) == 0) Fire(self);
  if (mod(self.timer, kSoundEvery) == 0) {
    Call(kFn<"audio_play_sound_on">, self.emitter.value(), SoundRef(snd_burn), false, 0);
  }
  self.timer += 1;
}

void kwl_Object_obj_marijuna_judger_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  // An emitter already gone (or never a number) is not freed twice.
  const Value emitter = Judger(selfInstance).emitter.value();
  if (Call(kFn<"is_numeric">, emitter).truthy() && Call(kFn<"audio_emitter_exists">, emitter).truthy()) {
    Call(kFn<"audio_emitter_free">, emitter);
  }
}

void kwl_Object_obj_marijuna_judgerpor_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const JudgerBolt self(selfInstance);
  self.dir = 1;
  self.vdir = Call(kFn<"random_range">, -kBoltSwerve, kBoltSwerve).num();
  self.alarm[0] = Value(Call(kFn<"floor">, Call(kFn<"random_range">, kBoltLifeMin, kBoltLifeMax)).num().real());
}

void kwl_Object_obj_marijuna_judgerpor_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const JudgerBolt self(selfInstance);
  self.image_xscale = sign(self.dir);
  self.x += self.dir * kBoltSpeed;
  self.y += self.vdir;
  const Value p = global.player.value();
  if (!instance_exists(p) || !place_meeting(self.x, self.y, p)) return;
  // The bolt stays: the hurt script's own hurt time limits repeated hits.
  struct Facing : View {
    using View::View;
    Field<"image_xscale"> image_xscale{*this};
  } player(Place::Of(p));
  scr_player_hurt(kDamage, -player.image_xscale * kKnockBack, Value(), Value(), Value(), Value());
}

void kwl_Object_obj_marijuna_judgerpor_Alarm_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"instance_destroy">);
}
