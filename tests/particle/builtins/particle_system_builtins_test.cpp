// The system, particle and emitter builtins: a script's whole flow from making
// a system to counting its particles, and the argument errors and quiet forms.
#include "runtime/particle/builtins/particle_system_builtins.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/builtins/particle_type_builtins.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/random.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"

using script_test::ErrorOf;
using script_test::Real;
using script_test::Undef;

namespace {

// Drives the system, emitter and type builtins by name through the function registry, as a script
// would. Call turns each result into a plain number, so a test can pass the handle from one
// builtin on to the next; ErrorIn runs the same call and gives the message it raised. The tests
// share the global system and type tables, which are emptied before and after each one, so handles
// written as literals depend on that clearing.
class ParticleSystemBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    if (Function_FindBuiltin("part_system_exists") < 0) {
      // The asset builtins are not registered here, so these tests never make an asset and use
      // asset 9 as one that is missing.
      const BuiltinGroup groups[] = {ParticleType_Builtins(), ParticleSystem_Builtins()};
      Builtin_RegisterFamily("Particle", groups);
    }
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    // A fixed seed makes whatever the builtins draw at random the same on every run.
    Random_SetSeed(7);
  }
  void TearDown() override {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
  }

  // The result as a number (a reference gives its index).
  double Call(const char *name, std::vector<RValue> args) {
    RValue result;
    RValue_SetUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
    // Callers build their arguments in place and do not free them, as this loop does it after the
    // builtin has returned.
    for (RValue &a : args) RValue_Free(&a);
    // Builtins that give nothing leave the result undefined: -1 here.
    const uint32_t kind = RValue_Kind(&result);
    // A reference is read by its low 32 bits alone, so a create builtin gives its handle directly.
    // The tag in the high bits is dropped, and S, E or T has to put it back for the next call.
    const double n = kind == VALUE_REF         ? double(int32_t(uint32_t(result.bits)))
                     : kind == VALUE_UNDEFINED ? -1
                                               : RValue_ToReal(&result);
    RValue_Free(&result);
    return n;
  }
  std::string ErrorIn(const char *name, std::vector<RValue> args) {
    return ErrorOf([&] { Call(name, args); });
  }
  static RValue Ref(int32_t tag, int32_t index) {
    RValue v;
    RValue_SetRef(&v, tag, index);
    return v;
  }
  // S(0), E(0) and T(0) hold the same index and differ only in their tag, which is what the
  // builtins' type errors are about.
  static RValue S(int32_t h) { return Ref(kParticleSystemRefTag, h); }
  static RValue E(int32_t id) { return Ref(kParticleEmitterRefTag, id); }
  static RValue T(int32_t t) { return Ref(kParticleTypeRefTag, t); }
};

TEST_F(ParticleSystemBuiltins, AStreamFromScriptCalls) {
  const auto s = int32_t(Call("part_system_create", {}));
  const auto t = int32_t(Call("part_type_create", {}));
  // Equal minimum and maximum leave nothing to chance in the lifetime, so the counts below are
  // exact.
  Call("part_type_life", {T(t), Real(2), Real(2)});
  const auto e = int32_t(Call("part_emitter_create", {S(s)}));
  Call("part_emitter_region", {S(s), E(e), Real(0), Real(10), Real(0), Real(10), Real(0), Real(0)});
  Call("part_emitter_stream", {S(s), E(e), T(t), Real(4.9)});  // truncated to 4
  // The first update leaves 4 particles and the second 8. In the third the first 4 reach their age
  // of 2 and go, and 4 new ones come, so the count stays at 8.
  for (int i = 0; i < 3; ++i) Call("part_system_update", {S(s)});
  // Every update emits 4 after ageing; each lives two updates.
  EXPECT_EQ(Call("part_particles_count", {S(s)}), 8);
  // Three particles are added directly, without the emitter. No update runs in between, so nothing
  // ages and 8 becomes 11.
  Call("part_particles_create_colour", {S(s), Real(1), Real(1), T(t), Real(0xFF), Real(3)});
  EXPECT_EQ(Call("part_particles_count", {S(s)}), 11);
  Call("part_particles_clear", {S(s)});
  EXPECT_EQ(Call("part_particles_count", {S(s)}), 0);
  // Clearing the particles leaves the emitter in place; it goes only when it is destroyed itself.
  EXPECT_EQ(Call("part_emitter_exists", {S(s), E(e)}), 1);
  Call("part_emitter_destroy", {S(s), E(e)});
  EXPECT_EQ(Call("part_emitter_exists", {S(s), E(e)}), 0);
  Call("part_system_destroy", {S(s)});
  EXPECT_EQ(Call("part_system_exists", {S(s)}), 0);
  Call("part_system_destroy", {S(s)});  // gone: no error
}

