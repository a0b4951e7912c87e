// Bus and effect structs as compiled code sees them: members read and written by
// name (and by element for a bus's "effects"), each write reaching the library's
// bus or effects, measured on the mixer's output; the bus builtins; and the
// collector freeing a bus with its library bus while a bus keeps its effects.
#include <climits>
#include <cmath>

#include "builtins/builtin_test_support.h"
#include "library_fixture.h"
#include "runtime/audio/audio.h"
#include "runtime/audio/effects/gain_effect.h"
#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"
#include "support/collector_world.h"

using namespace builtin_test;

namespace {

int32_t MemberId(const char* name) {
  const int32_t id = BuiltinVariable_Find(name);
  return id >= 0 ? id : Variable_GetOrAddId(name);
}

// Reads object.name (or object.name[index]) as compiled code does.
Held Get(const RValue& object, const char* name, int32_t index = INT_MIN) {
  Held out;
  RValue target = object;
  Variable_GetValue(&target, MemberId(name), index, &out.v, false, false);
  return out;
}
// Writes object.name (or object.name[index]); the value is taken over.
void Set(const RValue& object, const char* name, RValue value, int32_t index = INT_MIN) {
  Held held(value);
  RValue target = object;
  Variable_SetValue(&target, MemberId(name), index, &held.v);
}
std::string SetError(const RValue& object, const char* name, RValue value, int32_t index = INT_MIN) {
  return script_test::ErrorOf([&] { Set(object, name, value, index); });
}

uint32_t KindOf(const Held& h) { return RValue_Kind(&h.v); }
double Number(const Held& h) { return RValue_ToReal(&h.v); }
QkObjectBase* ObjectOf(const Held& h) { return RValue_Kind(&h.v) == VALUE_OBJECT ? h.v.obj : nullptr; }

// A plain struct of named reals.
RValue Params(std::initializer_list<std::pair<const char*, double>> members) {
  QkObjectBase* s = Struct_New();
  for (const auto& [name, value] : members) s->AddRealMember(name, value, MEMBER_DEFAULT_FLAGS);
  return Obj(s);
}

// The front end started over the library, whose output is then a memory device
// the test renders itself. Made structs are kept alive as collector owners.
class BusStructTest : public audiotest::LibraryTest {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    EnsureCollectorWorld();
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), AudioState::Running);
    context = qkalcGetCurrentContext();
    device = audiotest::SwapInMemoryDevice();
  }
  void TearDown() override {
    GC_PopOwners(owners_);
    Audio_Quit();
    AudioGain_SetClock(nullptr);
  }

  // A builtin's struct result, kept alive for the test.
  Held Made(const char* builtin, std::vector<RValue> args = {}) {
    Held h = Call(builtin, std::move(args));
    if (QkObjectBase* o = ObjectOf(h)) Keep(o);
    return h;
  }
  void Keep(QkObjectBase* o) {
    GC_PushOwner(o);
    ++owners_;
  }
  // A constant sound played on an emitter routed to the bus; the emitter.
  int32_t PlayOnBus(const Held& bus) {
    const int32_t emitter = Call("audio_emitter_create").v.i32;
    Call("audio_emitter_bus", {Real(emitter), bus.Copy()});
    EXPECT_EQ(PlayAt(AddConstantSound(48000 * 4, 16384), emitter), Ok);
    return emitter;
  }
  // The left channel of the last frame of a 256-frame block.
  float Level() { return Render(256)[2 * 255]; }

  int owners_ = 0;
};

TEST_F(BusStructTest, ANewBusReadsItsDefaultsAndClampsWhatIsWritten) {
  Held bus = Made("audio_bus_create");
  ASSERT_TRUE(AudioBusStruct_Is(ObjectOf(bus)));
  const uint32_t handle = uint32_t(static_cast<AudioBusStruct*>(ObjectOf(bus))->GetHandle());
  EXPECT_EQ(KindOf(Get(bus.v, "bypass")), uint32_t(VALUE_BOOL));
  EXPECT_EQ(Number(Get(bus.v, "bypass")), 0);
  EXPECT_EQ(Number(Get(bus.v, "gain")), 1);
  EXPECT_EQ(Items(Get(bus.v, "effects")), "undefined,undefined,undefined,undefined,undefined,undefined,undefined,"
                                          "undefined");

  Set(bus.v, "gain", Real(-3));
  double library = -1;
  QkAL_BusGetParameter(handle, 1, &library);
  EXPECT_EQ(library, 0);
  Set(bus.v, "bypass", Real(0.7));
  QkAL_BusGetParameter(handle, 0, &library);
  EXPECT_EQ(library, 1);
  EXPECT_EQ(Number(Get(bus.v, "bypass")), 1);
  Set(bus.v, "gain", Str("2.5"));
  EXPECT_EQ(Number(Get(bus.v, "gain")), 2.5);
  EXPECT_EQ(static_cast<AudioBusStruct*>(ObjectOf(bus))->GetParameterValues(), (std::vector<double>{1, 2.5}));
}

