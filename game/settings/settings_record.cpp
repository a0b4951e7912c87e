// The settings record: its constructors (the record and the nine placements of
// the on-screen controls) and the two copies between the record and the
// variables the game reads.
#include <string>

#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/value/string_parse.h"

using namespace kwl;

namespace game::settings {

namespace {

const Script kRecordConstructor("kwl_Script____struct___27@kwl_Object_obj_config_Create_0");
const Script kNicknameValidate("kwl_Script_scr_nickname_validate");

// The record's members (the order the constructor makes them).
struct RecordFields : View {
  using View::View;
  Field<"screenMode"> screenMode{*this};
  Field<"nickname"> nickname{*this};
  Field<"ip"> ip{*this};
  Field<"showFps"> showFps{*this};
  Field<"showPing"> showPing{*this};
  Field<"idle"> idle{*this};
  Field<"wTouch"> wTouch{*this};
};

// The thirteen bindings: the record member and the global key variable, in the
// order of the copy.
struct Binding {
  const Var& member;
  const Var& global;
  double fallback;
};
const Binding kBindings[] = {
    {kVar<"left">, kVar<"KeyLeft">, 37},   {kVar<"right">, kVar<"KeyRight">, 39}, {kVar<"up">, kVar<"KeyUp">, 38},
    {kVar<"down">, kVar<"KeyDown">, 40},   {kVar<"a">, kVar<"KeyA">, 90},         {kVar<"b">, kVar<"KeyB">, 88},
    {kVar<"c">, kVar<"KeyC">, 67},         {kVar<"em1">, kVar<"KeyEm1">, 65},     {kVar<"em2">, kVar<"KeyEm2">, 83},
    {kVar<"em3">, kVar<"KeyEm3">, 68},     {kVar<"hide">, kVar<"KeyHide">, 162},  {kVar<"plist">, kVar<"KeyPList">, 9},
    {kVar<"idle">, kVar<"KeyIdle">, 87},
};
constexpr int kIdleBinding = 12;

}  // namespace

}  // namespace game::settings

RValue* kwl_Script____struct___27_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int argc, RValue** args);

// ---- Constructors ----------------------------------------------------------------

namespace {

using game::settings::Placement;

RValue* MakePlacement(const kwl::Script& constructor, CInstance* self, RValue* result, double xx, double yy) {
  kwl::BeginConstructor(self, constructor);
  const Placement p(self);
  p.xx = xx;
  p.yy = yy;
  p.scale = 1;
  p.opacity = 0.6;
  return result;
}

}  // namespace

// Script handles must exist before the load's fix-up, so they live at namespace scope.
namespace {
const kwl::Script kPlacementScripts[10] = {
    kwl::Script("kwl_Script____struct___28@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___29@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___30@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___31@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___32@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___33@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___34@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___35@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___36@___struct___27@kwl_Object_obj_config_Create_0"),
    kwl::Script("kwl_Script____struct___37@anon@2660@kwl_Object_obj_config_Create_0"),
};
}  // namespace

#define GAME_PLACEMENT(fn, k, xx, yy)                                            \
  RValue* fn(CInstance* self, CInstance* other, RValue* result, int, RValue**) { \
    kwl::Frame frame(__func__, self, other);                                     \
    return MakePlacement(kPlacementScripts[k], self, result, xx, yy);            \
  }
