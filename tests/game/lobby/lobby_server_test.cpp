// The lobby against the real match server with three virtual players and
// short phases: the game joins, enters the lobby and sees the bots' roster,
// follows the server into the map vote, votes with the keys, and reaches
// character select on the map the tallies chose, with the killer the server
// named; a bot leaving during the vote leaves the roster and the count. The
// server's record shows the game's messages in order.
#include "game/lobby/server_session.h"

namespace {

using gametest::ServerSessionTest;
using kwl::Value;
using orvtest::ServerProcess;

constexpr int kKeyRight = 39, kKeyA = 90;

TEST_F(ServerSessionTest, FromJoinThroughTheLobbyAndTheVoteToCharacterSelect) {
  struct Case {
    const char* killer;  // the server's --killer
    bool localKiller;
    bool botLeaves;  // a virtual player leaves a second into the vote
  };
  for (const Case& c : {Case{"bot", false, false}, Case{"client", true, false}, Case{"bot", false, true}}) {
    SCOPED_TRACE(testing::Message() << c.killer << (c.botLeaves ? ", a bot leaves during the vote" : ""));
    std::vector<std::string> options = {"--bots", "3", "--countdown", "1", "--vote", "5", "--select", "30",
                                        "--vote-maps", "3,7,11", "--killer", c.killer};
    if (c.botLeaves) options.insert(options.end(), {"--fault", "bot-leaves@vote+1"});
    ServerProcess server(options);
    Room_Goto(game::room::room_menu);
    Run_ApplyRoomChange();
    game::global.character = -1;
    Join(server);
    ASSERT_TRUE(RunUntil([&] { return InLobby() && LobbyExists() && Lobby().canUse; })) << server.Log();

    // The roster: three bots with records, their icons and the local player's.
    ASSERT_TRUE(RunUntil([&] { return Roster() == 3 && Icons() == 4; })) << server.Log();
    EXPECT_EQ(Lobby().playerCnt.num().real(), 4);
    std::set<std::string> names;
    const Value players = Client().players.value();
    for (Value key = kwl::Call(kwl::kFn<"ds_map_find_first">, players); key.kindOf() != VALUE_UNDEFINED;
         key = kwl::Call(kwl::kFn<"ds_map_find_next">, players, key)) {
      const game::lobby::Record r(kwl::Place::Of(kwl::Call(kwl::kFn<"ds_map_find_value">, players, key)));
      names.insert(gametest::TextOf(r.nickname.value()));
      EXPECT_NE(r.nid.num().real(), Client().nid.num().real());
    }
    EXPECT_EQ(names, (std::set<std::string>{"bot 1", "bot 2", "bot 3"}));

    // The vote opens on the server's three maps.
    ASSERT_TRUE(RunUntil([&] { return Lobby().state == 1; })) << server.Log();
    EXPECT_EQ(Client().state.num().real(), game::client_state::kVote);
    EXPECT_EQ(Lobby().map1.num().real(), 3);
    EXPECT_EQ(Lobby().map2.num().real(), 7);
    EXPECT_EQ(Lobby().map3.num().real(), 11);
    // The keys wait for the vote screen to fade in, which the Draw event moves
    // on; a headless run draws nothing, so the fade is completed here.
    Lobby().mapFade = 1;
    ASSERT_TRUE(Press(kKeyRight));
    ASSERT_TRUE(Press(kKeyA));
    EXPECT_TRUE(Lobby().mapChose.value().truthy());

    // The end of the vote: character select on the map with the most votes
    // (a tie goes to the first offered), the votes of everyone still there counted.
    ASSERT_TRUE(RunUntil([&] { return Client().state == game::client_state::kCharSelect; })) << server.Log();
    const int others = c.botLeaves ? 2 : 3;
    EXPECT_EQ(Roster(), others);
    EXPECT_EQ(Icons(), others + 1);
    EXPECT_EQ(Lobby().playerCnt.num().real(), others + 1);
    const double votes[] = {Lobby().map1Votes.num().real(), Lobby().map2Votes.num().real(),
                            Lobby().map3Votes.num().real()};
    EXPECT_EQ(votes[0] + votes[1] + votes[2], others + 1);
    EXPECT_GE(votes[1], 1);
    const int best = int(std::max_element(votes, votes + 3) - votes);
    const int offered[] = {3, 7, 11};
    EXPECT_EQ(Client().lvlId.num().real(), offered[best]);
    EXPECT_EQ(Lobby().state.num().real(), 2);
    EXPECT_EQ(Lobby().nextMap.num().real(), offered[best]);
    if (c.localKiller) {
      EXPECT_EQ(Client().exeId.num().real(), Client().nid.num().real());
      EXPECT_EQ(game::global.character.num().real(), 0);
    } else {
      EXPECT_NE(Client().exeId.num().real(), Client().nid.num().real());
      EXPECT_EQ(game::global.character.num().real(), -1);
      const game::lobby::Record killer(kwl::Place::Of(kwl::Call(kwl::kFn<"ds_map_find_value">, players,
                                                                 Client().exeId.value())));
      EXPECT_EQ(killer.character.num().real(), 0);
    }

    server.Stop();
    const auto record = server.Record();
    EXPECT_TRUE(InOrder(ReliableIds(record), {0, 123, 119})) << server.Log();
    int voteMessages = 0;
    for (const auto& r : record) {
      EXPECT_EQ(r.verdict, "ok") << r.id;
      if (r.id != 119) continue;
      ++voteMessages;
      ASSERT_EQ(r.fields.size(), 1u);
      EXPECT_EQ(r.fields[0], "1");
    }
    EXPECT_EQ(voteMessages, 1);
    kwl::CallExtension(game::quelnet_reset);
    const game::NetClient client = Client();
    client.isConnected = false;
    client.state = -1;
    client.nid = -1;
  }
}

}  // namespace
