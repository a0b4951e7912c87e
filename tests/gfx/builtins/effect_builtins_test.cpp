// Effect builtins: effects made by name with their declared defaults, their
// parameters read and set singly or as a struct, the single-layer switch,
// effects attached to layers of the running room (and kept alive by them),
// and the argument errors.
#include <cmath>
#include <cstdint>
#include <string>

#include "builtins/live_game_fixture.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

constexpr int32_t kLayerTag = 0x08000006;
constexpr int32_t kSpriteTag = 0x01000001;

// A parameter with its defaults (numbers, or a sprite name for a sampler).
EffectParamDesc Param(const char* name, int32_t type, int32_t elements, std::vector<double> numbers,
                      const char* sprite = nullptr) {
  EffectParamDesc p;
  p.name = name;
  p.type = type;
  p.elements = elements;
  p.hasDefaults = !numbers.empty() || sprite != nullptr;
  p.defaults.numbers = std::move(numbers);
  if (sprite != nullptr) p.defaults.sprites = {sprite};
  return p;
}

class EffectBuiltins : public LiveGame {
 protected:
  void SetUp() override {
    LiveGame::SetUp();
    m_tint.name = "_filter_tint";
    m_tint.params = {
        Param("g_Strength", EFFECT_PARAM_FLOAT, 1, {0.5}),
        Param("g_Colour", EFFECT_PARAM_FLOAT, 3, {1, 0.25}),  // the missing third default is 0
        Param("g_Steps", EFFECT_PARAM_INT, 1, {4}),
        Param("g_Invert", EFFECT_PARAM_BOOL, 2, {0, 1}),
        Param("g_Noise", EFFECT_PARAM_SAMPLER, 1, {}, "spr_none"),
        Param("g_Free", EFFECT_PARAM_FLOAT, 1, {}),      // no defaults: no member
        Param("g_Odd", EFFECT_PARAM_UNKNOWN, 1, {}),     // an unknown type...
        Param("g_Odder", EFFECT_PARAM_UNKNOWN, 2, {}),
    };
    m_tint.params[6].hasDefaults = m_tint.params[7].hasDefaults = true;  // ...with a block of no values
    m_plain.name = "_effect_plain";
  }
  void TearDown() override {
    LiveGame::TearDown();
    EffectDescription_Clear();
  }
  // An effect of the description on a plain struct, as a constructor script makes one.
  static Held Make(const EffectDescription* description) {
    Held fx;
    QkObjectBase* host = Struct_New();
    GCOwnerScope owner(host);
    Result_SetObject(fx.v, new EffectInstance(description, host));
    return fx;
  }
  Held Tint() const { return Make(&m_tint); }
  EffectDescription m_tint, m_plain;
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  static int32_t Low(const Held& h) { return int32_t(uint32_t(h.v.i64)); }
  static int32_t NewLayer(const char* name) { return Low(Call("layer_create", {Real(0), Str(name)})); }
  // A value's kind and text, e.g. "int32 4" or "array 1,0.25,0".
  static std::string Shape(const Held& h) {
    switch (RValue_Kind(&h.v)) {
      case VALUE_REAL: return "real " + Items(Held(Arr({Real(h.v.real)})));
      case VALUE_INT32: return "int32 " + std::to_string(h.v.i32);
      case VALUE_ARRAY: return "array " + Items(&h.v);
      case VALUE_STRING: return "string " + Text(h);
      default: return "kind " + std::to_string(RValue_Kind(&h.v));
    }
  }
};

