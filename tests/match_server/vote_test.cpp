// The map vote at the server: two players vote (or not, or change their vote,
// or one leaves before the end), and the vote's end names the map with the most
// votes of those still present (and tells the tallies again when a voter
// leaves); a tie goes to the map offered first.
#include <gtest/gtest.h>

#include <memory>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;

struct Case {
  const char* what;
  std::vector<int> first, second;  // the slots each player sends, in order
  bool firstLeaves;                // the first player leaves before the vote ends
  int map;                         // the map the vote ends with
};

TEST(MatchVote, TheMostVotedMapWinsAndATieGoesToTheFirstOffered) {
  const Case cases[] = {
      {"a vote each for the last and the middle map", {2}, {1}, false, 5},
      {"a vote each for the middle and the first map", {1}, {0}, false, 4},
      {"both for the last map", {2}, {2}, false, 6},
      {"nobody votes", {}, {}, false, 4},
      {"a changed vote counts once, as changed", {1, 2}, {2}, false, 6},
      {"the vote of a player who left is not counted", {2, 2}, {1}, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::ServerProcess server({"--no-udp", "--bots", "0", "--countdown", "0.2", "--vote", "1.5", "--select", "30",
                                   "--vote-maps", "4,5,6"});
    ASSERT_TRUE(server.running());
    auto first = std::make_unique<orvtest::RawPeer>();
    orvtest::RawPeer second;
    ASSERT_TRUE(first->Connect(server.port()) && first->JoinLobby("first") != 0) << server.Log();
    ASSERT_TRUE(second.Connect(server.port()) && second.JoinLobby("second") != 0) << server.Log();
    quelnet::Message m;
    ASSERT_TRUE(first->WaitFor(msg::kVoteStarts, &m)) << server.Log();
    ASSERT_TRUE(second.WaitFor(msg::kVoteStarts, &m)) << server.Log();
    for (int slot : c.first) first->SendMessage(msg::kVote, {slot});
    for (int slot : c.second) second.SendMessage(msg::kVote, {slot});
    if (c.firstLeaves) {
      // The server has counted the votes once the second player hears the tally of all of them.
      size_t votes = c.first.size() + c.second.size();
      for (size_t i = 0; i < votes; ++i) ASSERT_TRUE(second.WaitFor(msg::kVoteTally, &m)) << server.Log();
      first.reset();
      // The tallies are told again without the vote of the player who left.
      ASSERT_TRUE(second.WaitFor(msg::kVoteTally, &m)) << server.Log();
      ASSERT_EQ(m.fields.size(), 3u);
      EXPECT_EQ(m.fields[0].value.i, 0);
      EXPECT_EQ(m.fields[1].value.i, 1);
      EXPECT_EQ(m.fields[2].value.i, 0);
    }
    ASSERT_TRUE(second.WaitFor(msg::kVoteResult, &m, 8000)) << server.Log();
    ASSERT_EQ(m.fields.size(), 2u);
    EXPECT_EQ(m.fields[1].value.i, c.map) << server.Log();
  }
}

}  // namespace

// With --wait-votes a long vote ends a second after the last player of the
// round has voted, and not before: well before the vote's time is up.
TEST(MatchVote, WaitingForVotesEndsTheVoteAtTheLastOne) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "1", "--countdown", "0.2", "--vote", "60", "--select", "30",
                                 "--vote-maps", "4,5,6", "--wait-votes"});
  ASSERT_TRUE(server.running());
  orvtest::RawPeer first, second;
  ASSERT_TRUE(first.Connect(server.port()) && first.JoinLobby("first") != 0) << server.Log();
  ASSERT_TRUE(second.Connect(server.port()) && second.JoinLobby("second") != 0) << server.Log();
  quelnet::Message m;
  ASSERT_TRUE(first.WaitFor(msg::kVoteStarts, &m)) << server.Log();
  ASSERT_TRUE(second.WaitFor(msg::kVoteStarts, &m)) << server.Log();
  first.SendMessage(msg::kVote, {2});
  // The virtual player's vote and the first's are in; the second's is not.
  for (int tallies = 0; tallies < 2; ++tallies) ASSERT_TRUE(second.WaitFor(msg::kVoteTally, &m)) << server.Log();
  EXPECT_FALSE(second.WaitFor(msg::kVoteResult, &m, 1000)) << server.Log();
  second.SendMessage(msg::kVote, {2});
  ASSERT_TRUE(second.WaitFor(msg::kVoteResult, &m, 5000)) << server.Log();
  ASSERT_EQ(m.fields.size(), 2u);
  EXPECT_EQ(m.fields[1].value.i, 6) << server.Log();
}
