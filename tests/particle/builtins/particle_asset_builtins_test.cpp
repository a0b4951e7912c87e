// Particle-system assets from and to structs: particle_add's defaults,
// conversions and key errors (what a failure frees), the info structs of an
// asset and of a live system, and the quiet particle_exists.
#include "runtime/particle/builtins/particle_asset_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/builtins/particle_system_builtins.h"
#include "runtime/particle/builtins/particle_type_builtins.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"

using script_test::ErrorOf;
using script_test::Member;
using script_test::Real;
using script_test::Str;
using script_test::StringMember;

namespace {

// A struct value built key by key.
class Obj {
 public:
  // Obj is only a builder and has no destructor, so the struct outlives the temporary in
  // Obj().Set(...).Value() and is reached through the RValue that Value() hands out.
  Obj() : m_s(Struct_New()) {}
  // Returns the builder itself, so that keys can be chained in one expression. `v` is this call's
  // own parameter and is freed once the member is added, so later reads go through the struct and
  // not through `v`.
  Obj &Set(const char *key, RValue v) {
    m_s->AddValueMember(key, &v, 0);
    RValue_Free(&v);
    return *this;
  }
  // Wraps the same struct at every call: two values taken from one Obj name one object, and a
  // later Set shows through both.
  RValue Value() const {
    RValue v;
    v.obj = m_s;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
  }

 private:
  QkObjectBase *m_s;
};

// `list` is set to a real first so that Array_NewValue starts from a defined value. Items keep
// their positions, which the error texts depend on: the second item is the one reported as
// emitters[1].
RValue Array(const std::vector<RValue> &items) {
  RValue list;
  RValue_SetReal(&list, 0);
  ArrayRef *a = Array_NewValue(&list, int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) ArrayRef_StoreCopy(a, int32_t(i), &items[i]);
  return list;
}

// Nothing checks that the index exists, so tests also use this to name missing things, such as
// index + 5.
RValue Ref(int32_t tag, int32_t index) {
  RValue v;
  RValue_SetRef(&v, tag, index);
  return v;
}

RValue Int32(int32_t n) { return script_test::I32(n); }

// A missing member gives -12345, a number no test expects, so the comparison fails instead of a
// null pointer being read.
double Num(const RValue *v) { return v != nullptr ? RValue_ToReal(v) : -12345; }

// Calls the builtins by name through the function registry, then checks both the value they return
// and the tables behind them. SetUp and TearDown clear the same three stores (systems, types,
// assets), so what one test makes is not counted by the next.
class ParticleAssetBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    // SetUp runs before each test while the registry lasts for the whole process, so the family is
    // registered only when its names are not there yet. The type and system groups come along
    // because the tests also make types and live systems.
    if (Function_FindBuiltin("particle_add") < 0) {
      const BuiltinGroup groups[] = {ParticleType_Builtins(), ParticleAsset_Builtins(), ParticleSystem_Builtins()};
      Builtin_RegisterFamily("Particle", groups);
    }
    // Cleared here as well as in TearDown, so a test does not depend on what ran before it in the
    // same process.
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    ParticleAssets_Reset();
  }
  void TearDown() override {
    // The last result is still held when a test ends, since Call frees only the one before.
    // `m_result` is zero-initialised, which covers a test that made no call.
    RValue_Free(&m_result);
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    ParticleAssets_Reset();
  }

  // The result stays until the next call (members are read from it).
  const RValue &Call(const char *name, std::vector<RValue> args) {
    // Every call hands out a reference to this one member, so `made` and `info` in a test are the
    // same object. Copy a handle out of it before calling again, or it reads the newer result.
    RValue_Free(&m_result);
    RValue_SetUndefined(&m_result);
    const int32_t index = Function_FindBuiltin(name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns something.
    EXPECT_GE(index, 0) << name;
    Function_CallBuiltin(index, m_result, nullptr, nullptr, int(args.size()), args.data());
    return m_result;
  }
  // Unpacks the reference that particle_add returns: the tag is in the high 32 bits and the index
  // in the low 32. With index 3 the bits are tag * 2^32 + 3. The cast to unsigned comes before the
  // shift so that no sign bits are drawn in.
  int32_t Add(const RValue &system) {
    const RValue &r = Call("particle_add", {system});
    EXPECT_EQ(RValue_Kind(&r), uint32_t(VALUE_REF));
    EXPECT_EQ(int32_t(uint64_t(r.i64) >> 32), kParticleAssetRefTag);
    return int32_t(uint32_t(uint64_t(r.i64)));
  }
  // Names of the info's emitters, with their ind, in array order.
  static std::vector<std::string> EmitterNames(const RValue &info) {
    // A missing or non-array "emitters" gives an empty list, which then fails the caller's
    // comparison instead of crashing here.
    std::vector<std::string> names;
    const RValue *list = Member(info, "emitters");
    if (list == nullptr || RValue_Kind(list) != VALUE_ARRAY) return names;
    for (int32_t i = 0; i < ArrayRef_Length(list->arr); ++i) {
      const RValue &e = list->arr->items[i];
      const RValue *ind = Member(e, "ind");
      // Joins the name and the low 32 bits of the reference: emitter "C" with index 0 becomes
      // "C@0". One comparison thus covers both the order and the numbering.
      names.push_back(StringMember(e, "name") + "@" + std::to_string(int32_t(uint32_t(uint64_t(ind->i64)))));
    }
    return names;
  }
  // An emitter with nothing but a name; every other setting is left to particle_add's defaults.
  static RValue Named(const char *name) { return Obj().Set("name", Str(name)).Value(); }

  RValue m_result{};
};