TEST_F(EffectBuiltins, CreateGivesTheDeclaredDefaultsInTheirKinds) {
  Held fx = Tint();
  EXPECT_EQ(Text(Call("fx_get_name", {fx.Copy()})), "_filter_tint");
  EXPECT_EQ(Items(Call("fx_get_parameter_names", {fx.Copy()})),
            "g_Strength,g_Colour,g_Steps,g_Invert,g_Noise,g_Free,g_Odd,g_Odder");
  const EffectInstance* instance = EffectInstance_From(fx.get());
  EXPECT_EQ(instance->GetHostMember("g_Free"), nullptr);
  ASSERT_NE(instance->GetHostMember("g_Odd"), nullptr);
  EXPECT_EQ(RValue_Kind(instance->GetHostMember("g_Odd")), VALUE_UNDEFINED);
  const struct {
    const char* name;
    const char* shape;
  } cases[] = {
      {"g_Strength", "real 0.5"},
      {"g_Colour", "array 1,0.25,0"},
      {"g_Steps", "int32 4"},
      {"g_Invert", "array 0,1"},
      {"g_Noise", "int32 -1"},  // no sprite of that name
      {"g_Odder", "array 0,0"},
      {"g_strength", "real -1"},  // names match exactly
      {"kwAffectsSingleLayerOnly", "real -1"},  // not a declared parameter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shape(Call("fx_get_parameter", {fx.Copy(), Str(c.name)})), c.shape);
  }
  EXPECT_EQ(Num(Call("fx_get_single_layer", {fx.Copy()})), 0);
  // Unknown names give -1 without an error; an effect without parameters has no names.
  EXPECT_EQ(ErrorOf("fx_create", {Str("_filter_none")}), "");
  EXPECT_EQ(Shape(Call("fx_create", {Str("_filter_none")})), "real -1");
  Held plain = Make(&m_plain);
  EXPECT_EQ(Shape(Call("fx_get_parameter_names", {plain.Copy()})), "real -1");
  EXPECT_EQ(Shape(Call("fx_get_parameters", {plain.Copy()})), "real -1");
}

// An integer parameter's defaults of any number (a description is read from a
// file) are integers: NaN is 0, what lies beyond an int32 its least or greatest.
TEST_F(EffectBuiltins, IntegerDefaultsOfAnyNumberAreIntegers) {
  EffectDescription d;
  d.name = "_filter_counts";
  d.params = {Param("g_Counts", EFFECT_PARAM_INT, 4, {7.9, std::nan(""), 1e300, -1e300})};
  Held fx = Make(&d);
  const RValue* counts = EffectInstance_From(fx.get())->GetParameter("g_Counts");
  ASSERT_NE(counts, nullptr);
  ASSERT_EQ(RValue_Kind(counts), VALUE_ARRAY);
  const int32_t expected[4] = {7, 0, INT32_MAX, INT32_MIN};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(counts->arr->items[i].i32, expected[i]) << i;
}

TEST_F(EffectBuiltins, SetParameterStoresValuesAsGiven) {
  Held fx = Tint();
  const RValue* strength = EffectInstance_From(fx.get())->GetParameter("g_Strength");
  ASSERT_NE(strength, nullptr);
  // Three arguments store the value itself (unconverted), more store an array.
  Call("fx_set_parameter", {fx.Copy(), Str("g_Steps"), Str("many")});
  EXPECT_EQ(Shape(Call("fx_get_parameter", {fx.Copy(), Str("g_Steps")})), "string many");
  EXPECT_EQ(Shape(Call("fx_set_parameter", {fx.Copy(), Str("g_Colour"), Real(0.1), Real(0.2), Real(0.3)})),
            "real -1");
  Held colour = Call("fx_get_parameter", {fx.Copy(), Str("g_Colour")});
  EXPECT_EQ(Shape(colour), "array 0.1,0.2,0.3");
  // The array is shared with the effect, not copied.
  EXPECT_EQ(colour.v.arr, EffectInstance_From(fx.get())->GetParameter("g_Colour")->arr);
  // An undeclared name changes nothing.
  Call("fx_set_parameter", {fx.Copy(), Str("g_Other"), Real(3)});
  EXPECT_EQ(EffectInstance_From(fx.get())->GetHostMember("g_Other"), nullptr);
  EXPECT_EQ(Shape(Call("fx_get_parameter", {fx.Copy(), Str("g_Other")})), "real -1");

  // A struct sets every declared parameter it has; the rest stay.
  Held values = Call("fx_get_parameters", {fx.Copy()});
  ASSERT_EQ(RValue_Kind(values.get()), VALUE_OBJECT);
  EXPECT_STREQ(values.v.obj->m_className, "EffectParameterObject");
  // Its class: a prototype of its own that turns it into text as any struct.
  const QkObjectBase* prototype = values.v.obj->m_prototype;
  ASSERT_NE(prototype, nullptr);
  EXPECT_STREQ(prototype->m_className, "[[EffectParameterObject]]");
  const RValue* toString = prototype->FindSlot(g_StructToStringId);
  ASSERT_NE(toString, nullptr);
  Held text;
  Method_CallIfCallable(reinterpret_cast<CInstance*>(values.v.obj), &text.v, toString, 0, nullptr);
  EXPECT_NE(Text(text).find("g_Strength : 0.5"), std::string::npos) << Text(text);
  EXPECT_EQ(Shape(GetMember(values.v, "g_Strength")), "real 0.5");
  EXPECT_EQ(SetMember(values.v, "g_Strength", Real(2)), "");
  Call("fx_set_parameters", {fx.Copy(), values.Copy()});
  EXPECT_EQ(Shape(Call("fx_get_parameter", {fx.Copy(), Str("g_Strength")})), "real 2");
  EXPECT_EQ(Shape(Call("fx_get_parameter", {fx.Copy(), Str("g_Steps")})), "string many");
  // The struct is a copy: changing it after does not reach the effect.
  EXPECT_EQ(SetMember(values.v, "g_Strength", Real(9)), "");
  EXPECT_EQ(Shape(Call("fx_get_parameter", {fx.Copy(), Str("g_Strength")})), "real 2");
}

