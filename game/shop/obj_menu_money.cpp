// The shop pages' currency counter (obj_menu_money) and support button
// (obj_menu_moneys): the balance drawn as digits; a click on the button opens
// or closes a pop-up whose two links open the support pages in the browser.
#include "game/menu/links.h"
#include "game/menu/menu.h"
#include "game/shop/shop.h"

using namespace kwl;

namespace {

using game::sprite::spr_menu_support_popup;
// The links' areas, in room coordinates: where the pop-up shows them at the
// button's place in the menu room.
constexpr double kLinkLeft = 105, kLinkRight = 128;
constexpr double kFirstTop = 208, kFirstBottom = 212, kSecondTop = 222, kSecondBottom = 226;

const Script scr_counter_draw_s("kwl_Script_scr_counter_draw_s");

struct Support : game::menu::Widget {
  using Widget::Widget;
  Field<"popup"> popup{*this};
  Field<"open_url"> open_url{*this};
};

Num Mouse(const Var& axis) {
  KwlValue scratch;
  return Value::Of(*Place::Builtins().Peek(axis, &scratch)).num();
}

bool PointerIn(double left, double top, double right, double bottom) {
  return Call(kFn<"point_in_rectangle">, Mouse(kVar<"mouse_x">), Mouse(kVar<"mouse_y">), left, top, right, bottom)
      .truthy();
}

}  // namespace

void kwl_Object_obj_menu_money_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const game::menu::Widget w(self);
  scr_counter_draw_s(game::shop::Wallet().pelcoins.value(), w.x.value(), w.y.value());
}

void kwl_Object_obj_menu_moneys_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"event_inherited">);
  Support(self).open_url = "";
}

void kwl_Object_obj_menu_moneys_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Support(self).popup = false;
}

// The pop-up is drawn before the click that toggles it, so it shows from the
// next frame; a click on a link opens its page and, off the button, closes it.
void kwl_Object_obj_menu_moneys_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Support s(self);
  if (s.popup) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_menu_support_popup), 0, s.x - 4, s.y.value());
    if (Call(kFn<"mouse_check_button_pressed">, 1).truthy()) {
      if (PointerIn(kLinkLeft, kFirstTop, kLinkRight, kFirstBottom)) Call(kFn<"url_open">, game::menu::kSupportUrl);
      if (PointerIn(kLinkLeft, kSecondTop, kLinkRight, kSecondBottom)) Call(kFn<"url_open">, game::menu::kDonateUrl);
    }
  }
  if (Call(kFn<"mouse_check_button_pressed">, 1).truthy()) {
    if (position_meeting(Mouse(kVar<"mouse_x">), Mouse(kVar<"mouse_y">), s.id.value())) {
      s.popup = !s.popup;
    } else {
      s.popup = false;
    }
  }
  if (s.popup && Call(kFn<"keyboard_check_pressed">, 1).truthy()) s.popup = false;
  Call(kFn<"draw_self">);
}