TEST_F(ParticleAssetBuiltins, AnEmptyStructGivesAnEmptyAsset) {
  const int32_t index = Add(Obj().Value());
  const ParticleSystemAsset *a = ParticleSystemAsset_Get(index);
  ASSERT_NE(a, nullptr);
  // The asset itself keeps a null name, and it is the info struct below that turns this into an
  // empty string. Code that reads Name() directly has to allow for null.
  EXPECT_EQ(a->Name(), nullptr);
  EXPECT_EQ(a->origin_x, 0);
  EXPECT_EQ(a->draw_order, 0);
  EXPECT_FALSE(a->global_space);
  EXPECT_TRUE(a->emitters.empty());
  const RValue &info = Call("particle_get_info", {Ref(kParticleAssetRefTag, index)});
  EXPECT_EQ(StringMember(info, "name"), "");
  EXPECT_EQ(Num(Member(info, "xdraw")), 0);
  EXPECT_EQ(Num(Member(info, "ydraw")), 0);
  // The info shows the draw order inverted: draw_order 0 reads as oldtonew 1, and the conversion
  // test below shows oldtonew false stored as draw_order 1.
  EXPECT_EQ(Num(Member(info, "oldtonew")), 1);
  EXPECT_EQ(Member(info, "angle"), nullptr);  // instances only
  const RValue *emitters = Member(info, "emitters");
  ASSERT_NE(emitters, nullptr);
  ASSERT_EQ(RValue_Kind(emitters), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(ArrayRef_Length(emitters->arr), 0);
}

// The list A, B, C comes back as C, B, A, and `ind` counts along the reversed list, so C has 0 and
// A has 2. The asset's info and the live system's info must agree on this, so that an index read
// from one fits the other.
TEST_F(ParticleAssetBuiltins, EmittersComeBackInTheOrderInstancesMakeThem) {
  const int32_t index = Add(Obj().Set("emitters", Array({Named("A"), Named("B"), Named("C")})).Value());
  EXPECT_EQ(EmitterNames(Call("particle_get_info", {Ref(kParticleAssetRefTag, index)})),
            (std::vector<std::string>{"C@0", "B@1", "A@2"}));
  const RValue &made = Call("part_system_create", {Ref(kParticleAssetRefTag, index)});
  // Taken out at once, because `made` refers to the shared result that the next Call replaces.
  const int32_t h = int32_t(uint32_t(uint64_t(made.i64)));
  ASSERT_NE(ParticleSystem_Get(h), nullptr);
  EXPECT_EQ(ParticleSystem_Get(h)->emitters[0]->name, "C");
  const RValue &info = Call("part_system_get_info", {Ref(kParticleSystemRefTag, h)});
  EXPECT_EQ(EmitterNames(info), (std::vector<std::string>{"C@0", "B@1", "A@2"}));
  // number 0: no parttype for an instance's emitter.
  const RValue *first = &Member(info, "emitters")->arr->items[0];
  EXPECT_EQ(RValue_Kind(Member(*first, "parttype")), uint32_t(VALUE_UNDEFINED));
  // An instance made without an asset has no name.
  const RValue &plain = Call("part_system_create", {});
  const int32_t h2 = int32_t(uint32_t(uint64_t(plain.i64)));
  // particle_get_info is given a system reference here: the same builtin answers for assets and
  // for live systems, and the tag tells them apart.
  EXPECT_EQ(StringMember(Call("particle_get_info", {Ref(kParticleSystemRefTag, h2)}), "name"), "");
}

TEST_F(ParticleAssetBuiltins, ValuesAreConvertedAsDocumented) {
  // Only a few keys are set, so the checks below can tell converted values from the defaults of
  // the keys left out, such as life_max. No type 77 exists in this test.
  RValue type = Obj()
                    .Set("shape", Real(13.9))
                    .Set("life_min", Real(10))
                    .Set("alpha2", Real(0.25))
                    .Set("death_type", Ref(kParticleTypeRefTag, 77))
                    .Value();
  // `number` keeps its fraction while `mode` and the units are whole numbers. Giving `parttype` as
  // a struct makes particle_add create a new type instead of linking to an existing one.
  RValue emitter = Obj()
                       .Set("name", Str("spark"))
                       .Set("number", Real(0.5))
                       .Set("mode", Real(-1))
                       .Set("delay_unit", Real(0))
                       .Set("parttype", type)
                       .Value();
  const int32_t index = Add(Obj()
                                .Set("xorigin", Real(12.9))
                                .Set("yorigin", Real(-3.5))
                                .Set("oldtonew", script_test::Bool(false))
                                .Set("global_space", Real(2))
                                .Set("emitters", Array({emitter}))
                                .Value());
  const ParticleSystemAsset *a = ParticleSystemAsset_Get(index);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->origin_x, 12);
  // -3.5 gives -3, so the fraction is cut off toward zero; rounding down would give -4.
  EXPECT_EQ(a->origin_y, -3);
  EXPECT_EQ(a->draw_order, 1);
  // The key was given as the real 2, so a number is accepted for a bool and 2 counts as true.
  EXPECT_TRUE(a->global_space);
  ASSERT_EQ(a->emitters.size(), 1u);
  // The emitters were made by this call, so the asset owns them all. That ownership is why
  // deleting the asset has to free them, as checked at the end.
  EXPECT_EQ(a->owned_emitters, a->emitters);
  const ParticleEmitter *e = ParticleEmitterAsset_Get(a->emitters[0]);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "spark");
  EXPECT_FLOAT_EQ(e->number, 0.5f);
  EXPECT_EQ(e->mode, -1);
  EXPECT_EQ(e->delay_unit, 0);
  EXPECT_EQ(e->interval_unit, 1);  // the reset default
  // One type is owned because one emitter described its type with a struct. The emitter links to
  // it by index, not by pointer.
  ASSERT_EQ(a->owned_types.size(), 1u);
  const ParticleType *t = ParticleType_Get(e->particle_type);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(e->particle_type, a->owned_types[0]);
  EXPECT_EQ(t->shape, 13);
  EXPECT_EQ(t->life_min, 10);
  EXPECT_EQ(t->life_max, 100);  // the creation default
  // No colour key was given: a type made from a struct starts in three-colour mode with white as
  // its first colour.
  EXPECT_EQ(t->colour_mode, kPartColourThree);
  EXPECT_EQ(t->colour_params[0], 0xFFFFFF);
  EXPECT_FLOAT_EQ(t->alpha_start, 1);
  // The key alpha2 sets the middle alpha alone, and the start keeps its default of 1.
  EXPECT_FLOAT_EQ(t->alpha_middle, 0.25f);
  EXPECT_EQ(t->death_type, 77);  // a reference's index, unchecked
  // Freeing the asset frees the emitter asset and the type it made.
  const int32_t typeIndex = e->particle_type;
  const int32_t slot = a->emitters[0];
  Call("particle_delete", {Ref(kParticleAssetRefTag, index)});
  EXPECT_FALSE(ParticleSystemAsset_Exists(index));
  EXPECT_EQ(ParticleEmitterAsset_Get(slot), nullptr);
  EXPECT_FALSE(ParticleType_Exists(typeIndex));
  // Indices are never reused.
  EXPECT_EQ(Add(Obj().Value()), index + 1);
}

