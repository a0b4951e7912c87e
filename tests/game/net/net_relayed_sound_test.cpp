// Another player's sound (108): the sound by its index in net_snds, played on
// the first puppet of the sending player, and plainly when it was meant for
// the local player; an index past the table plays nothing.
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"
#include "runtime/value/function_registry.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

// Differs from 9, 12 and 30, the other player ids used here, so a message naming 7 can only mean
// the local player.
constexpr int kSoundLocalId = 7;
constexpr int32_t kPuppet = 223;

std::vector<std::string>& Played() {
  static std::vector<std::string> played;
  return played;
}

// scr_audio_play_3d(emitter, sound, loop, priority), recorded.
RValue* Record3d(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string call = "3d";
  // The arguments are flattened into one string, as in "3d 5 85 0 0", so a single comparison
  // checks their values, order and number.
  for (int k = 0; k < argc; ++k) call += " " + std::to_string(RValue_ToInt32(args[k]));
  Played().push_back(call);
  return result;
}
// audio_play_sound(sound, priority, loop), recorded.
void RecordPlain(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  std::string call = "plain";
  // Builtins get their arguments as one array of values, while scripts get an array of pointers,
  // hence the & here and not in Record3d.
  for (int k = 0; k < argc; ++k) call += " " + std::to_string(RValue_ToInt32(&args[k]));
  Played().push_back(call);
}

struct PuppetView : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  // The tests never set this. They read what the puppet holds once it is created and expect that
  // number as the script's first argument.
  Field<"emitter"> emitter{*this};
};

class RelayedSoundTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kSoundLocalId;
    // The list is a function static that outlives each test, so it has to be emptied here.
    Played().clear();
    const char* name = nullptr;
    int32_t argc = 0;
    // The builtin must be fetched before it is replaced. The other way round, m_plain would hold
    // the recorder and TearDown would put that back.
    Function_GetBuiltin(Function_FindBuiltin("audio_play_sound"), &name, &m_plain, &argc);
    Function_Replace("audio_play_sound", &RecordPlain);
  }
  void TearDown() override {
    if (m_plain != nullptr) Function_Replace("audio_play_sound", m_plain);
    NetTest::TearDown();
  }
  // A puppet of the player with that id; its emitter's number.
  static int Puppet(int masterId) {
    CInstance* p = Instance_CreateDepth(kPuppet, 0, nullptr, nullptr, 100, 100);
    const PuppetView v(p);
    v.master_id = masterId;
    return int(v.emitter.num().real());
  }
  // The emitter of the player's first puppet in the runtime's instance order.
  static int FirstEmitterOf(int masterId) {
    kwl::Frame frame("test", nullptr, nullptr);
    // The expected emitter comes from the game's own lookup, so the test doesn't assume that the
    // puppet created first is also first in instance order. With no puppet the result is -1.
    CInstance* p = game::FirstOfPlayer(kPuppet, Value(masterId));
    return p == nullptr ? -1 : int(PuppetView(p).emitter.num().real());
  }
  static ByteList Sound(int player, int index, bool at) {
    return Join({{0, 108}, U16(player), {uint8_t(index), uint8_t(at ? 1 : 0)}});
  }
  BuiltinFn m_plain = nullptr;
};

TEST_F(RelayedSoundTest, TheSoundPlaysOnTheSendersPuppetOrPlainlyForTheLocalPlayer) {
  ScriptDouble play3d("kwl_Script_scr_audio_play_3d", &Record3d);
  // Two puppets for player 9 make the choice matter: a sound played on both would record two calls
  // and fail the comparison.
  Puppet(9);
  Puppet(9);
  const int other = Puppet(12);
  const int first = FirstEmitterOf(9);
  // net_snds[1] is sound 85, net_snds[22] sound 184.
  struct Case {
    const char* what;
    ByteList message;
    std::vector<std::string> played;
  };
  const Case cases[] = {
      {"a remote player's sound: the first of its puppets", Sound(9, 1, false), {"3d " + std::to_string(first) + " 85 0 0"}},
      {"at a remote player: still only on its puppet", Sound(12, 22, true), {"3d " + std::to_string(other) + " 184 0 0"}},
      {"meant for the local player", Sound(kSoundLocalId, 22, true), {"plain 184 0 0"}},
      {"the local player's own sound", Sound(kSoundLocalId, 22, false), {}},
      {"a player without a puppet", Sound(30, 1, false), {}},
      {"a sound the sender's table lacks", Sound(9, 255, false), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Played().clear();
    EXPECT_FALSE(Deliver(k.message));
    EXPECT_EQ(Played(), k.played);
  }
  // Just past the table's end.
  const double length = kwl::array_length(kwl::Call(kwl::kFn<"variable_global_get">, "net_snds")).real();
  Played().clear();
  EXPECT_FALSE(Deliver(Sound(9, int(length), false)));
  EXPECT_TRUE(Played().empty());
}

TEST_F(RelayedSoundTest, WithoutATableOrAPuppetNothingPlays) {
  ScriptDouble play3d("kwl_Script_scr_audio_play_3d", &Record3d);
  // The table is still intact here, so only the missing puppet keeps this one silent.
  EXPECT_FALSE(Deliver(Sound(9, 1, false)));
  const Value table = kwl::Call(kwl::kFn<"variable_global_get">, "net_snds");
  kwl::Call(kwl::kFn<"variable_global_set">, "net_snds", "not a table");
  Puppet(9);
  EXPECT_FALSE(Deliver(Sound(9, 1, false)));
  // The plain path needs no puppet, so here it is the table alone that stops the sound.
  EXPECT_FALSE(Deliver(Sound(kSoundLocalId, 1, true)));
  // The table is a global, so it is put back before the test ends. The checks above are EXPECTs,
  // which don't return early and skip this.
  kwl::Call(kwl::kFn<"variable_global_set">, "net_snds", table);
  EXPECT_TRUE(Played().empty());
}

}  // namespace