TEST_F(EffectBuiltins, SingleLayerSwitch) {
  Held fx = Tint();
  Held other = Tint();
  Call("fx_set_single_layer", {fx.Copy(), Bool(true)});
  EXPECT_EQ(Num(Call("fx_get_single_layer", {fx.Copy()})), 1);
  EXPECT_EQ(Num(Call("fx_get_single_layer", {other.Copy()})), 0);
  const RValue* flag = EffectInstance_From(fx.get())->GetHostMember(kEffectSingleLayerMember);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(RValue_Kind(flag), VALUE_INT32);
  Call("fx_set_single_layer", {fx.Copy(), Real(0)});
  EXPECT_EQ(Num(Call("fx_get_single_layer", {fx.Copy()})), 0);
}

TEST_F(EffectBuiltins, LayersCarryEffects) {
  const int32_t id = NewLayer("Glow");
  CRoom* room = Layer_GetTargetRoom();
  ASSERT_NE(room, nullptr);
  {
    Held fx = Tint();
    Call("fx_set_parameter", {fx.Copy(), Str("g_Strength"), Real(0.75)});
    EXPECT_EQ(Num(Call("layer_get_fx", {Str("glow")})), -1);
    Call("layer_set_fx", {Str("GLOW"), fx.Copy()});
    Call("layer_set_fx", {Ref(kLayerTag, id), fx.Copy()});  // recorded once
    EXPECT_EQ(std::count(room->effectLayerIds.begin(), room->effectLayerIds.end(), id), 1);
  }
  // Held only by the layer: a full collection keeps the effect and its values.
  GC_Collect(GC_GENERATION_COUNT - 1);
  Held fx = Call("layer_get_fx", {Real(id)});
  ASSERT_TRUE(EffectInstance_IsInstance(fx.get()));
  EXPECT_EQ(Num(Call("fx_get_parameter", {fx.Copy(), Str("g_Strength")})), 0.75);

  EXPECT_EQ(Num(Call("layer_fx_is_enabled", {Real(id)})), 1);
  Call("layer_enable_fx", {Real(id), Bool(false)});
  EXPECT_EQ(Num(Call("layer_fx_is_enabled", {Str("Glow")})), 0);

  Call("layer_clear_fx", {Real(id)});
  EXPECT_EQ(Num(Call("layer_get_fx", {Real(id)})), -1);
  EXPECT_EQ(std::count(room->effectLayerIds.begin(), room->effectLayerIds.end(), id), 0);

  // Unknown layers: the initial results, no error.
  const struct {
    const char* builtin;
    int argc;
    double result;
  } missing[] = {
      {"layer_get_fx", 1, -1}, {"layer_clear_fx", 1, -1}, {"layer_enable_fx", 2, -1}, {"layer_fx_is_enabled", 1, 1}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.builtin);
    auto args = [&] {
      std::vector<RValue> a = {Str("nowhere")};
      if (m.argc == 2) a.push_back(Bool(true));
      return a;
    };
    EXPECT_EQ(ErrorOf(m.builtin, args()), "");
    EXPECT_EQ(Num(Call(m.builtin, args())), m.result);
  }
  EXPECT_EQ(ErrorOf("layer_set_fx", {Str("nowhere"), fx.Copy()}), "");
  // A reference of another type is a type error.
  EXPECT_NE(ErrorOf("layer_get_fx", {Ref(kSpriteTag, id)}), "");
}

