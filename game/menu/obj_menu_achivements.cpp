// The achievements list of the Extras page (obj_menu_achivements): all fifty
// rows of the sheet, earned ones tinted green and newly earned ones marked,
// scrolled by the wheel, the up and down keys and the arrows
// (obj_menu_achvarrow), every input through the list's method move.
#include "game/achievements/achievements.h"
#include "game/globals/globals.h"
#include "game/menu/menu.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;
using namespace game::menu;

namespace {

using game::object::obj_menu_achivements;
using game::sprite::spr_achievement_sheet;
using game::sprite::spr_achievement_new;
constexpr double kRowWidth = 428, kRowHeight = 38, kTop = 135, kCentre = 240;
constexpr double kEarnedTint = 3800847;  // 0x39FF0F

struct List : View {
  using View::View;
  Field<"scroll"> scroll{*this};
  Field<"tmpScroll"> tmpScroll{*this};
  Field<"move"> move{*this};
};

struct Arrow : View {
  using View::View;
  Field<"image_yscale"> image_yscale{*this};
};

// The target moves by steps of 8 pixels and stays between the top of the list
// (0) and its sprite's height up.
RValue* Move(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const List list(self);
  list.tmpScroll += Arg(argc, args, 0).num() * 8;
  const Num height = Place::Self(self).Number(kVar<"sprite_height">);
  if (list.tmpScroll < -height) {
    list.tmpScroll = -height;
  } else if (list.tmpScroll > 0) {
    list.tmpScroll = 0;
  }
  return result;
}

void MoveBy(CInstance* self, double steps) { CallMethod(List(self).move.value(), steps); }

// An element of the achievements object's lists; undefined past the end or
// when the list is not an array (a record from an older save).
Value ElementOf(const Value& array, int32_t index) {
  if (array.kindOf() != VALUE_ARRAY || index >= array_length(array).real()) return Value();
  return array_get(array, index);
}

}  // namespace

void kwl_Object_obj_menu_achivements_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const List list(self);
  list.scroll = 0;
  list.tmpScroll = 0;
  list.move = MethodOf(Move, reinterpret_cast<QkObjectBase*>(self));
}

// The wheel reaches the list wherever the pointer is.
void kwl_Object_obj_menu_achivements_Mouse_60(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  MoveBy(self, 6);
}

void kwl_Object_obj_menu_achivements_Mouse_61(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  MoveBy(self, -6);
}

void kwl_Object_obj_menu_achivements_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const List list(self);
  list.scroll = list.scroll + (list.tmpScroll - list.scroll) * 0.2;
  if (keyboard_check(game::global.KeyUp)) {
    MoveBy(self, 1);
  } else if (keyboard_check(game::global.KeyDown)) {
    MoveBy(self, -1);
  }
  const Num left = kCentre - Place::Self(self).Number(kVar<"sprite_width">) / 2;
  const game::achievements::Achievements record(Place::Target(game::achievements::obj_achivements));
  const Value earned = record.achivements.value();
  for (int32_t i = 0; i < game::achievements::kAchievementCount; ++i) {
    const double tint = ElementOf(earned, i).truthy() ? kEarnedTint : kWhite;
    Call(kFn<"draw_sprite_part_ext">, SpriteRef(spr_achievement_sheet), 0, 0, kRowHeight * i, kRowWidth, kRowHeight,
         left, list.scroll + kTop + kRowHeight * i, 1, 1, tint, 1);
  }
  const Value changed = record.changed.value();
  if (changed.kindOf() != VALUE_ARRAY) return;
  const int32_t count = Real_ToInt32(array_length(changed).real());
  for (int32_t k = 0; k < count; ++k) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_achievement_new), 0, left,
         list.scroll + kTop + array_get(changed, k).num() * kRowHeight);
  }
}

// obj_menu_achvarrow: held with any mouse button, it scrolls the list by its
// own vertical scale (1 towards the top, -1 drawn flipped towards the bottom).
void kwl_Object_obj_menu_achvarrow_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"draw_self">);
  if (!Call(kFn<"mouse_check_button">, -1).truthy()) return;
  KwlValue sx, sy;
  const Num mx = Value::Of(*Place::Builtins().Peek(kVar<"mouse_x">, &sx)).num();
  const Num my = Value::Of(*Place::Builtins().Peek(kVar<"mouse_y">, &sy)).num();
  if (!position_meeting(mx, my, Widget(self).id.value())) return;
  CallMethod(List(Place::Target(obj_menu_achivements)).move.value(), Arrow(self).image_yscale.value());
}
