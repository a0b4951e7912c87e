// What the menu's widgets share: the pop of the button family, the left click
// on a widget, and text drawn in the game's sprite font.
#include "game/menu/menu.h"

using namespace kwl;

namespace game::menu {

namespace {

const Script scr_text_spr("kwl_Script_scr_text_spr");

}  // namespace

void PopStep(const Widget& w) {
  // A widget whose Create set no pop state (offset, sY) does not pop.
  if (IsUnset(w.offset.value()) || IsUnset(w.sY.value())) return;
  if (w.offset > 0) {
    w.y = w.sY - w.offset;
    w.offset -= 0.2;
  } else {
    w.y = w.sY;
  }
}

bool ClickedThisStep() {
  if (!Call(kFn<"mouse_check_button_pressed">, 1).truthy()) return false;
  KwlValue sx, sy;
  const Num mx = Value::Of(*Place::Builtins().Peek(kVar<"mouse_x">, &sx)).num();
  const Num my = Value::Of(*Place::Builtins().Peek(kVar<"mouse_y">, &sy)).num();
  const Widget self(Frame::Self());
  return position_meeting(mx, my, self.id.value());
}

Value DrawText(Num x, Num y, const Value& text, const Value& colour) {
  if (colour.kindOf() == VALUE_UNDEFINED) return scr_text_spr(x, y, text);
  return scr_text_spr(x, y, text, colour);
}

}  // namespace game::menu
