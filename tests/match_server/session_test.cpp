// A whole session on the real server process, played by one scripted client through
// the built extension, with two virtual players: admission, lobby, countdown, vote,
// character select, match (rings, exit, escape, state relays, clock, pings), end,
// results and back to the lobby. Asserts the ordered messages each side received.
// The game's own code plays whole sessions too (tests/game/level, the state streams
// over datagrams both ways among them); this one stays for the choices the game
// makes only from a player's input (a vote, a pick, a ring taken, an escape) and
// for the exact messages the client received.
#include <gtest/gtest.h>

#include <map>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/drive.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using matchclient::ClientChoices;
using matchclient::ScriptedClient;

TEST(MatchSession, OneClientPlaysAWholeRoundWithVirtualPlayers) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "2", "--killer", "bot", "--seed", "7", "--countdown", "0.5",
                                 "--vote", "1", "--select", "1.5", "--match", "4", "--exit", "2.5", "--end-pause",
                                 "0.5", "--results", "1", "--rings", "3", "--vote-maps", "4,5,6"});
  ASSERT_TRUE(server.running());
  orvtest::LibraryTransport transport;
  ClientChoices choices;
  choices.nickname = "solo";
  choices.vote = 1;
  choices.survivor = 2;
  choices.take_ring = 1;
  ScriptedClient client(transport, choices);
  ASSERT_TRUE(client.Join("127.0.0.1", server.port()));

  // Through the round and back into the lobby.
  bool back = orvtest::StepUntil(
      {&client}, [&] { return client.states_visited().size() >= 7 && client.state() == 0 && client.Count(3, msg::kLobbyEntered) == 2; },
      30);
  ASSERT_TRUE(back) << "states " << orvtest::Join(client.states_visited()) << "; received "
                    << orvtest::Join(client.Ids(3)) << "\nlog:\n" << server.Log();
  EXPECT_EQ(client.error_code(), -1);
  EXPECT_EQ(client.states_visited(), (std::vector<int>{-1, 0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(client.character(), 2);

  // What the client received, in order.
  const std::vector<int> milestones = {
      msg::kIdentityRequest, msg::kAdmission, msg::kLobbyEntered, msg::kLobbyMember, msg::kKillerChance,
      msg::kLobbyCountdown, msg::kVoteStarts, msg::kVoteTimer, msg::kVoteTally, msg::kVoteResult,
      msg::kSelectTimer, msg::kPickSurvivor, msg::kMatchStarts, msg::kServerReady, msg::kRingUpdate,
      msg::kMatchClock, msg::kRingCollected, msg::kExitRing, msg::kEscapeConfirmed, msg::kEndSurvivors,
      msg::kGotoResults, msg::kResultRecord, msg::kSendToLobby, msg::kLobbyEntered};
  std::vector<int> reliable = client.Ids(3);
  EXPECT_TRUE(orvtest::InOrder(milestones, reliable)) << orvtest::Join(reliable);
  EXPECT_EQ(client.Count(3, msg::kLobbyMember), 2 * 2);  // the two virtual players, at each lobby entry
  EXPECT_EQ(client.Count(3, msg::kRingUpdate), 3 + 1);  // three placed, one taken
  EXPECT_EQ(client.Count(3, msg::kEscapeConfirmed), 1);  // asked every step, answered once
  EXPECT_EQ(client.Count(3, msg::kResultRecord), 3);
  // Both virtual players picked; their palettes came after the server was ready.
  EXPECT_EQ(client.Count(3, msg::kPickOther), 2);
  EXPECT_EQ(client.Count(3, msg::kPlayerPalette), 4);

  for (const matchclient::Received& r : client.received()) {
    if (r.event == 3 && r.id == msg::kVoteResult) {
      EXPECT_NE(r.message.fields[0].value.i, client.nid());       // a virtual killer
      EXPECT_EQ(r.message.fields[1].value.i, 5);                  // the map voted for (slot 1)
    }
    if (r.event == 3 && r.id == msg::kEndSurvivors) {
      EXPECT_EQ(r.message.fields[0].value.i, 0);  // not counted: one real player
    }
    if (r.event == 3 && r.id == msg::kResultRecord && r.message.fields[0].value.s == "solo") {
      EXPECT_EQ(r.message.fields[5].value.i, 1);  // escaped
      EXPECT_EQ(r.message.fields[6].value.i, 1);  // one ring
    }
  }
  // Unreliable: the virtual players' state streams with their ids, and pings.
  std::map<int, int> state_from;
  for (const matchclient::Received& r : client.received())
    if (r.event == 4 && r.id == msg::kPlayerState) ++state_from[int(r.message.fields[0].value.i)];
  EXPECT_EQ(state_from.size(), 2u);
  for (auto [nid, n] : state_from) EXPECT_GT(n, 60) << "from " << nid;
  EXPECT_GT(client.Count(4, msg::kOwnPing), 0);
  EXPECT_GT(client.Count(4, msg::kPeerPing), 0);

  // What the server received from the client, in order, all of it accepted.
  ASSERT_EQ(server.Stop(), 0);
  std::vector<int> got;
  for (const orvtest::RecordLine& line : server.Record()) {
    EXPECT_EQ(line.verdict, "ok") << line.id;
    if (got.empty() || got.back() != line.id) got.push_back(line.id);
  }
  const std::vector<int> sent = {msg::kIdentity, msg::kReturnToLobby, msg::kReady, msg::kVote,
                                 msg::kPickSurvivorRequest, msg::kPlayerState, msg::kPlayerPalette, msg::kTakeRing,
                                 msg::kEscape, msg::kResultsReady, msg::kReturnToLobby};
  EXPECT_TRUE(orvtest::InOrder(sent, got)) << orvtest::Join(got);
  bool keepalive = false;
  for (const orvtest::RecordLine& line : server.Record()) keepalive = keepalive || line.id == msg::kKeepAlive;
  EXPECT_TRUE(keepalive);
}

}  // namespace