// The joystick, then buttons A, B, C, D, E, F, W and G; the last makes the W
// placement an older file lacks.
GAME_PLACEMENT(kwl_Script____struct___28_40____struct___27_40_kwl_Object_obj_config_Create_0, 0, 68, 187)
GAME_PLACEMENT(kwl_Script____struct___29_40____struct___27_40_kwl_Object_obj_config_Create_0, 1, 378, 221)
GAME_PLACEMENT(kwl_Script____struct___30_40____struct___27_40_kwl_Object_obj_config_Create_0, 2, 416, 177)
GAME_PLACEMENT(kwl_Script____struct___31_40____struct___27_40_kwl_Object_obj_config_Create_0, 3, 452, 221)
GAME_PLACEMENT(kwl_Script____struct___32_40____struct___27_40_kwl_Object_obj_config_Create_0, 4, 466, 48)
GAME_PLACEMENT(kwl_Script____struct___33_40____struct___27_40_kwl_Object_obj_config_Create_0, 5, 466, 80)
GAME_PLACEMENT(kwl_Script____struct___34_40____struct___27_40_kwl_Object_obj_config_Create_0, 6, 466, 112)
GAME_PLACEMENT(kwl_Script____struct___35_40____struct___27_40_kwl_Object_obj_config_Create_0, 7, 466, 144)
GAME_PLACEMENT(kwl_Script____struct___36_40____struct___27_40_kwl_Object_obj_config_Create_0, 8, 23, 81)
GAME_PLACEMENT(kwl_Script____struct___37_40_anon_40_2660_40_kwl_Object_obj_config_Create_0, 9, 466, 144)
#undef GAME_PLACEMENT

