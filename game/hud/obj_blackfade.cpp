// obj_blackfadein and obj_blackfadeout: the full-screen black of the GUI
// layer. The fade-in darkens to black over 50 steps and stays; the fade-out
// starts black, clears over 50 steps and removes itself. Neither draws in the
// room pass.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

using game::sprite::spr_black;
constexpr double kFadeStep = 0.02;
constexpr int kGuiDepth = -900;

struct Fade : View {
  using View::View;
  Field<"image_alpha"> image_alpha{*this};
  Field<"depth"> depth{*this};
};

void DrawBlack(const Fade& self) {
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_black), 0, 0, 0, 1, 1, 0, 16777215, self.image_alpha.value());
}

}  // namespace

void kwl_Object_obj_blackfadein_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Fade self(selfInstance);
  self.image_alpha = 0;
  self.depth = kGuiDepth;
}

void kwl_Object_obj_blackfadein_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Fade self(selfInstance);
  if (self.image_alpha < 1) self.image_alpha += kFadeStep;
}

void kwl_Object_obj_blackfadein_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_blackfadein_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawBlack(Fade(selfInstance));
}

void kwl_Object_obj_blackfadeout_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Fade self(selfInstance);
  self.image_alpha = 1;
  self.depth = kGuiDepth;
}

void kwl_Object_obj_blackfadeout_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Fade self(selfInstance);
  self.image_alpha -= kFadeStep;
  // Removes itself once clear.
  if (self.image_alpha <= 0) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_blackfadeout_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_blackfadeout_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawBlack(Fade(selfInstance));
}
