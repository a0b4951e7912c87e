// obj_heal_particle: a heal sparkle. It rises, sways about the point it was
// made at and fades out, each sparkle at its own pace; drawn as its sprite.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

struct Sparkle : View {
  using View::View;
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"spd"> spd{*this};
  Field<"range"> range{*this};
  Field<"offset"> offset{*this};
  Field<"fade"> fade{*this};
  Field<"sX"> sX{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

}  // namespace

void kwl_Object_obj_heal_particle_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sparkle self(selfInstance);
  self.image_speed = 0;
  self.image_index = choose(0, 1);
  self.spd = Call(kFn<"random_range">, -2, -1);
  self.range = choose(4, 5, 6, 7, 8);
  self.offset = Call(kFn<"random">, 9999);
  self.fade = choose(0.016, 0.032, 0.064);
  self.sX = self.x.value();
}

void kwl_Object_obj_heal_particle_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sparkle self(selfInstance);
  self.image_alpha -= self.fade;
  if (self.image_alpha <= 0) {
    Call(kFn<"instance_destroy">);
    return;
  }
  self.y += self.spd;
  self.x = self.sX + sin((Clock().current_time + self.offset) / 300) * self.range;
}
