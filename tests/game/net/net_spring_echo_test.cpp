// Relayed hints: a survivor's spring shows the killer where (96), with an echo
// only from beyond 600 pixels of the view, in the hide-and-seek map only; a
// stomp ball's hit shakes the view of the player it landed on (107).
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"
#include "runtime/value/function_registry.h"

namespace {

using gametest::NetTest;
using kwl::Value;

// The first four numbers are object indices, handed to Instance_CreateDepth and instance_destroy;
// kEchoLocalNid is the player id SetUp writes into Client().nid, so a message that names 4 is
// about this client.
constexpr int32_t kKiller = 78, kSurvivor = 272, kSpringMarker = 77, kEchoCamera = 34;
constexpr int32_t kHideAndSeek2 = 9;
constexpr int kEchoLocalNid = 4;

struct Marker : kwl::View {
  using View::View;
  Field<"spring"> spring{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// Both doubles below are plain function pointers and cannot carry state, so they log into this one
// list. It outlives a test, which is why SetUp clears it.
std::vector<std::string>& EchoCalls() {
  static std::vector<std::string> calls;
  return calls;
}
// Built-ins get their arguments as one array of values, so each is passed on by address. The cast
// to int cuts fractions off: 601.0 is logged as "601".
void SoundAt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  std::string call = "echo";
  for (int k = 0; k < argc; ++k) call += " " + std::to_string(int(RValue_ToReal(&args[k])));
  EchoCalls().push_back(call);
}
// Scripts get an array of pointers instead, and the values stay doubles here: std::to_string
// prints six decimals, so 0.2 is logged as "0.200000".
RValue* Shake(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  std::string call = "shake";
  for (int k = 0; k < argc; ++k) call += " " + std::to_string(RValue_ToReal(args[k]));
  EchoCalls().push_back(call);
  return result;
}

class HintTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kEchoLocalNid;
    EchoCalls().clear();
    const char* found = nullptr;
    int32_t argc = 0;
    // The current function has to be fetched before the replacement, or TearDown would put the
    // double back instead of the real one.
    Function_GetBuiltin(Function_FindBuiltin("audio_play_sound_at"), &found, &m_soundAt, &argc);
    Function_Replace("audio_play_sound_at", &SoundAt);
  }
  void TearDown() override {
    Function_Replace("audio_play_sound_at", m_soundAt);
    NetTest::TearDown();
  }
  // The room index is changed for this one delivery and then put back, so creating and destroying
  // instances happens in the fixture's own room. The message is flag 1, id 96, then 7, x and y as
  // 16-bit values.
  bool Echo(int x, int y, int32_t room) {
    const int32_t scene = g_CurrentRoomIndex;
    g_CurrentRoomIndex = room;
    const bool result = Deliver(Join({{1, 96}, U16(7), U16(x), U16(y)}));
    g_CurrentRoomIndex = scene;
    return result;
  }
  BuiltinFn m_soundAt = nullptr;
};

TEST_F(HintTest, ASpringShowsTheKillerWhereAndEchoesFromAfar) {
  struct Case {
    const char* what;
    int32_t local;  // object, or -1 for none
    int32_t room;
    bool camera;
    // With y at 0 too, x is itself the distance from the camera: 601 echoes and 600 does not, so
    // the limit itself is still silent.
    int x;  // the camera stands at (0, 0)
    bool marked, echo;
  };
  const Case cases[] = {
      {"601 away", kKiller, kHideAndSeek2, true, 601, true, true},
      {"600 away", kKiller, kHideAndSeek2, true, 600, true, false},
      {"no camera", kKiller, kHideAndSeek2, false, 900, true, false},
      {"another map", kKiller, 5, true, 900, false, false},
      {"a survivor", kSurvivor, kHideAndSeek2, true, 900, false, false},
      {"no local player", -1, kHideAndSeek2, true, 900, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::global.player = kwl::Noone();
    if (c.local >= 0) {
      CInstance* local = Instance_CreateDepth(c.local, 0, nullptr, nullptr, 50, 60);
      game::global.player = Value(double(local->i_id));
    }
    game::global.character = c.local == kKiller ? 0 : 2;
    CInstance* marker = Instance_CreateDepth(kSpringMarker, 0, nullptr, nullptr, 0, 0);
    if (c.camera) {
      // The same view serves the camera, whose x and y are all that is needed. It is const, yet
      // assigning to its fields writes to the instance.
      const Marker camera(Instance_CreateDepth(kEchoCamera, 0, nullptr, nullptr, 0, 0));
      camera.x = 0;
      camera.y = 0;
    }
    EchoCalls().clear();
    EXPECT_FALSE(Echo(c.x, 0, c.room));
    const Marker m(marker);
    EXPECT_EQ(m.spring.value().truthy(), c.marked);
    if (c.marked) {
      EXPECT_EQ(m.sprX.num().real(), c.x);
      EXPECT_EQ(Value(m.alarm[0].value()).num().real(), 120);
    }
    // Comparing the whole list also proves that the sound was asked for once. For the first row it
    // is "echo 196 601 0 0 250 500 1 0 0".
    EXPECT_EQ(EchoCalls(), c.echo ? std::vector<std::string>{"echo 196 " + std::to_string(c.x) + " 0 0 250 500 1 0 0"}
                              : std::vector<std::string>{});
    // Everything goes by object index, whatever the row made; a camera left from the second row
    // would spoil the "no camera" row.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kSpringMarker));
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kEchoCamera));
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kKiller));
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kSurvivor));
  }
}

TEST_F(HintTest, AStompShakesOnlyTheViewOfThePlayerItLandedOn) {
  gametest::ScriptDouble shake("kwl_Script_scr_camera_shake", &Shake);
  CInstance* local = Instance_CreateDepth(kSurvivor, 0, nullptr, nullptr, 50, 60);
  game::global.player = Value(double(local->i_id));
  // The message names player 5 while this client is 4, so the local survivor's view must stay
  // still.
  EXPECT_FALSE(Deliver(Join({{1, 107}, U16(kEchoLocalNid + 1), U16(0), U16(0), U16(0)})));
  EXPECT_TRUE(EchoCalls().empty());
  EXPECT_FALSE(Deliver(Join({{1, 107}, U16(kEchoLocalNid), U16(0), U16(0), U16(0)})));  // the flag is not tested
  EXPECT_EQ(EchoCalls(), (std::vector<std::string>{"shake 20.000000 2.000000 0.200000"}));
  kwl::Call(kwl::kFn<"instance_destroy">, Value(double(local->i_id)));
  EXPECT_FALSE(Deliver(Join({{0, 107}, U16(kEchoLocalNid), U16(0), U16(0), U16(0)})));
  // The list was not cleared since the hit above, so a size of 1 means the last message added
  // nothing.
  EXPECT_EQ(EchoCalls().size(), 1u);  // no local player: nothing
}

}  // namespace
