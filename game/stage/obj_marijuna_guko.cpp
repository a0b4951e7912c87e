// obj_marijuna_guko: a statue of the Marijuna map. Once the level controller
// reaches its state 1 it cross-fades, over 63 steps, from its own sprite to
// the same frame of its second look, and stays so.
// obj_marjiuna_static: the faint noise over the whole view that the map's
// crystal controller adds at that moment; it fades in once per drawn frame.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_guko_second;
using game::sprite::spr_static_noise;
constexpr double kFadeStep = 0.016;
constexpr double kStaticAlpha = 0.1;
constexpr double kStaticDepth = -500;

struct Guko : View {
  using View::View;
  Field<"index"> index{*this};
  Field<"fade"> fade{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct Level : View {
  Level() : View(Place::Target(object::obj_level)) {}
  Field<"state"> state{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// Up by one step of the fade, to exactly 1 at the end.
void FadeIn(const Guko& self) {
  if (self.fade < 1) {
    self.fade += kFadeStep;
  } else {
    self.fade = 1;
  }
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_marijuna_guko_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Guko self(selfInstance);
  self.index = self.image_index.value();
  self.fade = 0;
}

void kwl_Object_obj_marijuna_guko_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Guko self(selfInstance);
  // Outside a match (no level controller) the statues keep their own look.
  if (instance_exists(ObjectRef(object::obj_level)) && Level().state >= 1) FadeIn(self);
  self.image_index = self.index.value();
  self.image_alpha = 1 - self.fade;
}

void kwl_Object_obj_marijuna_guko_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Guko self(selfInstance);
  Call(kFn<"draw_self">);
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_guko_second), self.index.value(), self.x, self.y, 1, 1, 0, 0xFFFFFF,
       self.fade.value());
}

void kwl_Object_obj_marjiuna_static_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Guko self(selfInstance);
  self.fade = 0;
  self.depth = kStaticDepth;
}

void kwl_Object_obj_marjiuna_static_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Guko self(selfInstance);
  FadeIn(self);
  // The view's corner; without a camera the noise has nowhere to stand.
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  const Camera camera;
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_static_noise), self.image_index.value(), camera.x, camera.y, 1, 1, 0,
       0xFFFFFF, self.fade * kStaticAlpha);
}
