// obj_ghz_water: Hill's water, judged for the local player only (its bottom
// sensors are the only ones there are). Feet in the water slow the player for
// as long as they stay and half a second after; going in and coming out
// splash (the sound here, the same sound and the effect for the others);
// while the server's lightning has electrified the water it hurts every
// step, as far as the hurt script lets it. Drawn only while electrified: the
// electric strip tiled from the room's left edge across the water's width.
#include "game/stage/hill.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_splash;
using game::sprite::spr_electric_strip, game::sprite::spr_splash;
constexpr double kStripWidth = 97;
constexpr double kStripFrameMs = 45;

const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script scr_player_slow("kwl_Script_scr_player_slow");
const Script net_sound_emit("kwl_Script_net_sound_emit");
const Script net_quick_effect("kwl_Script_net_quick_effect");

// On the water's surface above the player.
void Splash(const GhzWater& self, const Bather& p) {
  audio_play_sound(SoundRef(snd_splash), 0, false);
  net_sound_emit(SoundRef(snd_splash));
  net_quick_effect(p.x.value(), self.bbox_top.value(), SpriteRef(spr_splash), false, 1, 0, 0, 1);
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_ghz_water_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  GhzWater(selfInstance).electro = false;
}

void kwl_Object_obj_ghz_water_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzWater self(selfInstance);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Bather p(Place::Of(player));
  if (!Call(kFn<"variable_instance_exists">, p.id.value(), "inWater").truthy()) p.inWater = false;
  const bool in = place_meeting(self.x, self.y, ObjectRef(stage::object::obj_player_sensorBL)) ||
                  place_meeting(self.x, self.y, ObjectRef(stage::object::obj_player_sensorBR));
  if (in) {
    if (self.electro) scr_player_hurt(20, -4 * p.image_xscale, Value(), Value(), Value(), Value());
    if (!p.inWater) {
      p.inWater = true;
      Splash(self, p);
    }
    scr_player_slow(0.5);
  } else if (p.inWater) {
    p.inWater = false;
    Splash(self, p);
  }
}

void kwl_Object_obj_ghz_water_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzWater self(selfInstance);
  if (!self.electro) return;
  // The bound is read again for every strip, as the loop does.
  for (int i = 0; Num(i) < (self.bbox_right - self.bbox_left) / kStripWidth + 1; ++i)
    Call(kFn<"draw_sprite">, SpriteRef(spr_electric_strip), builtin.current_time / kStripFrameMs, kStripWidth * i,
         self.bbox_top);
}
