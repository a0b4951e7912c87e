// The dark tower's GUI overlays, timed by this client's clock and frames
// alone: obj_darktower_darkness (clear for ten seconds, then a second's fade
// in and out), obj_darktower_fog (a wide fog sliding to and fro) and
// obj_darktower_jumpscare (shown for a second by the doll's scare, message 70
// kind 1: noise, and on about half the frames the picture flashed while the
// view zooms at random).
#include <cmath>

#include "game/stage/stage.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace {

using game::sprite::spr_darktower_darkness, game::sprite::spr_darktower_fog, game::sprite::spr_darktower_noise,
    game::sprite::spr_darktower_jumpscare;
constexpr double kWhite = 16777215;
constexpr double kViewWidth = 480, kViewHeight = 270;
constexpr int kClearFrames = 600, kDarkFrames = 60;
constexpr double kFadeStep = 0.016;

struct Darkness : View {
  using View::View;
  Field<"_timer"> timer{*this};
  Field<"_alpha"> alpha{*this};
  Field<"_fade"> fade{*this};
  Field<"depth"> depth{*this};
};

struct Jumpscare : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
};

struct Views : View {
  Views() : View(Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
};

int64_t Milliseconds() { return Real_ToInt64(builtin.current_time.num().real()); }

}  // namespace

void kwl_Object_obj_darktower_darkness_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Darkness self(selfInstance);
  self.timer = 0;
  self.alpha = 0;
  self.fade = false;
  self.depth = -100;
}

void kwl_Object_obj_darktower_darkness_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Darkness self(selfInstance);
  self.timer += 1;
  if (!self.fade && self.timer > kClearFrames) {
    self.fade = true;
    self.timer = 0;
  }
  // Sees what the test above may just have set: never both in one frame.
  if (self.fade && self.timer > kDarkFrames) {
    self.fade = false;
    self.timer = 0;
  }
  if (self.fade) {
    if (self.alpha < 1) self.alpha += kFadeStep;
  } else if (self.alpha > 0) {
    self.alpha -= kFadeStep;
  }
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_darktower_darkness), 0, 0, 0, 1, 1, 0, kWhite, self.alpha.value());
}

void kwl_Object_obj_darktower_fog_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const double x = std::sin(double(Milliseconds()) / 4000) * 200 - 247.5;
  Call(kFn<"draw_sprite">, SpriteRef(spr_darktower_fog), 0, x, 0);
}

void kwl_Object_obj_darktower_jumpscare_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Jumpscare(selfInstance).depth = -105;
}

void kwl_Object_obj_darktower_jumpscare_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const int64_t now = Milliseconds();
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_darktower_noise), double(now) / 200, 0, 0, 1, 1, 0, kWhite, 0.4);
  const int64_t m = Call(kFn<"irandom_range">, 20, 24).integer();
  if (m <= 0 || now % m > 10) return;
  const Num s = Call(kFn<"random_range">, -4, 4).num();
  const Num z = Call(kFn<"random_range">, -60, 60).num();
  const Value camera = Views().view_camera[0].value();
  const Num vx = Call(kFn<"camera_get_view_x">, camera).num();
  const Num vy = Call(kFn<"camera_get_view_y">, camera).num();
  Call(kFn<"camera_set_view_pos">, camera, vx - z, vy - z);
  Call(kFn<"camera_set_view_size">, camera, kViewWidth + z, kViewHeight + z);
  // A negative frame stands for the instance's own image_index.
  Call(kFn<"draw_sprite_stretched">, SpriteRef(spr_darktower_jumpscare), s, s, 0, kViewWidth, kViewHeight);
}

void kwl_Object_obj_darktower_jumpscare_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Jumpscare(selfInstance).visible = false;
  Call(kFn<"camera_set_view_size">, Views().view_camera[0].value(), kViewWidth, kViewHeight);
}