TEST_F(BusStructTest, EffectsSlotsRefuseWhatTheyCannotHold) {
  Held bus = Made("audio_bus_create");
  Held fx = Made("audio_effect_create", {Real(2)});
  struct Case {
    int32_t index;
    RValue (*value)(const Held&);
    const char* error;
  };
  const Case cases[] = {
      {8, [](const Held& f) { return f.Copy(); }, "Invalid index 8 for array of size 8."},
      {INT_MIN, [](const Held&) { return Arr({}); }, "Cannot overwrite Struct.AudioBus.effects - access elements by index."},
      {0, [](const Held&) { return Real(5); }, "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
      {1, [](const Held&) { return Params({}); }, "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
      {-1, [](const Held& f) { return f.Copy(); }, ""},
      {-1, [](const Held&) { return Undef(); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SetError(bus.v, "effects", c.value(fx), c.index), c.error) << c.index;
  EXPECT_EQ(script_test::ErrorOf([&] { Get(bus.v, "effects", 9); }), "Invalid index 9 for array of size 8.");
  EXPECT_EQ(KindOf(Get(bus.v, "effects", -1)), uint32_t(VALUE_UNDEFINED));
  // The whole array is a copy: writing into it places nothing.
  Held copy = Get(bus.v, "effects");
  RValue_SetIndexed(&copy.v, &fx.v, nullptr, 3);
  EXPECT_EQ(KindOf(Get(bus.v, "effects", 3)), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(static_cast<AudioEffectStruct*>(ObjectOf(fx))->GetLibraryHandles().size(), 0u);
}

TEST_F(BusStructTest, MemberWritesReachTheLibraryEffectAndAreHeard) {
  Held bus = Made("audio_bus_create");
  PlayOnBus(bus);
  const float dry = Level();
  ASSERT_GT(dry, 0.1f);

  Held fx = Made("audio_effect_create", {Real(2)});
  EXPECT_EQ(Number(Get(fx.v, "gain")), 0.5);
  Set(bus.v, "effects", fx.Copy(), 0);
  auto* effect = static_cast<AudioEffectStruct*>(ObjectOf(fx));
  ASSERT_EQ(effect->GetLibraryHandles().size(), 1u);
  const int32_t handle = effect->GetLibraryHandles()[0];
  auto* library = static_cast<GainEffect*>(AudioBusRegistry_Get()->FindEffect(handle).get());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(ObjectOf(Get(bus.v, "effects", 0)), effect);
  Level();  // the gain glides to its new value over the first block
  EXPECT_NEAR(Level(), dry * 0.5f, 1e-4);

  Set(fx.v, "gain", Real(0.25));
  EXPECT_EQ(library->GetGain(), 0.25);
  Level();
  EXPECT_NEAR(Level(), dry * 0.25f, 1e-4);

  // Bypass, of the effect and then of the whole bus.
  Set(fx.v, "bypass", Bool(true));
  EXPECT_TRUE(library->IsBypassed());
  EXPECT_NEAR(Level(), dry, 1e-4);
  Set(fx.v, "bypass", Real(0.3));
  EXPECT_FALSE(library->IsBypassed());
  Set(bus.v, "bypass", Bool(true));
  EXPECT_NEAR(Level(), dry, 1e-4);
  Set(bus.v, "bypass", Bool(false));
  Set(bus.v, "gain", Real(2));
  Level();
  EXPECT_NEAR(Level(), dry * 0.5f, 1e-4);

  // Clearing the slot destroys that library effect.
  Set(bus.v, "effects", Undef(), 0);
  EXPECT_EQ(AudioBusRegistry_Get()->FindEffect(handle), nullptr);
  EXPECT_TRUE(effect->GetLibraryHandles().empty());
  EXPECT_EQ(KindOf(Get(bus.v, "effects", 0)), uint32_t(VALUE_UNDEFINED));
}

TEST_F(BusStructTest, SlotsRunInOrderAndOneStructInTwoSlotsOwnsTwoEffects) {
  Held bus = Made("audio_bus_create");
  PlayOnBus(bus);
  ASSERT_NEAR(Level(), 0.5f * 0.70710677f, 1e-4);
  // Two-level crushing rounds the emitter's 0.35 down to 0, and 0.71 up to 1.
  Held crush = Made("audio_effect_create", {Real(0), Params({{"factor", 1}, {"resolution", 2}, {"mix", 1}})});
  Held twice = Made("audio_effect_create", {Real(2), Params({{"gain", 2}})});
  Set(bus.v, "effects", twice.Copy(), 0);
  Set(bus.v, "effects", crush.Copy(), 1);
  EXPECT_NEAR(Level(), 1.0f, 1e-4);
  Set(bus.v, "effects", crush.Copy(), 0);
  auto* crusher = static_cast<AudioEffectStruct*>(ObjectOf(crush));
  EXPECT_EQ(crusher->GetLibraryHandles().size(), 2u);
  Set(bus.v, "effects", twice.Copy(), 1);
  EXPECT_EQ(crusher->GetLibraryHandles().size(), 1u) << "replacing slot 1 destroys only its placement";
  EXPECT_NEAR(Level(), 0.0f, 1e-4);

  // One write reaches every placement: with slot 2 holding the crusher too, a
  // faint wet mix lets the first placement pass 0.9 x 0.35, doubled, and the
  // second round that up to 1: 0.1 + 0.9 x 0.64.
  Set(bus.v, "effects", crush.Copy(), 2);
  EXPECT_NEAR(Level(), 0.0f, 1e-4);
  Set(crush.v, "mix", Real(0.1));
  for (int i = 0; i < 4; ++i) Level();
  const double x = 0.5 * 0.70710677;
  EXPECT_NEAR(Level(), 0.1 + 0.9 * (2 * 0.9 * x), 1e-4);
  EXPECT_EQ(crusher->GetParameter(4), double(0.1f));
  int32_t inSlot = -1;
  QkAL_BusGetEffect(uint32_t(static_cast<AudioBusStruct*>(ObjectOf(bus))->GetHandle()), 2, &inSlot);
  EXPECT_EQ(inSlot, crusher->GetLibraryHandles()[1]);
}

struct MemberCase {
  int32_t kind;
  const char* member;
  double written;  // NaN: read the default
  double expected;
};

TEST_F(BusStructTest, EffectMembersClampRoundAndPassThroughSinglePrecision) {
  const double kDefault = std::nan("");
  const MemberCase cases[] = {
      {1, "time", kDefault, 0.20000000298023224},
      {1, "mix", kDefault, 0.3499999940395355},
      {2, "gain", kDefault, 0.5},
      {0, "factor", 7.9, 7},
      {0, "factor", 150, 100},
      {0, "mix", 0.1, 0.10000000149011612},
      {4, "cutoff", 30000, 21600},
      {4, "cutoff", 5, 10},
      {3, "q", 0, 1},
      {6, "shape", 3.7, 3},
      {11, "threshold", -1, 0.001},
      {0, "bypass", 0.3, 0},
      {0, "bypass", 0.7, 1},
  };
  for (const MemberCase& c : cases) {
    Held fx = Made("audio_effect_create", {Real(c.kind)});
    if (!std::isnan(c.written)) Set(fx.v, c.member, Real(c.written));
    EXPECT_EQ(Number(Get(fx.v, c.member)), c.expected) << c.kind << "." << c.member;
  }
  Held fx = Made("audio_effect_create", {Real(7)});
  EXPECT_EQ(KindOf(Get(fx.v, "type")), uint32_t(VALUE_INT32));
  EXPECT_EQ(Number(Get(fx.v, "type")), 7);
  EXPECT_EQ(SetError(fx.v, "type", Real(1)), "Unable to set property");
  EXPECT_EQ(SetError(fx.v, "freq", Str("high")), "unable to convert string \"high\" to number");
  EXPECT_EQ(script_test::ErrorOf([&] { Get(fx.v, "freq", 0); }), "trying to index a property which is not an array");
  EXPECT_EQ(KindOf(Call("audio_effect_create", {Real(12)})), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(ErrorOf("audio_effect_create", {}), "audio_effect_create requires at least 1 argument");
}

TEST_F(BusStructTest, TheEqShapesItsBandsUnlessGivenAStruct) {
  Held shaped = Made("audio_effect_create", {Real(10)});
  auto band = [](const Held& eq, const char* name, const char* member) { return Number(Get(Get(eq.v, name).v, member)); };
  EXPECT_NEAR(band(shaped, "loshelf", "gain"), std::pow(10.0, 12 / 20.0), 1e-12);
  EXPECT_NEAR(band(shaped, "eq1", "gain"), std::pow(10.0, -24 / 20.0), 1e-12);
  EXPECT_NEAR(band(shaped, "hishelf", "gain"), std::pow(10.0, 18 / 20.0), 1e-12);
  EXPECT_EQ(band(shaped, "hicut", "cutoff"), 21600);

  QkObjectBase* eq2 = Struct_New();
  eq2->AddRealMember("freq", 800, MEMBER_DEFAULT_FLAGS);
  QkObjectBase* given = Struct_New();
  given->AddObjectMember("eq2", eq2, MEMBER_DEFAULT_FLAGS);
  Held flat = Made("audio_effect_create", {Real(10), Obj(given)});
  for (const char* name : {"loshelf", "eq1", "eq3", "eq4", "hishelf"}) EXPECT_EQ(band(flat, name, "gain"), 1) << name;
  EXPECT_EQ(band(flat, "eq2", "freq"), 800);
  EXPECT_EQ(band(flat, "eq2", "q"), 1);
  EXPECT_EQ(band(flat, "eq2", "gain"), double(0.01f));
  EXPECT_EQ(SetError(flat.v, "eq2", Real(1)), "Unable to set property");

  // A placement makes the EQ's effect and one per band, under the EQ.
  Held bus = Made("audio_bus_create");
  Set(bus.v, "effects", flat.Copy(), 4);
  auto* eq = static_cast<EQEffectStruct*>(ObjectOf(flat));
  ASSERT_EQ(eq->GetLibraryHandles().size(), 1u);
  for (int i = 0; i < EQEffectStruct::kBands; ++i) EXPECT_EQ(eq->GetBand(i)->GetLibraryHandles().size(), 1u) << i;
}

TEST_F(BusStructTest, EmittersFindTheirBusStructs) {
  Held bus = Made("audio_bus_create");
  Held main;
  g_BuiltinVariables[BuiltinVariable_Find("audio_bus_main")].getter(nullptr, INT_MIN, &main.v);
  ASSERT_NE(ObjectOf(main), nullptr);
  EXPECT_EQ(ObjectOf(main), Audio_GetMainBusStruct());
  EXPECT_EQ(Number(Get(main.v, "gain")), 1);

  const int32_t a = Call("audio_emitter_create").v.i32;
  const int32_t b = Call("audio_emitter_create").v.i32;
  EXPECT_EQ(ObjectOf(Call("audio_emitter_get_bus", {Real(a)})), Audio_GetMainBusStruct());
  Call("audio_emitter_bus", {Real(a), bus.Copy()});
  Call("audio_emitter_bus", {Real(b), bus.Copy()});
  EXPECT_EQ(ObjectOf(Call("audio_emitter_get_bus", {Real(a)})), ObjectOf(bus));
  Held ids = Call("audio_bus_get_emitters", {bus.Copy()});
  EXPECT_EQ(Items(ids), std::to_string(a) + "," + std::to_string(b));
  EXPECT_EQ(RValue_Kind(&ids.v.arr->items[0]), uint32_t(VALUE_REAL));
  Call("audio_emitter_free", {Real(b)});
  EXPECT_EQ(Items(Call("audio_bus_get_emitters", {bus.Copy()})), std::to_string(a));
  Call("audio_bus_clear_emitters", {bus.Copy()});
  EXPECT_EQ(ObjectOf(Call("audio_emitter_get_bus", {Real(a)})), Audio_GetMainBusStruct());
  EXPECT_EQ(Items(Call("audio_bus_get_emitters", {bus.Copy()})), "");

  EXPECT_EQ(ErrorOf("audio_bus_clear_emitters", {Params({})}),
            "audio_bus_clear_emitters argument 1 incorrect type (struct) expecting a Struct.AudioBus");
  EXPECT_NE(ErrorOf("audio_emitter_bus", {Real(a), Real(0)}), "");
}

TEST_F(BusStructTest, TheCollectorFreesABusWithItsLibraryBusButNotAPlacedEffect) {
  Held bus = Call("audio_bus_create");
  Held fx = Call("audio_effect_create", {Real(2)});
  auto* effect = static_cast<AudioEffectStruct*>(ObjectOf(fx));
  const uint32_t handle = uint32_t(static_cast<AudioBusStruct*>(ObjectOf(bus))->GetHandle());
  Set(bus.v, "effects", fx.Copy(), 0);
  const int32_t libraryEffect = effect->GetLibraryHandles()[0];

  GC_PushOwner(ObjectOf(bus));
  GC_CollectAllAndDispose();
  EXPECT_NE(AudioBusRegistry_Get()->FindEffect(libraryEffect), nullptr) << "the bus keeps its effect alive";
  EXPECT_EQ(Audio_FindBusStruct(int32_t(handle)), ObjectOf(bus));

  GC_PopOwners(1);
  RValue_SetUndefined(&bus.v);  // the struct is the collector's now
  RValue_SetUndefined(&fx.v);
  CaptureConsole console;
  GC_CollectAllAndDispose();
  double gain = 0;
  EXPECT_EQ(QkAL_BusGetParameter(handle, 1, &gain), NotFound);
  EXPECT_EQ(AudioBusRegistry_Get()->FindEffect(libraryEffect), nullptr);
  EXPECT_EQ(Audio_FindBusStruct(int32_t(handle)), nullptr);
  EXPECT_NE(Audio_GetMainBusStruct(), nullptr) << "the main bus is a root";
  EXPECT_EQ(console.text, "");
}

// The destroy step a bus struct's destructor runs: a made bus's library bus goes
// and its handle leaves the map; the main bus's library bus stays.
TEST_F(BusStructTest, DestroyingABusStructDestroysItsLibraryBusButNeverTheMainOne) {
  Held bus = Made("audio_bus_create");
  auto* made = static_cast<AudioBusStruct*>(ObjectOf(bus));
  const int32_t handle = made->GetHandle();
  ASSERT_EQ(Audio_FindBusStruct(handle), made);
  CaptureConsole console;
  Audio_BusDestroy(Audio_GetMainBusStruct());
  double gain = 0;
  EXPECT_EQ(QkAL_BusGetParameter(0, 1, &gain), Ok);
  Audio_BusDestroy(made);
  EXPECT_EQ(QkAL_BusGetParameter(uint32_t(handle), 1, &gain), NotFound);
  EXPECT_EQ(Audio_FindBusStruct(handle), nullptr);
  EXPECT_EQ(console.text, "");
  made->Detach();  // its library bus is gone: the struct's own free leaves the library alone
}

TEST_F(BusStructTest, AForgottenHandleFindsNoStruct) {
  Held bus = Made("audio_bus_create");
  auto* made = static_cast<AudioBusStruct*>(ObjectOf(bus));
  const int32_t handle = made->GetHandle();
  Audio_ForgetBusStruct(handle);
  EXPECT_EQ(Audio_FindBusStruct(handle), nullptr);
  EXPECT_EQ(Audio_FindBusStruct(0), Audio_GetMainBusStruct()) << "the main bus is not in the map";
  // Out of the map, the struct would not be detached when this run ends: its own
  // free would then reach the next run's bus of the same handle.
  made->Detach();
}

TEST_F(BusStructTest, StructsOfAnEndedRunNeverTouchTheNextRunsBuses) {
  Held bus = Made("audio_bus_create");
  const int32_t handle = static_cast<AudioBusStruct*>(ObjectOf(bus))->GetHandle();
  Audio_Quit();
  CaptureConsole quiet;
  Set(bus.v, "gain", Real(0.5));  // refused: the library is not running
  EXPECT_NE(quiet.text.find("Prevented call into an uninitialised qkal from Audio_BusSetParameter"), std::string::npos);
  Audio_Init();
  uint32_t next = 0;
  ASSERT_EQ(QkAL_BusCreate(&next), Ok);
  ASSERT_EQ(int32_t(next), handle) << "a new run numbers its buses from the start again";
  GC_PopOwners(owners_);
  owners_ = 0;
  RValue_SetUndefined(&bus.v);
  GC_CollectAllAndDispose();
  double gain = 0;
  EXPECT_EQ(QkAL_BusGetParameter(next, 1, &gain), Ok) << "the old struct left the new bus alone";
  EXPECT_NE(Audio_GetMainBusStruct(), nullptr);
}

TEST_F(BusStructTest, WithoutTheLibraryTheBuiltinsAnswerUndefined) {
  Audio_Quit();
  for (const char* name : {"audio_bus_create", "audio_emitter_get_bus"}) {
    CaptureConsole console;
    Held h = Call(name, {Real(0)});
    EXPECT_EQ(RValue_Kind(&h.v), uint32_t(VALUE_UNDEFINED)) << name;
    EXPECT_NE(console.text.find("Prevented call into an uninitialised qkal"), std::string::npos) << name;
  }
  EXPECT_EQ(KindOf(Call("audio_effect_create", {Real(2)})), uint32_t(VALUE_UNDEFINED));
}

}  // namespace