// Only the members the info marks as bools are bools; a type's switches
// (animate, stretch, random, ang_relative, additive) read back as numbers,
// for an asset and for an instance made from it.
TEST_F(ParticleAssetBuiltins, InfoMembersHaveTheirDocumentedKinds) {
  // Switches are given as bools and as a number on purpose: whichever kind goes in, the info must
  // give back a real.
  RValue type = Obj()
                    .Set("animate", script_test::Bool(true))
                    .Set("stretch", script_test::Bool(false))
                    .Set("random", Real(1))
                    .Set("ang_relative", script_test::Bool(true))
                    .Set("additive", script_test::Bool(true))
                    .Value();
  // `number` must not be 0 here. An instance's emitter with number 0 has no parttype, as the order
  // test shows, and the second pass of the loop below would then find no struct to check.
  const int32_t index =
      Add(Obj().Set("emitters", Array({Obj().Set("number", Real(2)).Set("parttype", type).Value()})).Value());
  const RValue &made = Call("part_system_create", {Ref(kParticleAssetRefTag, index)});
  const int32_t handle = int32_t(uint32_t(uint64_t(made.i64)));
  struct Want {
    const char *key;
    uint32_t kind;
    double value;  // checked for numbers only
  };
  const Want system[] = {{"name", VALUE_STRING, 0}, {"xorigin", VALUE_REAL, 0}, {"oldtonew", VALUE_BOOL, 0},
                         {"global_space", VALUE_BOOL, 0}};
  const Want emitter[] = {{"ind", VALUE_REF, 0},       {"name", VALUE_STRING, 0},  {"mode", VALUE_REAL, -1},
                          {"relative", VALUE_BOOL, 0}, {"enabled", VALUE_BOOL, 0}, {"number", VALUE_REAL, 2}};
  // color_mode 2 and life_max 100 come from the type's defaults, as the struct names neither. The
  // switches repeat what was given: true reads as 1 and false as 0.
  const Want part[] = {{"ind", VALUE_REF, 0},         {"sprite", VALUE_REF, 0},     {"death_type", VALUE_REF, 0},
                       {"step_type", VALUE_REF, 0},   {"frame", VALUE_REAL, 0},     {"animate", VALUE_REAL, 1},
                       {"stretch", VALUE_REAL, 0},    {"random", VALUE_REAL, 1},    {"ang_relative", VALUE_REAL, 1},
                       {"additive", VALUE_REAL, 1},   {"color_mode", VALUE_REAL, 2}, {"life_max", VALUE_REAL, 100}};
  // A missing key ends the lambda only, since ASSERT returns from the function it stands in: the
  // other rows of that struct are skipped, but the test goes on.
  const auto check = [](const RValue &holder, const Want *rows, size_t count, const char *where) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(where) + "." + rows[i].key);
      const RValue *v = Member(holder, rows[i].key);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(RValue_Kind(v), rows[i].kind);
      if (rows[i].kind == VALUE_REAL) EXPECT_EQ(v->real, rows[i].value);
    }
  };
  // The same three tables are checked against the asset and then against the instance, so a member
  // whose kind differs between the two fails in one of the passes.
  for (const RValue &asked : {Ref(kParticleAssetRefTag, index), Ref(kParticleSystemRefTag, handle)}) {
    const RValue &info = Call("particle_get_info", {asked});
    check(info, system, std::size(system), "info");
    const RValue *list = Member(info, "emitters");
    // The order of the conditions matters: each one makes the next read valid, and the length
    // makes items[0] valid below.
    ASSERT_TRUE(list != nullptr && RValue_Kind(list) == VALUE_ARRAY && ArrayRef_Length(list->arr) == 1);
    const RValue &first = list->arr->items[0];
    check(first, emitter, std::size(emitter), "emitter");
    const RValue *parttype = Member(first, "parttype");
    ASSERT_TRUE(parttype != nullptr && RValue_Kind(parttype) == VALUE_OBJECT);
    check(*parttype, part, std::size(part), "parttype");
  }
}