TEST_F(ParticleSystemBuiltins, ArgumentErrors) {
  const int32_t s = ParticleSystemRegistry_Add();
  // The "max is 1" in the emitter error is the number of emitters in this system, not the highest
  // valid index, which is 0.
  ParticleEmitter_Create(s);
  // The first type gets index 0, so T(t + 1) asks for 1, and the message says "requested 1 max is
  // 1": a request equal to the maximum is already out of range.
  const int32_t t = ParticleType_Create();
  const struct {
    const char *builtin;
    std::vector<RValue> args;
    const char *error;
  } rows[] = {
      {"part_system_position",
       {S(5), Real(0), Real(0)},
       "part_system_position argument 1 invalid reference to "
       "(particle_system_instance) - requested 5"},
      {"part_system_angle",
       {T(0), Real(0)},
       "part_system_angle argument 1 incorrect type (particle_type) expecting "
       "a particle_system_instance"},
      {"part_emitter_region",
       {S(s), E(3), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)},
       "part_emitter_region argument 2 invalid reference to (particle_emitter) "
       "- requested 3 max is 1"},
      {"part_emitter_delay",
       {S(s), E(0), Real(1), Real(2), Real(2)},
       "part_emitter_delay invalid argument 5 expecting a time source unit"},
      {"part_emitter_interval",
       {S(s), E(0), Real(1), Real(2), Real(-1)},
       "part_emitter_interval invalid argument 5 expecting a time source unit"},
      {"part_particles_create",
       {S(s), Real(0), Real(0), T(t + 1), Real(1)},
       "part_particles_create argument 4 invalid reference to (particle_type) "
       "- requested 1 max is 1"},
      {"part_emitter_destroy",
       {Ref(kRefTagSprite, 0), E(0)},
       "part_emitter_destroy argument 1 incorrect type (sprite) expecting a "
       "particle_system_instance"},
  };
  for (const auto &r : rows) EXPECT_EQ(ErrorIn(r.builtin, r.args), r.error) << r.builtin;
  // The exists builtins answer 0 where the others raise: for undefined, for a reference of another
  // type and for a handle that names nothing.
  const struct {
    const char *builtin;
    std::vector<RValue> args;
  } quiet[] = {
      {"part_system_exists", {Undef()}},
      {"part_system_exists", {Ref(kRefTagSprite, 0)}},
      {"part_emitter_exists", {S(99), E(99)}},
      {"part_emitter_exists", {Undef(), Undef()}},
  };
  for (const auto &q : quiet) {
    // Starts at -1 so that a call that raised, and never assigned, cannot be mistaken for the
    // expected 0.
    double got = -1;
    EXPECT_EQ(ErrorOf([&] { got = Call(q.builtin, q.args); }), "") << q.builtin;
    EXPECT_EQ(got, 0) << q.builtin;
  }
}

// The getters raise first; what follows a swallowed error is the operation's
// own message, or nothing when the system is missing.
TEST_F(ParticleSystemBuiltins, ErrorPathsBeyondTheGetters) {
  const int32_t s = ParticleSystemRegistry_Add();
  ParticleEmitter_Create(s);
  const int32_t t = ParticleType_Create();
  // With raising on, the getter's error ends the call, so the operation's own console message is
  // not part of what is checked here. The same arguments come again below with the error
  // swallowed.
  EXPECT_EQ(ErrorIn("part_particles_burst", {S(s), Real(0), Real(0), Ref(kParticleAssetRefTag, 9)}),
            "part_particles_burst argument 4 invalid reference to (particle_system_resource) - requested 9");
  EXPECT_EQ(ErrorIn("part_system_create", {Ref(kParticleAssetRefTag, 9)}),
            "part_system_create argument 1 invalid reference to (particle_system_resource) - requested 9");
  // Counted after the raising calls above, so the one extra system found at the end can only come
  // from the rows below.
  const size_t systems = ParticleSystem_All().size();
  // An empty `console` means the builtin must stay silent. In the second row both the system and
  // the asset are missing and only the system is reported, so the system is looked up first.
  struct {
    const char *builtin;
    std::vector<RValue> args;
    std::vector<std::string> console;
  } rows[] = {
      {"part_particles_burst",
       {S(s), Real(0), Real(0), Ref(kParticleAssetRefTag, 9)},
       {"part_particles_burst :: particle system asset does not exist!"}},
      {"part_particles_burst",
       {S(77), Real(0), Real(0), Ref(kParticleAssetRefTag, 9)},
       {"part_particles_burst :: particle system does not exist!"}},
      {"part_emitter_stream", {S(s), E(5), T(t), Real(1)}, {"part_emitter_stream :: specified emitter does not exist"}},
      {"part_emitter_stream", {S(77), E(0), T(t), Real(1)}, {}},
      {"part_system_create", {Ref(kParticleAssetRefTag, 9)}, {}},
  };
  for (auto &r : rows) {
    SCOPED_TRACE(r.builtin);
    // Both objects live for one row: each row sees only its own messages, and swallowing ends
    // before the next one starts.
    CaptureConsole console;
    CodeErrorSwallowScope quiet;
    Call(r.builtin, r.args);
    EXPECT_EQ(console.calls, r.console);
  }
  // The swallowed creation still made a system, an empty one.
  ASSERT_EQ(ParticleSystem_All().size(), systems + 1);
  EXPECT_EQ(ParticleSystem_All().back()->EmitterCount(), 0);
}

}  // namespace
