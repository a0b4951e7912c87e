// obj_menu_button: one cell of a menu page. It pops up when selected, shows the
// selection through the tint the controller gives it, and reports a left click
// on itself to the controller.
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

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