// Each row makes particle_add fail at another key, some after an emitter or a type has already
// been made. The loop then checks both the message and that nothing made on the way is still
// alive.
TEST_F(ParticleAssetBuiltins, KeyErrorsFreeWhatWasMade) {
  // Kind names are asked from RValue_GetKindName rather than written out, so the expected texts
  // follow its wording.
  const RValue i32 = Int32(4);
  const std::string int32Name = RValue_GetKindName(&i32);
  RValue s = Str("x");
  const std::string stringName = RValue_GetKindName(&s);
  RValue_Free(&s);
  const RValue n = Real(1);
  const std::string numberName = RValue_GetKindName(&n);
  const RValue system = Ref(kParticleSystemRefTag, 0);
  const std::string systemName = RValue_GetKindName(&system);
  struct Row {
    RValue argument;
    std::string error;
  };
  std::vector<Row> rows;
  // An int32 is refused although the conversion test passes a real for the same key: the check is
  // on the value's kind, not on whether it holds a number.
  rows.push_back({Obj().Set("xorigin", Int32(4)).Value(),
                  "particle_add xorigin invalid type (" + int32Name + ") needs to be a number"});
  rows.push_back({Obj().Set("oldtonew", Str("x")).Value(),
                  "particle_add oldtonew invalid type (" + stringName + ") needs to be a bool"});
  rows.push_back({Obj().Set("emitters", Real(1)).Value(),
                  "particle_add emitters invalid type (" + numberName + ") needs to be an array"});
  // The faulty value goes second, behind a valid emitter, so there is something to free when the
  // error comes and the message has to say emitters[1].
  auto emitters = [](RValue second) { return Obj().Set("emitters", Array({Named("ok"), second})).Value(); };
  rows.push_back({emitters(Real(3)), "particle_add emitters[1] invalid type (" + numberName + ") needs to be a struct"});
  rows.push_back({emitters(Obj().Set("mode", Real(2)).Value()),
                  "particle_add emitters[1].mode invalid value (2) needs to be a valid particle emitter mode constant"});
  // The value is cut to a whole number before it is checked, so 0.5 is reported as 0, and 0 is not
  // a valid mode.
  rows.push_back({emitters(Obj().Set("mode", Real(0.5)).Value()),
                  "particle_add emitters[1].mode invalid value (0) needs to be a valid particle emitter mode constant"});
  rows.push_back({emitters(Obj().Set("interval_unit", Real(2)).Value()),
                  "particle_add emitters[1].interval_unit invalid value (2) needs to be a valid time source unit "
                  "constant"});
  rows.push_back({emitters(Obj().Set("shape", Real(4)).Value()),
                  "particle_add emitters[1].shape invalid value (4) needs to be a valid particle emitter shape "
                  "constant"});
  rows.push_back({emitters(Obj().Set("name", Real(4)).Value()),
                  "particle_add emitters[1].name invalid type (" + numberName + ") needs to be a string"});
  rows.push_back({emitters(Obj().Set("parttype", Str("x")).Value()),
                  "particle_add emitters[1].parttype invalid type (" + stringName +
                      ") needs to be a particle type ref or a struct"});
  // A reference with the wrong tag gets a shorter text than a value of another kind: the row above
  // also offers a struct, this one asks for a particle type ref only.
  rows.push_back({emitters(Obj().Set("parttype", Ref(kParticleSystemRefTag, 0)).Value()),
                  "particle_add emitters[1].parttype invalid type (" + systemName + ") needs to be a particle type ref"});
  rows.push_back({emitters(Obj().Set("parttype", Obj().Set("shape", Real(-1)).Value()).Value()),
                  "particle_add emitters[1].parttype.shape invalid value (-1) needs to be a valid particle shape "
                  "constant"});
  // The path in the message grows with the nesting. The error comes while the type's struct is
  // being read, so the loop's check for remaining types matters here.
  rows.push_back({emitters(Obj().Set("parttype", Obj().Set("additive", Str("x")).Value()).Value()),
                  "particle_add emitters[1].parttype.additive invalid type (" + stringName + ") needs to be a bool"});
  // A bare number is not taken as a sprite index here, while part_type_sprite does look one up.
  rows.push_back({emitters(Obj().Set("parttype", Obj().Set("sprite", Real(1)).Value()).Value()),
                  "particle_add emitters[1].parttype.sprite invalid type (" + numberName + ") needs to be a sprite ref"});
  for (Row &r : rows) {
    SCOPED_TRACE(r.error);
    const size_t assetsBefore = ParticleSystem_Assets().size();
    const std::string error = ErrorOf([&] { Call("particle_add", {r.argument}); });
    EXPECT_EQ(error, r.error);
    // A failed call still uses up an asset index: the list grows by one and its last entry is
    // null. After three failing rows it is three longer, so the next asset's index moves on by
    // three.
    EXPECT_EQ(ParticleSystem_Assets().size(), assetsBefore + 1);
    EXPECT_EQ(ParticleSystem_Assets().back(), nullptr);
    // Emitter slots also stay in their list, so the test is that each entry is null, the valid
    // "ok" emitter's included, not that the list is empty.
    for (const ParticleEmitter *e : ParticleEmitter_Assets()) EXPECT_EQ(e, nullptr);
    int32_t highest = 0, slots = 0;
    // The returned count must be 0. The two output values are passed because the call takes them,
    // and are not checked.
    EXPECT_EQ(ParticleType_GetStats(&highest, &slots), 0);
  }
  // particle_add numbers its argument from 0, while the part_ builtins' messages count from 1.
  EXPECT_EQ(ErrorOf([&] { Call("particle_add", {Real(1)}); }),
            "particle_add argument 0 invalid type (" + numberName + ") needs to be a struct");
  EXPECT_EQ(ErrorOf([&] { Call("particle_add", {}); }), "particle_add: Illegal argument count expected 1 got 0");
}

