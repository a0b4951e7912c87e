// The part_type_ builtins: reference and range errors, quiet exists, linked
// step and death types, and values passed through the getters unchanged.
#include "runtime/particle/builtins/particle_type_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/particle_type.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"
#include "script/script_test_support.h"

using script_test::ErrorOf;
using script_test::Real;
using script_test::Undef;

namespace {

// Calls the part_type_ builtins by name and checks the value returned, the error raised, or the
// type record behind the index. Result holds what a builtin returned and frees it at the end of
// its scope. It has no initial value of its own, so Call must fill it before it is destroyed.
// Types and sprites are set up afresh for each test, which is why literal indices such as T(0) and
// exact maximums in messages can be used.
struct Result {
  RValue v;
  ~Result() { RValue_Free(&v); }
};

class ParticleTypeBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    if (Function_FindBuiltin("part_type_create") < 0) {
      const BuiltinGroup groups[] = {ParticleType_Builtins()};
      Builtin_RegisterFamily("Particle", groups);
    }
    ParticleType_DestroyAll();
    // The "max is 0" in the sprite error below depends on there being no sprites when the test
    // begins.
    Sprite_Init();
  }
  void TearDown() override { ParticleType_DestroyAll(); }

  void Call(Result *out, const char *name, std::vector<RValue> args) {
    // Set before the lookup can fail and return, so Result's destructor has a defined value to
    // free. The old value is overwritten without a free: a Result used for several calls, as in
    // the last test, must not hold anything that needs one.
    RValue_SetUndefined(&out->v);
    const int32_t index = Function_FindBuiltin(name);
    // ASSERT is possible because Call returns void and gives its result through `out`; an unknown
    // name stops the call before the index is used.
    ASSERT_GE(index, 0) << name;
    Function_CallBuiltin(index, out->v, nullptr, nullptr, int(args.size()), args.data());
    for (RValue &a : args) RValue_Free(&a);
  }
  std::string ErrorIn(const char *name, std::vector<RValue> args) {
    return ErrorOf([&] {
      Result r;
      Call(&r, name, args);
    });
  }
  static RValue Ref(int32_t tag, int32_t index) {
    RValue v;
    RValue_SetRef(&v, tag, index);
    return v;
  }
  static RValue T(int32_t index) { return Ref(kParticleTypeRefTag, index); }
};

TEST_F(ParticleTypeBuiltins, CreateGivesReferencesAndExistsGivesReals) {
  Result a, b, exists;
  Call(&a, "part_type_create", {});
  Call(&b, "part_type_create", {});
  ASSERT_EQ(RValue_Kind(&a.v), VALUE_REF);
  EXPECT_EQ(int32_t(a.v.bits >> 32), kParticleTypeRefTag);
  EXPECT_EQ(int32_t(uint32_t(b.v.bits)), int32_t(uint32_t(a.v.bits)) + 1);
  // Destroys the first type and leaves the second, so the rows below have a dead index 0 and a
  // live index 1.
  Call(&exists, "part_type_destroy", {T(0)});
  // Index 1 is asked for three ways: a type reference and a plain number find it, while a sprite
  // reference gives 0 although type 1 exists.
  const struct {
    RValue arg;
    double exists;
  } rows[] = {{T(0), 0}, {T(1), 1}, {Real(1), 1}, {Undef(), 0}, {Ref(kRefTagSprite, 1), 0}, {T(99), 0}};
  for (const auto &r : rows) {
    Result got;
    EXPECT_EQ(ErrorOf([&] { Call(&got, "part_type_exists", {r.arg}); }), "");
    // The answer is a real 1 or 0, not a bool, so the kind is checked apart from the value.
    EXPECT_EQ(RValue_Kind(&got.v), VALUE_REAL);
    EXPECT_EQ(RValue_ToReal(&got.v), r.exists);
  }
}