TEST_F(EffectBuiltins, ArgumentErrors) {
  Held fx = Tint();
  const struct {
    const char* builtin;
    std::vector<RValue> (*args)(const Held&);
    const char* error;
  } cases[] = {
      {"fx_create", [](const Held&) { return std::vector<RValue>{}; }, "fx_create() - wrong number of arguments"},
      {"fx_get_name", [](const Held&) { return std::vector<RValue>{Real(1)}; },
       "fx_get_name() - parameter should be an FX object"},
      {"fx_get_parameter_names", [](const Held& f) { return std::vector<RValue>{f.Copy(), Real(1)}; },
       "fx_get_parameter_names() - wrong number of arguments"},
      {"fx_get_parameter", [](const Held&) { return std::vector<RValue>{Real(1)}; },
       "fx_get_parameter() - wrong number of arguments"},  // the count first
      {"fx_get_parameter", [](const Held&) { return std::vector<RValue>{Real(1), Str("g_Steps")}; },
       "fx_get_parameter() - first parameter should be an FX object"},
      {"fx_get_parameters", [](const Held&) { return std::vector<RValue>{Undef()}; },
       "fx_get_parameters() - parameter should be an FX object"},
      {"fx_get_single_layer", [](const Held&) { return std::vector<RValue>{Arr({})}; },
       "fx_get_single_layer() - parameter should be an FX object"},
      {"fx_set_parameter", [](const Held& f) { return std::vector<RValue>{f.Copy(), Str("g_Steps")}; },
       "fx_set_parameter() - wrong number of arguments"},
      {"fx_set_parameter", [](const Held&) { return std::vector<RValue>{Real(-1), Str("g_Steps"), Real(1)}; },
       "fx_set_parameter() - first parameter should be an FX object"},
      {"fx_set_parameters", [](const Held& f) { return std::vector<RValue>{f.Copy(), Real(3)}; },
       "fx_set_parameters() - second parameter should be a parameter struct"},
      {"fx_set_parameters", [](const Held&) { return std::vector<RValue>{Real(3), Real(3)}; },
       "fx_set_parameters() - first parameter should be an FX object"},
      {"fx_set_single_layer", [](const Held&) { return std::vector<RValue>{Str("x"), Bool(true)}; },
       "fx_set_single_layer() - first parameter should be an FX object"},
      {"layer_set_fx", [](const Held&) { return std::vector<RValue>{Str("nowhere"), Real(3)}; },
       "layer_set_fx() - second parameter should be an FX object"},
      {"layer_set_fx", [](const Held&) { return std::vector<RValue>{Str("nowhere")}; },
       "layer_set_fx() - wrong number of arguments"},
      {"layer_get_fx", [](const Held&) { return std::vector<RValue>{}; }, "layer_get_fx() - wrong number of arguments"},
      {"layer_enable_fx", [](const Held&) { return std::vector<RValue>{Real(0)}; },
       "layer_enable_fx() - wrong number of arguments"},
      {"layer_fx_is_enabled", [](const Held&) { return std::vector<RValue>{}; },
       "layer_fx_is_enabled() - wrong number of arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.builtin);
    EXPECT_EQ(ErrorOf(c.builtin, c.args(fx)), c.error);
  }
  EXPECT_NE(ErrorOf("layer_clear_fx", {}), "");
}

}  // namespace
