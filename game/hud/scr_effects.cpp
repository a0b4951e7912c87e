// Quick effects: scr_effect_quick (a one-shot animation, or a fading sprite,
// that may drift) and scr_effect_fade_quick (a fading copy of a sprite, which
// the characters use for after-images), with the two effect objects and the
// GUI flash. Each instance removes itself; nothing keeps a reference to it.
#include "game/kwl/kwl.h"

using namespace kwl;

RValue* kwl_Script_scr_effect_quick(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_effect_fade_quick(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

namespace {

using game::object::obj_quickeffect_fade, game::object::obj_quickeffect;
using game::room::room_act9;
constexpr int kEffectDepth = -200, kGuiDepth = -900;
constexpr double kFlashFade = 0.016;

const Script scr_palette_swap("kwl_Script_scr_palette_swap");

struct Effect : View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"fadeSpeed"> fadeSpeed{*this};
  Field<"hspeed"> hspeed{*this};
  Field<"vspeed"> vspeed{*this};
  Field<"depth"> depth{*this};
  Field<"palleteFrom"> palleteFrom{*this};
  Field<"palleteTo"> palleteTo{*this};
};

// Argument i, or `otherwise` when missing or undefined.
Value Arg(int argc, RValue** args, int i, Value otherwise = Value()) {
  if (i >= argc || RValue_Kind(args[i]) == VALUE_UNDEFINED) return otherwise;
  return Value::Of(*args[i]);
}

Value Return(RValue* result, const Value& value) {
  RValue_Assign(result, &value);
  return value;
}

// Act9 is played in the dark: its effects are black.
void TintForRoom(const Effect& e) {
  if (builtin.room == room_act9) e.image_blend = 0;
}

}  // namespace

// scr_effect_quick(x, y, sprite, [speed], [fade], [hspeed], [vspeed]): the effect made.
RValue* kwl_Script_scr_effect_quick(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Value x = Arg(argc, args, 0), y = Arg(argc, args, 1), sprite = Arg(argc, args, 2);
  const Value speed = Arg(argc, args, 3, 0.5), fade = Arg(argc, args, 4, false);
  const Value hspeed = Arg(argc, args, 5, 0), vspeed = Arg(argc, args, 6, 0);
  const Value made =
      instance_create_depth(x.num(), y.num(), 0, ObjectRef(fade.truthy() ? obj_quickeffect_fade : obj_quickeffect));
  const Effect e(Place::Of(made));
  e.sprite_index = sprite;
  if (fade.truthy()) {
    e.fadeSpeed = speed;
  } else {
    e.image_speed = speed;
  }
  e.hspeed = hspeed;
  e.vspeed = vspeed;
  TintForRoom(e);
  Return(result, made);
  return result;
}

// scr_effect_fade_quick(x, y, sprite, [fadeSpeed]): the fading copy made.
RValue* kwl_Script_scr_effect_fade_quick(CInstance* self, CInstance* other, RValue* result, int argc,
                                         RValue** args) {
  Frame frame(__func__, self, other);
  const Value x = Arg(argc, args, 0), y = Arg(argc, args, 1);
  const Value made = instance_create_depth(x.num(), y.num(), 0, ObjectRef(obj_quickeffect_fade));
  const Effect e(Place::Of(made));
  e.sprite_index = Arg(argc, args, 2);
  e.fadeSpeed = Arg(argc, args, 3, 0.05);
  TintForRoom(e);
  Return(result, made);
  return result;
}

// The script file's top-level code: both scripts under their global names.
RValue* kwl_GlobalScript_scr_effects(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_effect_quick"> scr_effect_quick{*this};
    Field<"scr_effect_fade_quick"> scr_effect_fade_quick{*this};
  };
  const auto bound = reinterpret_cast<QkObjectBase*>(self);
  Binding().scr_effect_quick = MethodOf(&kwl_Script_scr_effect_quick, bound);
  Binding().scr_effect_fade_quick = MethodOf(&kwl_Script_scr_effect_fade_quick, bound);
  return result;
}

void kwl_Object_obj_quickeffect_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Effect(selfInstance).depth = kEffectDepth;
}

// Ends after its last image (an effect without images never ends by itself).
void kwl_Object_obj_quickeffect_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  if (!(self.image_number == 0) && self.image_index > self.image_number - 1) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_quickeffect_fade_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  self.fadeSpeed = 0.05;
  self.depth = kEffectDepth;
  Value none;
  array_set(none, 0, 0);
  self.palleteFrom = none;
  Value noneTo;
  array_set(noneTo, 0, 0);
  self.palleteTo = noneTo;
}

void kwl_Object_obj_quickeffect_fade_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  self.image_alpha = Call(kFn<"clamp">, self.image_alpha - self.fadeSpeed, 0, 1);
  if (self.image_alpha <= 0) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_quickeffect_fade_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  scr_palette_swap(self.palleteFrom.value(), self.palleteTo.value());
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
}

void kwl_Object_obj_flash_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Effect(selfInstance).depth = kGuiDepth;
}

void kwl_Object_obj_flash_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Effect self(selfInstance);
  self.image_alpha -= kFlashFade;
  if (self.image_alpha <= 0) Call(kFn<"instance_destroy">);
}

// Drawn over the room in the GUI layer only.
void kwl_Object_obj_flash_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_flash_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}