namespace game::settings {

namespace {

// The record's placements in the order of the copy (joystick, A, B, C, D, E, F,
// G, W); `constructor` indexes the constructors above.
struct PlacementMember {
  const Var& member;
  CompiledScriptFn constructor;
  const char* vars[4];
};
const PlacementMember kPlacements[9] = {
    {kVar<"gampadTouch">, kwl_Script____struct___28_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"dpadX", "dpadY", "jScale", "jOpacity"}},
    {kVar<"zTouch">, kwl_Script____struct___29_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bAX", "bAY", "bAScale", "bAOpacity"}},
    {kVar<"xTouch">, kwl_Script____struct___30_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bBX", "bBY", "bBScale", "bBOpacity"}},
    {kVar<"cTouch">, kwl_Script____struct___31_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bCX", "bCY", "bCScale", "bCOpacity"}},
    {kVar<"aTouch">, kwl_Script____struct___32_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bDX", "bDY", "bDScale", "bDOpacity"}},
    {kVar<"sTouch">, kwl_Script____struct___33_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bEX", "bEY", "bEScale", "bEOpacity"}},
    {kVar<"dTouch">, kwl_Script____struct___34_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bFX", "bFY", "bFScale", "bFOpacity"}},
    {kVar<"gTouch">, kwl_Script____struct___36_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bGX", "bGY", "bGScale", "bGOpacity"}},
    {kVar<"wTouch">, kwl_Script____struct___35_40____struct___27_40_kwl_Object_obj_config_Create_0,
     {"bWX", "bWY", "bWScale", "bWOpacity"}},
};
constexpr int kWPlacement = 8;
// The settings object's variable handles of the placements (same order).
const Var kPlacementVars[9][4] = {
    {Var("dpadX"), Var("dpadY"), Var("jScale"), Var("jOpacity")},
    {Var("bAX"), Var("bAY"), Var("bAScale"), Var("bAOpacity")},
    {Var("bBX"), Var("bBY"), Var("bBScale"), Var("bBOpacity")},
    {Var("bCX"), Var("bCY"), Var("bCScale"), Var("bCOpacity")},
    {Var("bDX"), Var("bDY"), Var("bDScale"), Var("bDOpacity")},
    {Var("bEX"), Var("bEY"), Var("bEScale"), Var("bEOpacity")},
    {Var("bFX"), Var("bFY"), Var("bFScale"), Var("bFOpacity")},
    {Var("bGX"), Var("bGY"), Var("bGScale"), Var("bGOpacity")},
    {Var("bWX"), Var("bWY"), Var("bWScale"), Var("bWOpacity")},
};
const Var* const kPlacementFields[4] = {&kVar<"xx">, &kVar<"yy">, &kVar<"scale">, &kVar<"opacity">};

Value New(CompiledScriptFn constructor) {
  return Call(kFn<"@@NewKwLObject@@">, MethodOf(constructor, nullptr));
}

bool Has(const Value& object, const Var& name) {
  return object.kindOf() == VALUE_OBJECT && Call(kFn<"variable_struct_exists">, object, name.name()).truthy();
}

// A member of a struct held in a value, or undefined when it has none.
Value Member(const Value& object, const Var& name) {
  if (!Has(object, name)) return Value();
  KwlValue scratch;
  return Value::Of(*Place::Of(object).Peek(name, &scratch));
}

// Whether the game can read a value where it reads a number (a key code, a
// window mode, a placement): the runtime's own conversion takes it (numbers,
// bools, number texts); anything else would stop the game the first time it
// is read, so a file holding it is refused.
bool ReadsAsNumber(const Value& v) {
  switch (v.kindOf()) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
      return true;
    case VALUE_STRING: {
      double ignored = 0;
      return v.str != nullptr && v.str->text != nullptr && String_ParseReal(v.str->text, &ignored);
    }
    default:
      return false;
  }
}

// The same where it reads a truth (the ping and frame-rate read-outs): every
// kind but an array or a text that is no truth.
bool ReadsAsTruth(const Value& v) {
  if (v.kindOf() == VALUE_ARRAY || v.kindOf() == VALUE_UNSET) return false;
  if (v.kindOf() != VALUE_STRING) return true;
  bool ignored = false;
  return v.str != nullptr && v.str->text != nullptr && String_ParseBool(v.str->text, &ignored);
}

// A placement whose four members can all be read.
bool PlacementReads(const Value& v) {
  for (const Var* field : kPlacementFields) {
    if (!Has(v, *field) || !ReadsAsNumber(Member(v, *field))) return false;
  }
  return true;
}

// The first 15 characters of a name.
Value Cut15(const Value& name) { return Call(kFn<"string_copy">, name, 1, 15); }

}  // namespace

Value MakeDefaultRecord() { return New(kwl_Script____struct___27_40_kwl_Object_obj_config_Create_0); }

bool CheckRecord(const Value& record, std::string* error) {
  if (record.kindOf() != VALUE_OBJECT) {
    *error = "the file holds no settings record";
    return false;
  }
  // Values pass on as they stand; a member is refused only when it is missing
  // (reading it raises) or would stop the game where it is read.
  const struct {
    const Var& member;
    bool (*reads)(const Value&);
  } checks[] = {
      {kVar<"screenMode">, ReadsAsNumber}, {kVar<"nickname">, nullptr}, {kVar<"ip">, nullptr},
      {kVar<"showFps">, ReadsAsTruth},     {kVar<"showPing">, ReadsAsTruth},
  };
  for (const auto& c : checks) {
    if (!Has(record, c.member)) {
      *error = std::string("the setting \"") + c.member.name() + "\" is missing";
      return false;
    }
    if (c.reads != nullptr && !c.reads(Member(record, c.member))) {
      *error = std::string("the setting \"") + c.member.name() + "\" cannot be read";
      return false;
    }
  }
  for (int k = 0; k < kIdleBinding; ++k) {
    if (!Has(record, kBindings[k].member) || !ReadsAsNumber(Member(record, kBindings[k].member))) {
      *error = std::string("the key binding \"") + kBindings[k].member.name() + "\" is missing or not a key code";
      return false;
    }
  }
  // Files of older versions lack the idle binding; one that has it must hold
  // something a key code can be read from.
  if (Has(record, kVar<"idle">) && !ReadsAsNumber(Member(record, kVar<"idle">))) {
    *error = "the key binding \"idle\" is not a key code";
    return false;
  }
  for (int p = 0; p < kWPlacement; ++p) {
    if (!PlacementReads(Member(record, kPlacements[p].member))) {
      *error = std::string("the control placement \"") + kPlacements[p].member.name() + "\" is missing or damaged";
      return false;
    }
  }
  return true;
}

bool RecordToVariables(const Config& config, const Value& record, std::string* error) {
  if (!CheckRecord(record, error)) return false;
  // Files of older versions lack the idle binding and button W (or hold an
  // incomplete one): their defaults go into the record.
  const RecordFields r(Place::Of(record));
  if (!Has(record, kVar<"idle">)) r.idle = 87;
  if (!PlacementReads(Member(record, kVar<"wTouch">))) {
    r.wTouch = New(kwl_Script____struct___37_40_anon_40_2660_40_kwl_Object_obj_config_Create_0);
  }

  config.buffer = record;
  config.screenMode = r.screenMode;
  // The cut to 15 characters makes a nickname of another kind its text.
  config.nickname = Cut15(r.nickname.value());
  config.ip = r.ip;
  config.showFps = r.showFps;
  config.showPing = r.showPing;
  const Place globals = Place::Global();
  for (const Binding& b : kBindings) {
    Value v = Member(record, b.member);
    globals.Set(b.global, &v);
  }
  for (int p = 0; p < 9; ++p) {
    const Value placement = Member(record, kPlacements[p].member);
    for (int f = 0; f < 4; ++f) {
      Value v = Member(placement, *kPlacementFields[f]);
      config.place().Set(kPlacementVars[p][f], &v);
    }
  }
  global.nickname = kNicknameValidate(config.nickname);
  return true;
}

void VariablesToRecord(const Config& config) {
  const Value record = config.buffer.value();
  const Place r = Place::Of(record);
  auto set = [&](const Var& member, Value v) { r.Set(member, &v); };
  set(kVar<"screenMode">, config.screenMode.value());
  set(kVar<"nickname">, Cut15(global.nickname.value()));
  set(kVar<"ip">, config.ip.value());
  set(kVar<"showFps">, config.showFps.value());
  set(kVar<"showPing">, config.showPing.value());
  const Place globals = Place::Global();
  for (const Binding& b : kBindings) {
    KwlValue scratch;
    set(b.member, Value::Of(*globals.Peek(b.global, &scratch)));
  }
  for (int p = 0; p < 9; ++p) {
    // A record that is no struct any more raises here, as reading its member
    // does: nothing of it is written.
    if (record.kindOf() != VALUE_OBJECT) {
      KwlValue scratch;
      r.Peek(kPlacements[p].member, &scratch);
    }
    Value placement = Member(record, kPlacements[p].member);
    // A record left without a placement (a hand-edited file) gets one again.
    if (placement.kindOf() != VALUE_OBJECT) {
      placement = New(kPlacements[p].constructor);
      set(kPlacements[p].member, placement);
    }
    const Place target = Place::Of(placement);
    for (int f = 0; f < 4; ++f) {
      KwlValue scratch;
      Value v = Value::Of(*config.place().Peek(kPlacementVars[p][f], &scratch));
      target.Set(*kPlacementFields[f], &v);
    }
  }
}

}  // namespace game::settings

// The record's constructor, run by `new` with self the new struct.
RValue* kwl_Script____struct___27_40_kwl_Object_obj_config_Create_0(CInstance* self, CInstance* other,
                                                                      RValue* result, int, RValue**) {
  using namespace game::settings;
  Frame frame(__func__, self, other);
  BeginConstructor(self, kRecordConstructor);
  const Place r = Place::Self(self);
  auto set = [&](const Var& member, Value v) { r.Set(member, &v); };
  const int number = Call(kFn<"irandom_range">, 0, 9999).integer();
  set(kVar<"screenMode">, 0);
  set(kVar<"nickname">, Value(("\\player /" + std::to_string(number)).c_str()));
  set(kVar<"ip">, "localhost");
  set(kVar<"showFps">, false);
  set(kVar<"showPing">, true);
  for (const Binding& b : kBindings) set(b.member, b.fallback);
  // The placements in the constructor's order: joystick, A, B, C, D, E, F, W, G.
  const int order[9] = {0, 1, 2, 3, 4, 5, 6, 8, 7};
  for (int p : order) set(kPlacements[p].member, New(kPlacements[p].constructor));
  return result;
}
