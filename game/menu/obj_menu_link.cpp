// The menu's external links (obj_menu_link1, obj_menu_link2: a left click opens
// open_url in the desktop's browser; obj_menu_hollowhold: a half-transparent
// picture whose left press opens the community chat) and its animated pictures
// (obj_menu_gif: shows the sprite named by spr).
#include "game/menu/links.h"
#include "game/menu/menu.h"

using namespace kwl;
using namespace game::menu;

namespace {

struct Link : View {
  using View::View;
  Field<"open_url"> open_url{*this};
};

struct Picture : View {
  using View::View;
  Field<"image_alpha"> image_alpha{*this};
};

struct Gif : View {
  using View::View;
  Field<"spr"> spr{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// url_open hands the address to the desktop's opener as one argument, never
// through a shell.
void LinkDraw() {
  if (ClickedThisStep()) Call(kFn<"url_open">, Link(Frame::Self()).open_url.value());
  Call(kFn<"draw_self">);
}

}  // namespace

void kwl_Object_obj_menu_link1_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Link(self).open_url = "";
}

void kwl_Object_obj_menu_link1_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  LinkDraw();
}

void kwl_Object_obj_menu_link2_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Link(self).open_url = "";
}

void kwl_Object_obj_menu_link2_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  LinkDraw();
}

void kwl_Object_obj_menu_gif_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Gif(self).spr = 0;
}

void kwl_Object_obj_menu_gif_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Gif g(self);
  g.sprite_index = g.spr.value();
}

void kwl_Object_obj_menu_hollowhold_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Picture(self).image_alpha = 0.5;
}

// Left pressed: the press must land on the picture itself.
void kwl_Object_obj_menu_hollowhold_Mouse_4(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  KwlValue sx, sy;
  const Num mx = Value::Of(*Place::Builtins().Peek(kVar<"mouse_x">, &sx)).num();
  const Num my = Value::Of(*Place::Builtins().Peek(kVar<"mouse_y">, &sy)).num();
  const Value hit = Call(kFn<"collision_point">, mx, my, Widget(self).id.value(), false, false);
  if (!IsNoone(hit)) Call(kFn<"url_open">, kCommunityChatUrl);
}
