// YouCantRun's smoke. obj_ycr_smoke: a puff that sways, fades in, and tells
// its area when it touches the local survivor; switched off, it fades out and
// goes. obj_ycr_smokearea: turns its puffs' contact into penalties for the
// local player: the red-ring status whenever it has run out, and every 60
// steps in the smoke a ring lost, or a hurt without rings.
#include "game/hud/sound.h"
#include "game/stage/smoke.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_redring_screen;
using game::sound::snd_redring_loop, game::sound::snd_ring_lost;
constexpr double kSilentAt = 700;
constexpr int kPenaltyEvery = 60;
constexpr int kRedRingSteps = 180;

const Script net_sound_emit("kwl_Script_net_sound_emit");
const Script scr_player_hurt("kwl_Script_scr_player_hurt");

struct Breather : View {
  using View::View;
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"rings"> rings{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"image_xscale"> image_xscale{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

void Penalty(const SmokeArea& self, const Breather& p) {
  if (self.timer >= kPenaltyEvery) {
    if (p.rings > 0) {
      audio_play_sound(SoundRef(snd_ring_lost), 0, false);
      net_sound_emit(SoundRef(snd_ring_lost));
      p.rings -= 1;
    } else {
      scr_player_hurt(20, -4 * p.image_xscale, Value(), Value(), Value(), Value());
    }
    self.timer = 0;
  }
  if (self.timer >= 0 && p.redRingTimer <= 0) {
    audio_play_sound(SoundRef(snd_redring_loop), 0, true);
    instance_create_depth(0, 0, -700, ObjectRef(obj_redring_screen));
    p.redRingTimer = kRedRingSteps;
  }
  self.timer += 1;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_ycr_smoke_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SmokePuff self(selfInstance);
  self.mDestroy = false;
  self.xP = self.x.value();
  self.xOff = Call(kFn<"random_range">, -20, 20);
  self.area = Noone();
  self.depth = -21;
  self.image_alpha = 0;
  self.image_index = Call(kFn<"irandom_range">, 0, self.image_number.value());
}

void kwl_Object_obj_ycr_smoke_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SmokePuff self(selfInstance);
  const Value p = global.player.value();
  self.x = self.xP + Call(kFn<"sin">, builtin.current_time / 300 + self.xOff).num() * 4;
  if (self.mDestroy) {
    self.image_alpha -= 0.01;
    if (self.image_alpha <= 0) instance_destroy(Value(double(selfInstance->i_id)));
    return;
  }
  if (self.image_alpha < 1) self.image_alpha += 0.0025;
  if (!instance_exists(p) || global.character == 0) return;
  const Breather player(Place::Of(p));
  if (player.isDead || player.revivalTimes >= 2 || !place_meeting(self.x, self.y, p)) return;
  // A puff laid by no area tells nobody.
  if (instance_exists(self.area.value())) SmokeArea(Place::Of(self.area.value())).overlaps = true;
}

void kwl_Object_obj_ycr_smokearea_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SmokeArea self(selfInstance);
  self.nid = 0;
  self.timer = 0;
  self.overlaps = false;
  self.activated = false;
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_ycr_smokearea_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const SmokeArea self(selfInstance);
  const Value p = global.player.value();
  // Heard from the view's centre; without a camera the emitter keeps its gain.
  if (instance_exists(ObjectRef(game::stage::object::obj_camera))) {
    const Camera camera;
    const Num d = Call(kFn<"distance_to_point">, camera.x + 240, camera.y + 135).num();
    Call(kFn<"audio_emitter_position">, self.emitter.value(), self.x + self.sprite_width / 2,
         self.y + self.sprite_height / 2, 0);
    Call(kFn<"audio_emitter_gain">, self.emitter.value(), 1 - min(d, kSilentAt) / kSilentAt);
  }
  if (self.overlaps) {
    Penalty(self, Breather(Place::Of(p)));
  } else {
    self.timer = -60;
  }
  self.overlaps = false;
}

// Clean Up (the end of the instance, the room's end included): the emitter goes.
void kwl_Object_obj_ycr_smokearea_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"audio_emitter_free">, SmokeArea(selfInstance).emitter.value());
}