TEST_F(ParticleTypeBuiltins, ArgumentErrors) {
  // Three types are made and the middle one destroyed, so two are alive while the messages still
  // say "max is 3": the maximum counts slots. Index 1 is below it and fails all the same, so range
  // alone does not make a reference valid.
  ParticleType_Create();
  ParticleType_Create();
  ParticleType_Create();
  ParticleType_Destroy(1);
  const struct {
    const char *builtin;
    std::vector<RValue> args;
    const char *error;
  } rows[] = {
      {"part_type_size",
       {T(7), Real(1), Real(2), Real(0), Real(0)},
       "part_type_size argument 1 invalid reference to (particle_type) - "
       "requested 7 max is 3"},
      {"part_type_size",
       {T(1), Real(1), Real(2), Real(0), Real(0)},
       "part_type_size argument 1 invalid reference to (particle_type) - "
       "requested 1 max is 3"},
      {"part_type_life",
       {Undef(), Real(1), Real(2)},
       "part_type_life argument 1 incorrect type (undefined) expecting a "
       "particle_type"},
      {"part_type_step",
       {T(0), Real(2), Ref(kRefTagSprite, 0)},
       "part_type_step argument 3 incorrect type (sprite) expecting a "
       "particle_type"},
      {"part_type_sprite",
       {T(0), Real(5), Real(1), Real(0), Real(0)},
       "part_type_sprite argument 2 invalid reference to (sprite) - requested "
       "5 max is 0"},
  };
  for (const auto &r : rows) EXPECT_EQ(ErrorIn(r.builtin, r.args), r.error) << r.builtin;
}

TEST_F(ParticleTypeBuiltins, ADeletedSpriteIsNoSpriteForAType) {
  const int32_t t = ParticleType_Create();
  const int32_t gone = Sprite_New("spr_gone");
  const int32_t kept = Sprite_New("spr_kept");
  ASSERT_TRUE(Sprite_Delete(gone));
  EXPECT_EQ(ErrorIn("part_type_sprite", {T(t), Ref(kRefTagSprite, gone), Real(1), Real(0), Real(0)}),
            "part_type_sprite argument 2 invalid reference to (sprite) - requested " + std::to_string(gone) +
                " max is " + std::to_string(Sprite_Count()));
  // The refused call has changed nothing: the type still has -1, which is no sprite.
  EXPECT_EQ(ParticleType_Get(t)->sprite, -1);
  // Deleting the first sprite did not move the second, whose index is still valid.
  EXPECT_EQ(ErrorIn("part_type_sprite", {T(t), Ref(kRefTagSprite, kept), Real(1), Real(0), Real(0)}), "");
  EXPECT_EQ(ParticleType_Get(t)->sprite, kept);
}

TEST_F(ParticleTypeBuiltins, ValuesPassThroughTheGetters) {
  const int32_t t = ParticleType_Create();
  ParticleType *p = ParticleType_Get(t);
  Result r;
  Call(&r, "part_type_life", {T(t), Real(10.9), Real(20.2)});
  EXPECT_EQ(p->life_min, 10);
  EXPECT_EQ(p->life_max, 20);
  // The type -1 passes without an error and is stored as it is, while a sprite reference in the
  // same place is refused in the error test.
  Call(&r, "part_type_step", {T(t), Real(2), Real(-1)});
  EXPECT_EQ(p->step_type, -1);
  EXPECT_EQ(p->step_number, 2);
  // No type 40 exists here. A linked type given as a number is stored without being looked up,
  // unlike the type in the first argument.
  Call(&r, "part_type_death", {T(t), Real(-3), Real(40)});
  EXPECT_EQ(p->death_type, 40);
  Call(&r, "part_type_colour2", {T(t), Real(0x0000FF), Real(0x00FF00)});
  // A copy taken between the two spellings, so the byte comparison covers every field of the
  // record and not just the colours.
  const ParticleType viaColour = *p;
  Call(&r, "part_type_color2", {T(t), Real(0x0000FF), Real(0x00FF00)});
  EXPECT_EQ(std::memcmp(&viaColour, p, sizeof *p), 0);
  EXPECT_EQ(p->colour_mode, kPartColourTwo);
  // The values 1 to 4 all differ, so an argument that landed in the wrong field would show: the
  // fifth argument, 4, must be the wiggle.
  Call(&r, "part_type_orientation", {T(t), Real(1), Real(2), Real(3), Real(4), Real(1)});
  EXPECT_EQ(p->ang_wiggle, 4);
  EXPECT_EQ(p->ang_relative, 1);
}

}  // namespace
