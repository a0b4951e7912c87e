// obj_menu_textbox: a text field of a menu page (server address, nickname). While
// its row is selected it takes the typed-text buffer: at most `limit`
// characters, kept in lower case without line breaks or tabs, each change
// passed to the controller's textChanged; the caret marks it. obj_menu_textpanel: a label showing
// its text (the key-binding page's key names).
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

namespace {

struct Textbox : Widget {
  using Widget::Widget;
  Field<"placeholder"> placeholder{*this};
  Field<"limit"> limit{*this};
  Field<"prevText"> prevText{*this};
};

constexpr int kKeyControl = 17;
constexpr int kKeyV = 86;
constexpr double kGrey = 8421504;
// A full-screen white picture (480 x 270): the caret is it squeezed to 1 x 9.
using game::sprite::spr_flash;
constexpr double kWhiteWidth = 480, kWhiteHeight = 270, kCaretBlink = 500, kCaretHeight = 9;

Value KeyboardString() {
  KwlValue scratch;
  return Value::Of(*Place::Builtins().Peek(kVar<"keyboard_string">, &scratch));
}
void SetKeyboardString(Value text) { Place::Builtins().Set(kVar<"keyboard_string">, &text); }

}  // namespace

void kwl_Object_obj_menu_textbox_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Textbox box(self);
  box.submenu = 0;
  box.bid = 0;
  box.placeholder = "enter text...";
  box.tid = "";
  box.limit = 15;
}

void kwl_Object_obj_menu_textbox_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Textbox box(self);
  box.text = "";
  box.prevText = "";
}

void kwl_Object_obj_menu_textbox_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Textbox box(self);
  const Controller menu = TheMenu();
  // An inactive box has nothing to hide: there is no on-screen keyboard here.
  const bool active = box.bid.CompareWith(menu.bSelected.value()) == 0;
  if (active) {
    if (keyboard_check(kKeyControl) && keyboard_check_pressed(kKeyV)) {
      SetKeyboardString(Call(kFn<"clipboard_get_text">));
    }
    if (!Equal(box.prevText.value(), KeyboardString())) {
      if (Call(kFn<"string_length">, KeyboardString()) > box.limit.num()) {
        SetKeyboardString(Call(kFn<"string_copy">, KeyboardString(), 0, box.limit));
      }
      Value text = Call(kFn<"string_lower">, KeyboardString());
      for (const char* removed : {"\r", "\t", "\n"}) text = Call(kFn<"string_replace_all">, text, removed, "");
      box.text = text;
      CallMethod(menu.textChanged.value(), box.bid, box.text);
      box.prevText = KeyboardString();
    }
    menu.ignoreButtons = true;
  }
  if (ClickedThisStep()) CallMethod(menu.buttonSelected.value(), box.bid, -1, 0, true);
  Call(kFn<"draw_self">);
  const Value text = box.text.value();
  Num typed = 0;
  if (!Equal(text, Value(""))) {
    typed = DrawText(box.x + 2, box.y + 5, text, Value(kWhite)).num();
  } else {
    DrawText(box.x + 2, box.y + 5, box.placeholder.value(), Value(kGrey));
  }
  // The box that has the keyboard shows where typing goes: a caret after its
  // text, blinking, so that a player sees the letter keys type rather than press.
  if (active && mod(floor(builtin.current_time / kCaretBlink), 2) == 0) {
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_flash), 0, box.x + 3 + typed, box.y + 4, 1 / kWhiteWidth,
         kCaretHeight / kWhiteHeight, 0, kWhite, 1);
  }
}

void kwl_Object_obj_menu_textpanel_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Widget(self).tid = "";
}

void kwl_Object_obj_menu_textpanel_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Widget(self).text = "";
}

void kwl_Object_obj_menu_textpanel_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget panel(self);
  Call(kFn<"draw_self">);
  DrawText(panel.x + 4, panel.y + 4, panel.text.value(), Value(kWhite));
}
