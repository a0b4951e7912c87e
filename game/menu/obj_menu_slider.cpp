// obj_menu_slider: the touch layout page's opacity slider, six positions from 0
// to 1. Pressed or dragged with any mouse button it takes the position under
// the pointer; every drawn frame it hands its value to the controller, which
// gives it to the selected touch control.
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

namespace {

struct Slider : View {
  using View::View;
  Field<"bid"> bid{*this};
  Field<"value"> value{*this};
  Field<"image_index"> image_index{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"id"> id{*this};
};

}  // namespace

void kwl_Object_obj_menu_slider_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Slider(self).bid = 0;
}

void kwl_Object_obj_menu_slider_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Slider(self).value = 0.5;
}

void kwl_Object_obj_menu_slider_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Slider s(self);
  KwlValue sx, sy;
  const Num mx = Value::Of(*Place::Builtins().Peek(kVar<"mouse_x">, &sx)).num();
  const Num my = Value::Of(*Place::Builtins().Peek(kVar<"mouse_y">, &sy)).num();
  const Controller menu = TheMenu();
  if (position_meeting(mx, my, s.id.value())) {
    if (Call(kFn<"mouse_check_button_pressed">, -1).truthy()) {
      CallMethod(menu.buttonSelected.value(), s.bid.value(), -1, 0, true);
    }
    // A mask without width gives no fraction (0 / 0): the value stays, so
    // that no opacity of NaN reaches the control and the settings file.
    const Num width = s.bbox_right - s.bbox_left;
    if (Call(kFn<"mouse_check_button">, -1).truthy() && width > 0) {
      const Num t = (mx - s.bbox_left) / width;
      s.value = floor(t * 5) / 5;
    }
  }
  CallMethod(menu.sliderChanged.value(), s.value.value());
  s.image_index = s.value * 5;
  Call(kFn<"draw_self">);
}
