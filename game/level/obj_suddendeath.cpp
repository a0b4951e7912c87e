// obj_suddendeath: the announcement of the match's last two minutes. A sound,
// a veil darkening the screen to half and the banner zooming in; held for four
// seconds after creation, then faded away, and the object is gone.
#include <cmath>

#include "game/level/level.h"

using namespace kwl;

namespace {

using game::sound::snd_suddendeath;
using game::sprite::spr_black;

struct Banner : View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"side"> side{*this};
  Field<"alarm"> alarm{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_number"> image_number{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};
const Clock clock;

}  // namespace

void kwl_Object_obj_suddendeath_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Banner banner(self);
  banner.fade = 0;
  banner.side = true;
  banner.alarm[0] = Value(240);
  audio_play_sound(SoundRef(snd_suddendeath), 0, false);
}

void kwl_Object_obj_suddendeath_Alarm_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Banner(self).side = false;
}

void kwl_Object_obj_suddendeath_Draw_64(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Banner banner(self);
  if (banner.side) {
    if (banner.fade < 0.5) banner.fade += 0.01;
  } else if (banner.fade > 0) {
    banner.fade -= 0.02;
  } else {
    Call(kFn<"instance_destroy">);
  }
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_black), 0, 0, 0, 1, 1, 0, 16777215, banner.fade);
  // A sprite without frames shows its first.
  const double frames = banner.image_number.num().real();
  const double tick = std::floor(clock.current_time.num().real() / 100);
  const double shown = frames > 0 ? std::fmod(tick, frames) : 0;
  const Num scale = 1.5 - banner.fade;
  Call(kFn<"draw_sprite_ext">, banner.sprite_index, shown, 240, 135, scale, scale, 0, 16777215, 2 * banner.fade);
}
