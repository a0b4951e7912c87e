// The map vote as the client sees it: the vote opening in the lobby, the
// running tallies and the countdown, and the end of the vote naming the map
// and the killer (from the vote, or straight from the lobby).
#include "game/lobby/lobby_fixture.h"

namespace {

using gametest::LobbyTest;
using kwl::Value;
using Bytes = std::vector<uint8_t>;

constexpr int kTick = 82;
// Ids the end of the vote is checked against. In every case below the local icon ends on
// kSurvivorSheet, even with the local player as killer, while kKillerPlaceholder goes on the icon
// of another player named killer.
constexpr int kSurvivorSheet = 532, kKillerPlaceholder = 529, kObjExe = 78;

bool LayerVisible(const char* name) {
  return kwl::Call(kwl::kFn<"layer_get_visible">, kwl::Call(kwl::kFn<"layer_get_id">, name)).truthy();
}

bool IconHidden(CInstance* icon) { return game::lobby::Icon(icon).hidden.value().truthy(); }

// Walks the lobby icons until one carries this master_id; the callback returns false once it has a
// match. The result is null for a player without an icon, and SpriteOf and the tests use it
// unchecked, so nid must have joined first.
CInstance* IconOf(int nid) {
  CInstance* client = Instance_Resolve(game::object::obj_netclient);
  kwl::Frame frame("test", client, client);
  CInstance* found = nullptr;
  kwl::With(kwl::ObjectRef(game::lobby::object::obj_lobby_icon), [&](CInstance* icon) {
    if (game::lobby::Icon(icon).master_id == nid) found = icon;
    return found == nullptr;
  });
  return found;
}

double SpriteOf(int nid) { return game::lobby::Icon(IconOf(nid)).sprite_index.num().real(); }

class MapVote : public LobbyTest {
 protected:
  // The local player and two others in the lobby, the vote opened on maps 4, 9 and 20.
  void OpenVote() {
    for (const Bytes& m : {Entered(), Joined(7, "a", 3), Joined(8, "b", 6)}) Deliver(m);
    // Has to follow Joined(8), which brings the icon. The value 600 is a marker: the end of the
    // vote must leave it alone, as player 8 is never the killer here.
    game::lobby::Icon(IconOf(8)).sprite_index = 600;  // the look a survivor's pick gave it
    Deliver(VoteStarts(4, 9, 20));
  }
};

TEST_F(MapVote, TheVoteOpensOnThreeMaps) {
  OpenVote();
  const game::lobby::Lobby lobby = Controller();
  EXPECT_EQ(Client().state.num().real(), game::client_state::kVote);
  EXPECT_EQ(lobby.state.num().real(), 1);
  EXPECT_EQ(lobby.map1.num().real(), 4);
  EXPECT_EQ(lobby.map2.num().real(), 9);
  EXPECT_EQ(lobby.map3.num().real(), 20);
  for (int nid : {kLocalId, 7, 8}) EXPECT_TRUE(IconHidden(IconOf(nid))) << nid;
  for (const char* layer : {"Pelcoin1", "Pelcoin2", "Background"}) EXPECT_FALSE(LayerVisible(layer)) << layer;
}

TEST_F(MapVote, AVoteOnAMapOutsideTheRegistryOrRelayedIsNotOpened) {
  // One bad map is enough to refuse the whole vote, in whichever position: 20 is accepted in
  // OpenVote, 21 is not. The relayed message names three valid maps, so only its being relayed can
  // be the reason it is ignored.
  for (const Bytes& m : {VoteStarts(4, 21, 0), VoteStarts(255, 1, 2), Relayed(VoteStarts(1, 2, 3))}) {
    Deliver(m);
    EXPECT_EQ(Client().state.num().real(), game::client_state::kLobby);
    EXPECT_EQ(Controller().state.num().real(), 0);
    EXPECT_TRUE(LayerVisible("Background"));
  }
}

TEST_F(MapVote, TalliesShowWhatTheServerCounted) {
  OpenVote();
  struct Case {
    Bytes message;
    double votes[3];
  };
  // The cases run in order on one lobby. Tallies replace the counts rather than add to them: map 1
  // goes from 1 back to 0 in the third case. The relayed case therefore expects the numbers of the
  // case before it.
  const Case cases[] = {
      {Tallies(1, 0, 0), {1, 0, 0}},
      {Tallies(1, 1, 1), {1, 1, 1}},        // a three-way tie
      {Tallies(0, 2, 1), {0, 2, 1}},        // a vote changed
      {Relayed(Tallies(3, 3, 3)), {0, 2, 1}},
      {Tallies(2, 2, 0), {2, 2, 0}},        // a tie after a player left
  };
  for (const Case& c : cases) {
    Deliver(c.message);
    const game::lobby::Lobby lobby = Controller();
    EXPECT_EQ(lobby.map1Votes.num().real(), c.votes[0]);
    EXPECT_EQ(lobby.map2Votes.num().real(), c.votes[1]);
    EXPECT_EQ(lobby.map3Votes.num().real(), c.votes[2]);
  }
}

TEST_F(MapVote, TheLastThreeSecondsTickAndGrow) {
  OpenVote();
  struct Case {
    int seconds;
    double scale;
    bool tick;
  };
  // The threshold lies between 4 and 3, and 0 still ticks. The scale is read at its full 1.5
  // because shrinking it back is the work of the Draw event.
  for (const Case& c : {Case{20, 1, false}, Case{4, 1, false}, Case{3, 1.5, true}, Case{2, 1.5, true},
                        Case{1, 1.5, true}, Case{0, 1.5, true}}) {
    SCOPED_TRACE(c.seconds);
    // Without this, the tick of the previous second could still be playing and pass for this
    // one's.
    Silence();
    Deliver(VoteTimer(c.seconds));
    EXPECT_EQ(Controller().voteTimer.num().real(), c.seconds);
    EXPECT_EQ(Controller().countScale.num().real(), c.scale);
    EXPECT_EQ(Playing(kTick), c.tick);
  }
}

TEST_F(MapVote, TheEndOfTheVoteNamesTheMapAndTheKiller) {
  struct Case {
    const char* what;
    bool vote;  // through the vote, else straight from the lobby
    int killer;
    double character, exeCharacter;  // the globals afterwards (both were 3 and 2 before)
    double killerRecordCharacter;   // record 7's character
    double killerSprite;             // icon 7's sprite
  };
  // A -1 in killerSprite means that icon 7 keeps the sprite it had; in the other columns it is the
  // value expected. After a vote both globals are cleared, then a local killer gets character 0: 3
  // and 2 become 0 and -1. Straight from the lobby, exeCharacter stays 2 and character changes
  // only for a local killer.
  const Case cases[] = {
      {"the local player, after the vote", true, kLocalId, 0, -1, -1, -1},
      {"another player, after the vote", true, 7, -1, -1, 0, kKillerPlaceholder},
      {"a player not in the roster, after the vote", true, 99, -1, -1, -1, -1},
      {"the local player, from the lobby", false, kLocalId, 0, 2, -1, -1},
      {"another player, from the lobby", false, 7, 3, 2, 0, kKillerPlaceholder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    if (c.vote) {
      OpenVote();
    } else {
      for (const Bytes& m : {Entered(), Joined(7, "a", 3), Joined(8, "b", 6)}) Deliver(m);
      game::lobby::Icon(IconOf(8)).sprite_index = 600;
    }
    const double sprite7 = SpriteOf(7);
    // Set after the vote has opened and just before the end is delivered, so that any change seen
    // below comes from the Chosen message and not from the vote's start.
    game::global.character = 3;
    game::global.exeCharacter = 2;
    Deliver(Chosen(c.killer, 12));
    const game::NetClient client = Client();
    EXPECT_EQ(client.state.num().real(), game::client_state::kCharSelect);
    EXPECT_EQ(client.lvlId.num().real(), 12);
    // The killer's id is stored even when nobody in the roster has it, as with 99; no record or
    // icon is changed for it then.
    EXPECT_EQ(client.exeId.num().real(), c.killer);
    EXPECT_EQ(Controller().state.num().real(), 2);
    EXPECT_EQ(Controller().nextMap.num().real(), 12);
    EXPECT_EQ(game::global.character.num().real(), c.character);
    EXPECT_EQ(game::global.exeCharacter.num().real(), c.exeCharacter);
    if (c.killer == kLocalId) {
      EXPECT_EQ(game::global.player.num().real(), kObjExe);
    }
    EXPECT_EQ(game::lobby::Record(kwl::Place::Of(RecordOf(7))).character.num().real(), c.killerRecordCharacter);
    EXPECT_EQ(SpriteOf(kLocalId), kSurvivorSheet);
    EXPECT_EQ(SpriteOf(7), c.killerSprite < 0 ? sprite7 : c.killerSprite);
    if (c.killer == 7) {
      // The 3 that player 7 joined with: the placeholder replaces the sprite but keeps the frame.
      EXPECT_EQ(game::lobby::Icon(IconOf(7)).image_index.num().real(), 3);
    }
    EXPECT_EQ(SpriteOf(8), 600);
    for (int nid : {kLocalId, 7, 8}) EXPECT_FALSE(IconHidden(IconOf(nid))) << nid;
    EXPECT_EQ(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(game::lobby::object::obj_lobby_white)).num().real(), 1);
  }
}

TEST_F(MapVote, AnEndNamingNoMapOrRelayedChangesNothing) {
  OpenVote();
  // Player 7 is in the roster, so an accepted message would set its record's character to 0; the
  // -1 below shows that the refusal comes before any of the work. Map 3 is valid, which leaves
  // relaying as the only ground for the last one.
  for (const Bytes& m : {Chosen(7, 21), Chosen(7, 65535), Relayed(Chosen(7, 3))}) {
    Deliver(m);
    EXPECT_EQ(Client().state.num().real(), game::client_state::kVote);
    EXPECT_EQ(Controller().state.num().real(), 1);
    EXPECT_EQ(game::lobby::Record(kwl::Place::Of(RecordOf(7))).character.num().real(), -1);
  }
}

}  // namespace
