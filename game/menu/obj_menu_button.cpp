// obj_menu_button: one cell of a menu page. It pops up when selected, shows the
// selection through the tint the controller gives it, and reports a left click
// on itself to the controller.
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

namespace {

constexpr int kBlendNormal = 0, kBlendAdd = 1;
// The selection's tint (red 145) leaves the black caption on a dark red face;
// this light red added over the face's white makes it a bright red that the
// caption reads on. The caption's black adds nothing and stays black.
constexpr double kSelectedLift = 110 + 60 * 256 + 60 * 65536;

struct Drawn : View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_alpha"> image_alpha{*this};
};

void LiftSelection(CInstance* self) {
  const Widget w(self);
  if (!(w.image_blend == kSelectedTint)) return;
  const Drawn d(self);
  Call(kFn<"gpu_set_blendmode">, kBlendAdd);
  Call(kFn<"draw_sprite_ext">, d.sprite_index.value(), d.image_index.value(), w.x.value(), w.y.value(),
       d.image_xscale.value(), d.image_yscale.value(), d.image_angle.value(), kSelectedLift, d.image_alpha.value());
  Call(kFn<"gpu_set_blendmode">, kBlendNormal);
}

}  // namespace

void kwl_Object_obj_menu_button_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  w.bid = 0;
  w.bcolumn = -1;
  w.submenu = 0;
  w.tid = "0";
}

void kwl_Object_obj_menu_button_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  Place::Self(self).SetReal(kVar<"image_speed">, 0);
  w.offset = 0;
  w.sY = w.y;
}

void kwl_Object_obj_menu_button_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  PopStep(Widget(self));
}

void kwl_Object_obj_menu_button_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  Call(kFn<"draw_self">);
  LiftSelection(self);
  if (ClickedThisStep()) CallMethod(TheMenu().buttonPressed.value(), w.bid, w.bcolumn);
}

// obj_menu_togglebutton: a button showing an on/off state as its frame.
void kwl_Object_obj_menu_togglebutton_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  const Place place = Place::Self(self);
  KwlValue scratch;
  Value frameIndex = Value::Of(*place.Peek(kVar<"image_index">, &scratch));
  place.Set(kVar<"initFrame">, &frameIndex);
  place.SetReal(kVar<"image_speed">, 0);
  w.offset = 0;
  w.sY = w.y;
  w.state = false;
}

void kwl_Object_obj_menu_togglebutton_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  PopStep(w);
  const Place place = Place::Self(self);
  place.SetReal(kVar<"image_index">, (place.Number(kVar<"initFrame">) + w.state.num()).real());
}
