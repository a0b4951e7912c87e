// obj_bluespheres_sphere: a collectable sphere drawn as a billboard. Once its
// collector (the object or instance its `obj_bluespheres_vorpo` names) comes
// nearer than 16 pixels it fades out over 32 steps and goes.
#include "game/minigame/minigame.h"

using namespace kwl;

namespace game::minigame {

namespace {

struct Sphere : View {
  using View::View;
  Field<"id"> id{*this};
  Field<"fade"> fade{*this};
  Field<"flag"> flag{*this};
  Field<"obj_bluespheres_vorpo"> collector{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
};

const Script scr_draw_bilboard("kwl_Script_scr_draw_bilboard");

// Whoever places a sphere gives it its collector; until then it waits, as it
// does for a collector of which no instance exists.
bool HasCollector(const Sphere& self) {
  return Call(kFn<"variable_instance_exists">, self.id.value(), "obj_bluespheres_vorpo").truthy();
}

}  // namespace

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_bluespheres_sphere_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sphere self(selfInstance);
  self.fade = 0;
  self.flag = false;
}

void kwl_Object_obj_bluespheres_sphere_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sphere self(selfInstance);
  self.depth = -9;
  if (HasCollector(self) && Call(kFn<"distance_to_object">, self.collector.value()).num() < 16) self.flag = true;
  if (!self.flag) return;
  self.image_xscale = 1 - self.fade * 0.5;
  self.image_yscale = 1 + self.fade;
  self.image_alpha = 1 - self.fade;
  if (self.fade < 1) {
    self.fade += 0.03125;
  } else {
    Call(kFn<"instance_destroy">);
  }
}

// Always frame 0 at scale 1: the vanishing shows as the alpha alone.
void kwl_Object_obj_bluespheres_sphere_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Sphere self(selfInstance);
  scr_draw_bilboard(self.sprite_index.value(), 0, self.x.value(), self.y.value(), 10, 1, 1, self.image_alpha.value());
}
