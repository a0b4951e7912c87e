// obj_marijuna_crystal: a crystal of the Marijuna temple. The server lights
// and darkens every crystal at once (message 78); a lit crystal's glow grows
// over 63 steps, and the local player who touches one at full glow has the
// crystal controller swap its controls.
#include "game/globals/globals.h"
#include "game/hud/sound.h"
#include "game/stage/marijuna.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_crystal_body, game::sprite::spr_crystal_glow;
constexpr double kSilentAt = 700;
constexpr double kFadeStep = 0.016;
constexpr double kSwapSeconds = 5;
constexpr double kGlowFrameMs = 100;  // ten frames a second of the runtime clock

void Glow(const Crystal& self) {
  if (self.fade < 1) {
    self.fade += kFadeStep;
  } else {
    self.fade = 1;
  }
}

void Dim(const Crystal& self) {
  if (self.fade > 0) {
    self.fade -= kFadeStep;
  } else {
    self.fade = 0;
  }
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_marijuna_crystal_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Crystal self(selfInstance);
  self.activated = false;
  self.fade = 0;
  self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_marijuna_crystal_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Crystal self(selfInstance);
  // Without a camera there is nobody to hear it: the emitter keeps its gain.
  sound::HearAtCamera(self.emitter.value(), self.x, self.y, kSilentAt);
  if (!self.activated) {
    Dim(self);
    return;
  }
  Glow(self);
  const Value p = global.player.value();
  if (!instance_exists(p) || !place_meeting(self.x, self.y, p) || !(self.fade >= 1)) return;
  // A room without its controller has nobody to swap the controls.
  if (!instance_exists(ObjectRef(game::stage::object::obj_marijuna_crystalcontroller))) return;
  CInstance* c = Instance_Resolve(game::stage::object::obj_marijuna_crystalcontroller);
  CallMethodOn(c, CrystalController(c).swapControls.value(), kSwapSeconds, self.x, self.y);
}

void kwl_Object_obj_marijuna_crystal_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Crystal self(selfInstance);
  Call(kFn<"draw_sprite">, SpriteRef(spr_crystal_body), 0, self.x, self.y);
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_crystal_glow), builtin.current_time / kGlowFrameMs, self.x, self.y, 1, 1,
       0, 0xFFFFFF, self.fade.value());
}

void kwl_Object_obj_marijuna_crystal_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  // An emitter already gone (or never a number) is not freed twice.
  const Value emitter = Crystal(selfInstance).emitter.value();
  if (Call(kFn<"is_numeric">, emitter).truthy() && Call(kFn<"audio_emitter_exists">, emitter).truthy()) {
    Call(kFn<"audio_emitter_free">, emitter);
  }
}
