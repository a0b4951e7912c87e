// The in-match dispatcher: which ids have a case, what an id without one (or
// without a written handler) leaves alone, the flag byte, the result the poll
// loop sees, and the handler bound as a global function at start-up.
#include <algorithm>
#include <set>

#include "game/net/net_fixture.h"
#include "game/net/net_match.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

// The ids the match handles, as the server's messages number them.
const std::set<int> kMatchIds = {138, 122, 43, 88, 73, 74, 72, 70, 139, 69, 84, 46, 68, 100, 49, 67,
                                 66,  56,  55, 54, 51, 50, 52, 53, 60,  61, 96, 62, 63, 93,  64, 107,
                                 108, 44,  57, 58, 125, 47, 48, 41, 45, 32, 36, 37, 30, 29, 27, 33,
                                 26,  132, 78, 77, 131, 28, 116, 112, 111, 115, 114, 35, 133};

class MatchDispatchTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().isServerReady = false;
  }
  // Where the reliable dispatch left the receive buffer's read position.
  double ReadPosition() { return kwl::Call(kwl::kFn<"buffer_tell">, Client().buffer.value()).num().real(); }
};

TEST_F(MatchDispatchTest, EveryIdHasAtMostOneCaseAndOnlyTheMatchIdsHaveOne) {
  std::set<int> seen;
  for (int k = 0; k < game::kMatchCases; ++k) {
    const int id = game::MatchCaseId(k);
    EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
    EXPECT_EQ(game::MatchCaseOf(Value(id)), k) << id;
  }
  EXPECT_EQ(seen, kMatchIds);
  for (int id = 0; id < 256; ++id) {
    if (kMatchIds.count(id) == 0) { EXPECT_EQ(game::MatchCaseOf(Value(id)), -1) << id; }
  }
  // Ids compare as the script compares numbers; a string is no id.
  EXPECT_EQ(game::MatchCaseOf(Value(26.0000001)), game::MatchCaseOf(Value(26)));
  EXPECT_EQ(game::MatchCaseOf(Value("26")), -1);
  EXPECT_EQ(game::MatchCaseOf(Value()), -1);
}

TEST_F(MatchDispatchTest, IdsWithoutAWrittenHandlerReadNothingAndChangeNothing) {
  // Every id whose handler is not yet written, and every id without a case:
  // false for the poll loop, the read position just after the id.
  const std::set<int> handled = {26, 27, 28, 29, 30, 32, 33, 35, 36, 37, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53,
                                 54, 55, 56, 57, 58, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70, 72, 73, 74, 77, 78, 84, 88,
                                 93, 96, 100, 107, 108, 111, 112, 114, 115, 116, 122, 125, 131, 132, 133, 138, 139};
  for (int id = 0; id < 256; ++id) {
    if (handled.count(id) != 0 || id == 3 || id == 4 || id == 8 || id == 15 || id == 21 || id == 31) continue;
    SCOPED_TRACE(id);
    for (uint8_t flag : {0, 1}) {
      EXPECT_FALSE(Deliver({flag, uint8_t(id), 1, 2, 3, 4, 5, 6}));
      EXPECT_EQ(ReadPosition(), 2);
    }
  }
  EXPECT_FALSE(Client().isServerReady.value().truthy());
  EXPECT_EQ(Message(TcpBuffer()).size(), 0u);
}

TEST_F(MatchDispatchTest, ServerReadyIsIgnoredWhenRelayedAndTakenTwiceInOrder) {
  EXPECT_FALSE(Deliver({1, 26}));
  EXPECT_FALSE(Client().isServerReady.value().truthy());
  EXPECT_FALSE(Deliver({0, 26}));
  EXPECT_TRUE(Client().isServerReady.value().truthy());
  EXPECT_FALSE(Deliver({0, 26}));
  EXPECT_TRUE(Client().isServerReady.value().truthy());
}

TEST_F(MatchDispatchTest, OutsideTheMatchTheDispatcherIsNotReached) {
  for (int state : {0, 1, 2, 4}) {
    Client().state = state;
    Deliver({0, 26});
    EXPECT_FALSE(Client().isServerReady.value().truthy()) << state;
  }
}

TEST_F(MatchDispatchTest, TheGlobalFunctionRunsTheHandlerWithMissingArgumentsUndefined) {
  const Value bound = kwl::Call(kwl::kFn<"variable_global_get">, "net_state_game");
  ASSERT_TRUE(kwl::Call(kwl::kFn<"is_method">, bound).truthy());
  const Value buffer = Client().buffer.value();
  const Value result = Run([&] {
    CInstance* client = Instance_Resolve(game::object::obj_netclient);
    return kwl::CallMethodOn(client, bound, buffer, 26, 0);
  });
  EXPECT_FALSE(result.truthy());
  EXPECT_TRUE(Client().isServerReady.value().truthy());
  // No id, no flag: no case, nothing read.
  EXPECT_FALSE(Run([&] { return game::net_state_game(buffer); }).truthy());
  EXPECT_FALSE(Run([&] { return game::net_state_game(); }).truthy());
}

}  // namespace