TEST_F(ParticleAssetBuiltins, ExistsIsQuiet) {
  const int32_t index = Add(Obj().Value());
  // A plain number is taken as an asset index, but a reference must carry the asset tag: a type
  // reference with the very same index gives 0.
  const struct {
    RValue argument;
    double exists;
  } rows[] = {
      {Ref(kParticleAssetRefTag, index), 1}, {Real(index), 1},
      {Ref(kParticleAssetRefTag, index + 5), 0}, {Ref(kParticleTypeRefTag, index), 0},
      {script_test::Undef(), 0},              {Obj().Value(), 0},
      {Real(-1), 0},
  };
  for (const auto &r : rows) {
    std::string error = "none";
    // -1 is an answer no row expects, so a call that raised before assigning cannot pass by
    // accident.
    double got = -1;
    error = ErrorOf([&] { got = Num(&Call("particle_exists", {r.argument})); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(got, r.exists);
  }
  // The same missing index that particle_exists answers with 0 is an error for the builtins that
  // need the object. Only the raising is checked, not the text.
  EXPECT_NE(ErrorOf([&] { Call("particle_delete", {Ref(kParticleAssetRefTag, index + 5)}); }), "");
  EXPECT_NE(ErrorOf([&] { Call("particle_get_info", {Ref(kParticleAssetRefTag, index + 5)}); }), "");
  EXPECT_NE(ErrorOf([&] { Call("part_system_get_info", {Ref(kParticleSystemRefTag, 99)}); }), "");
}

}  // namespace
