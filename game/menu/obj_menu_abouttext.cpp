// The menu's display-only texts and picture: obj_menu_abouttext (a help text of
// the About pages), obj_menu_version (the main page's small print: the build
// label and the key hint) and obj_menu_credits (the credits picture, drifting
// up, steered with the up and down keys).
#include "game/globals/globals.h"
#include "game/hud/key_hints.h"
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

namespace {

struct Version : View {
  using View::View;
  Field<"version"> version{*this};
};

// The build number the label shows; the network client sends the same number
// as its protocol number, but the label keeps its own.
constexpr int kBuild = 1101;
// How far beyond an edge of the room the credits picture goes before it
// re-enters at the other.
constexpr double kWrapMargin = 38;

}  // namespace

void kwl_Object_obj_menu_abouttext_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Widget(self).text = "aaaaaaaaaaaaaaaaaaaaaa";
}

void kwl_Object_obj_menu_abouttext_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  DrawText(w.x, w.y, w.text.value());
}

void kwl_Object_obj_menu_version_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  // "&" turns the digits violet.
  Version(self).version = Call(kFn<"string">, "v mod&{0}", kBuild);
}

// The build label, and under the main page's buttons the hint naming the keys
// bound now (the version stands on the main page only).
void kwl_Object_obj_menu_version_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  DrawText(w.x, w.y, Version(self).version.value());
  game::hud::DrawKeyHint("{left} {right} choose, {a} or enter press", 240, 160, game::hud::HintAlign::kCentre);
}

void kwl_Object_obj_menu_credits_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Widget w(self);
  if (keyboard_check(game::global.KeyDown)) {
    w.y -= 2;
  } else if (keyboard_check(game::global.KeyUp)) {
    w.y += 2;
  } else {
    w.y -= 0.25;
  }
  const Num height = Place::Self(self).Number(kVar<"sprite_height">);
  const Num roomHeight = builtin.room_height.num();
  if (w.y <= -height - kWrapMargin) w.y = roomHeight - 1 - kWrapMargin;
  if (w.y >= roomHeight + kWrapMargin) w.y = -height + 1 + kWrapMargin;
  Call(kFn<"draw_self">);
}
