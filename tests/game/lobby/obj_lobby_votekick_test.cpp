// The lobby's player selector: it walks the other players who are not
// pending, wraps at both ends, sends the one selected before the frame's move
// as its own message id, closes on cancel, with nobody to choose or when the
// lobby leaves its gathering state, and holds the lobby's keys while open.
#include <optional>
#include <vector>

#include "game/lobby/lobby_fixture.h"
#include "game/script_double.h"
#include "runtime/input/input_state.h"

void kwl_Object_obj_lobby_votekick_Draw_0(CInstance* self, CInstance* other);

namespace {

using gametest::LobbyTest;
using kwl::Value;

constexpr int kKickLeft = 37, kKickRight = 39, kKickA = 90, kKickB = 88;

struct Selector : kwl::View {
  using View::View;
  Field<"packet"> packet{*this};
  Field<"ind"> ind{*this};
};

class VoteKickTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    m_recorder.emplace();
    Deliver(Joined(11, "one"));
    Deliver(Joined(12, "two"));
    Deliver(Joined(13, "three"));
  }
  void TearDown() override {
    m_recorder.reset();
    LobbyTest::TearDown();
  }
  CInstance* Open(uint8_t message) {
    Deliver({0, message});
    return Instance_Resolve(game::lobby::object::obj_lobby_votekick);
  }
  // One drawn frame of the selector with these keys pressed in it.
  void DrawWith(CInstance* s, std::initializer_list<int> keys = {}) {
    for (int k : keys) IO_KeyDownCode(k);
    IO_StepInput();
    Run([&] {
      kwl_Object_obj_lobby_votekick_Draw_0(s, s);
      return Value();
    });
    for (int k : keys) IO_KeyUpCode(k);
    IO_StepInput();
  }
  static bool Open() {
    kwl::Frame frame("test", ClientInstance(), ClientInstance());
    return kwl::instance_exists(kwl::ObjectRef(game::lobby::object::obj_lobby_votekick));
  }
  static double Ind(CInstance* s) { return Selector(s).ind.num().real(); }
  std::vector<std::vector<int>> Sent() const { return gametest::Recorded().messages; }
  std::optional<gametest::MessageRecorder> m_recorder;
};

// The selector's own message is the integer 127 (a script integer, not a real
// number); the server's other selectors make theirs 64-bit integers.
TEST_F(VoteKickTest, TheVoteSelectorsMessageIsTheInteger127) {
  struct Case {
    uint8_t message;
    const char* type;
    double packet;
  };
  const Case cases[] = {{17, "int32", 127}, {18, "int64", 128}, {19, "int64", 129}, {20, "int64", 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.message));
    CInstance* s = Open(c.message);
    ASSERT_NE(s, nullptr);
    kwl::Frame frame("test", s, s);
    const Value packet = Selector(s).packet.value();
    EXPECT_EQ(gametest::TextOf(kwl::Call(kwl::kFn<"typeof">, packet)), c.type);
    EXPECT_EQ(packet.num().real(), c.packet);
    kwl::instance_destroy(Value(double(s->i_id)));
    Run_ProcessDeferred();
  }
}

TEST_F(VoteKickTest, TheSelectorWalksTheOtherReadyPlayersAndSendsItsChoice) {
  CInstance* s = Open(19);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Controller().voteKick.value().truthy());
  {
    kwl::Frame frame("test", ClientInstance(), ClientInstance());
    game::lobby::Record(kwl::Place::Of(RecordOf(12))).pending = true;
  }
  DrawWith(s, {kKickLeft});
  EXPECT_EQ(Ind(s), 1);  // the last of the two eligible players
  DrawWith(s, {kKickLeft, kKickRight});
  EXPECT_EQ(Ind(s), 1);
  DrawWith(s, {kKickRight});
  EXPECT_EQ(Ind(s), 0);
  DrawWith(s, {kKickRight});
  // The player sent is the one selected before this frame's move; confirm wins over cancel.
  DrawWith(s, {kKickA, kKickB, kKickLeft});
  EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, 129, 13, 0}}));
  EXPECT_FALSE(Open());
  EXPECT_FALSE(Controller().voteKick.value().truthy());
}

TEST_F(VoteKickTest, TheSelectorClosesOnCancelWithNobodyOrOutsideTheGathering) {
  CInstance* s = Open(17);
  DrawWith(s, {kKickB});
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Sent().empty());
  s = Open(17);
  Controller().state = game::lobby::lobby_state::kVote;
  DrawWith(s);
  EXPECT_FALSE(Open());
  EnterLobby();
  s = Open(18);
  DrawWith(s, {kKickA});  // alone in the lobby: nobody to choose
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
