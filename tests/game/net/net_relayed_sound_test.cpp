// Another player's networked sound (108): played on the emitter of one puppet
// of that player (the first the lookup finds), or plainly when aimed at this player; an index past
// the table, or a player without a puppet, plays nothing.
#include <memory>
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int kLocalNid = 4;

struct Heard {
  double emitter, sound;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard>& Calls() {
  static std::vector<Heard> calls;
  return calls;
}
// scr_audio_play_3d(emitter, sound, loop, priority): recorded when unlooped at priority 0.
RValue* RecordPlay(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc == 4 && !RValue_ToBool(args[2]) && RValue_ToReal(args[3]) == 0) {
    Calls().push_back({RValue_ToReal(args[0]), RValue_ToReal(args[1])});
  }
  return result;
}

struct Listener : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"emitter"> emitter{*this};
};

class RelayedSoundTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kLocalNid;
    Calls().clear();
    m_play = std::make_unique<ScriptDouble>("kwl_Script_scr_audio_play_3d", &RecordPlay);
  }
  void TearDown() override {
    m_play.reset();
    kwl::Call(kwl::kFn<"audio_stop_all">);
    NetTest::TearDown();
  }
  static CInstance* MakePuppet(double nid) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    Listener(i).master_id = nid;
    return i;
  }
  static double EmitterOf(CInstance* puppet) { return Listener(puppet).emitter.num().real(); }
  static ByteList Sound(int player, int index, bool at) { return Join({{0, 108}, U16(player), {uint8_t(index), at}}); }

  std::unique_ptr<ScriptDouble> m_play;
};

TEST_F(RelayedSoundTest, TheSoundPlaysAtThePlayersPuppetOrForThisPlayer) {
  const Value table = kwl::Call(kwl::kFn<"variable_global_get">, "net_snds");
  const int length = int(kwl::array_length(table).real());
  ASSERT_GT(length, 5);
  CInstance* puppets[] = {MakePuppet(9), MakePuppet(9), MakePuppet(11)};
  struct Case {
    const char* what;
    int player, index;
    bool at;
    std::vector<int> puppets;  // one of whose emitters plays it (once); none: nobody's
    bool plain;  // played plainly here
  };
  const Case cases[] = {
      {"another player's sound", 11, 4, false, {2}, false},
      {"one of two puppets of a player", 9, 5, false, {0, 1}, false},
      {"aimed at this player", kLocalNid, 3, true, {}, true},
      {"this player's own, not aimed", kLocalNid, 3, false, {}, false},
      {"aimed at another player", 11, 3, true, {2}, false},
      {"a player without a puppet", 12, 4, false, {}, false},
      {"a sound not in the sender's table", 11, 255, false, {}, false},
      {"an index past the table", 11, length, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Calls().clear();
    kwl::Call(kwl::kFn<"audio_stop_all">);
    EXPECT_FALSE(Deliver(Sound(c.player, c.index, c.at)));
    const double sound = c.index < length ? kwl::array_get(table, c.index).num().real() : -1;
    if (c.puppets.empty()) {
      EXPECT_TRUE(Calls().empty());
    } else {
      ASSERT_EQ(Calls().size(), 1u);
      bool theirs = false;
      for (int k : c.puppets) theirs = theirs || Calls()[0] == Heard{EmitterOf(puppets[k]), sound};
      EXPECT_TRUE(theirs);
    }
    if (c.index < length) {
      EXPECT_EQ(kwl::audio_is_playing(kwl::array_get(table, c.index)), c.plain);
    }
  }
}

TEST_F(RelayedSoundTest, WithoutPuppetsOrATableNothingBreaks) {
  EXPECT_FALSE(Deliver(Sound(11, 4, false)));
  EXPECT_TRUE(Calls().empty());
  const Value table = kwl::Call(kwl::kFn<"variable_global_get">, "net_snds");
  kwl::Call(kwl::kFn<"variable_global_set">, "net_snds", 0);
  MakePuppet(11);
  EXPECT_FALSE(Deliver(Sound(11, 0, true)));
  EXPECT_TRUE(Calls().empty());
  kwl::Call(kwl::kFn<"variable_global_set">, "net_snds", table);
}

}  // namespace
