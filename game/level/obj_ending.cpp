// obj_ending: the ending screen over the match. The backdrop darkens to half
// black while the outcome picture (the sprite its creator gives it) zooms in
// from one and a half times its size and fades in, centred on the GUI; then it
// holds until the room ends. The picture animates on the wall clock.
#include <cmath>

#include "game/level/level.h"

using namespace kwl;

namespace {

constexpr double kFadeStep = 0.01, kFadeEnd = 0.5;
constexpr double kCentreX = 240, kCentreY = 135;
constexpr double kWhite = 16777215;

struct Ending : View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_number"> image_number{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

}  // namespace

void kwl_Object_obj_ending_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Ending(selfInstance).fade = 0;
}

void kwl_Object_obj_ending_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Ending self(selfInstance);
  if (self.fade < kFadeEnd) self.fade += kFadeStep;
  const Num fade = self.fade;
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite::spr_black), 0, 0, 0, 1, 1, 0, kWhite, fade);
  // A picture without frames (no sprite given) shows only the backdrop.
  const Num frames = self.image_number;
  if (!(frames > 0)) return;
  const Num picture = Num(std::fmod(floor(Clock().current_time.num() / 100).real(), frames.real()));
  Call(kFn<"draw_sprite_ext">, self.sprite_index, picture, kCentreX, kCentreY, 1.5 - fade, 1.5 - fade, 0, kWhite,
       fade * 2);
}
