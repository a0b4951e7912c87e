// obj_menu_serverbutton: one region server of the join pages' server row; while
// selected it draws the animated highlight and the region's name as the row's
// caption. obj_menu_join: the join page's panel, tinted and popped while the
// server row is selected.
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

// Defined with the plain menu button; declared here so that the server button's PreCreate can run
// it directly for the shared defaults (bid 0, bcolumn -1, submenu 0).
void kwl_Object_obj_menu_button_PreCreate_0(CInstance* self, CInstance* other);

namespace {

struct ServerButton : Widget {
  using Widget::Widget;
  Field<"region"> region{*this};
  Field<"timer"> timer{*this};
};

struct JoinPanel : Widget {
  using Widget::Widget;
  // The controller's bSelected as this panel last saw it, kept so that a change can be told from a
  // row that stays selected.
  Field<"selected"> selected{*this};
};

using game::sprite::spr_highlight;

}  // namespace

void kwl_Object_obj_menu_serverbutton_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  kwl_Object_obj_menu_button_PreCreate_0(self, other);
  ServerButton(self).region = "";
}

void kwl_Object_obj_menu_serverbutton_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const ServerButton b(self);
  Place::Self(self).SetReal(kVar<"image_speed">, 0);
  b.offset = 0;
  b.sY = b.y;
  b.timer = 0;
}

void kwl_Object_obj_menu_serverbutton_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const ServerButton b(self);
  const Controller menu = TheMenu();
  // Row and column must both match, since the servers share one row and differ by column.
  if (b.bid.CompareWith(menu.bSelected.value()) == 0 && b.bcolumn.CompareWith(menu.bSelectedColumn.value()) == 0) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_highlight), b.timer, b.x, b.y + b.offset);
    // The timer is the highlight's frame number, so a quarter per draw holds each frame for four
    // draws; it pauses while unselected and is not reset.
    b.timer += 0.25;
    // Drawn far off screen just to get the text's width, which centres the caption on x 240: a
    // width of 60 starts it at 210. A result that is not a real counts as 0.
    const Value width = DrawText(-999, -999, b.region.value());
    const Num w = width.kindOf() == VALUE_REAL ? width.num() : Num(0);
    DrawText(240 - w / 2, 214, b.region.value());
  }
  Call(kFn<"draw_self">);
  if (ClickedThisStep()) CallMethod(menu.buttonPressed.value(), b.bid, b.bcolumn);
}

void kwl_Object_obj_menu_join_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const JoinPanel p(self);
  p.offset = 0;
  p.selected = 0;
  p.sY = p.y;
}

void kwl_Object_obj_menu_join_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const JoinPanel p(self);
  const Controller menu = TheMenu();
  p.image_blend = menu.bSelected == 1 ? 128 : kWhite;
  if (p.selected.CompareWith(menu.bSelected.value()) != 0) {
    // Set only on the draw where the selection arrives at row 1; setting it every draw would
    // restart the pop each time.
    if (menu.bSelected == 1) p.offset = 3;
    p.selected = menu.bSelected.value();
  }
  PopStep(p);
  Call(kFn<"draw_self">);
}
