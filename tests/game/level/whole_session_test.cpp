// A whole online session with the game's own code in every phase: the default
// data file run in this process against orvolith-match-server with three
// virtual players and short phases, from the join through the lobby, the vote,
// character select, loading, the match and the results back to the lobby. The
// server's record shows what the game sent, in order.
#include "game/level/whole_session.h"
#include "game/net/net.h"
#include "runtime/platform/memory_manager.h"

namespace {

using namespace sessiontest;

TEST_F(WholeSessionRun, GoesFromTheLobbyThroughAMatchAndItsResultsBackToTheLobby) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot"});
  const Seen seen = Play(options);
  EXPECT_TRUE(seen.lobby);
  EXPECT_TRUE(seen.vote);
  EXPECT_TRUE(seen.select);
  EXPECT_TRUE(seen.match);
  // The server gave the local survivor a character.
  EXPECT_GE(seen.character, 1);
  EXPECT_TRUE(seen.mapRoom);
  EXPECT_TRUE(seen.level);
  EXPECT_TRUE(seen.clock);
  // The three virtual players are the other records of the survivor list.
  EXPECT_EQ(seen.survivorIcons, 3);
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.card);
  const std::vector<int> ids = SentIds(m_record);
  // Identity, lobby entered, results asked for, lobby entered again.
  EXPECT_TRUE(InOrder(ids, {0, 123, 135, 123})) << testing::PrintToString(ids) << m_log;
  // On the map the survivor sent its state on the unreliable channel, and
  // none once it had asked for the results (it had left the map by then).
  // The server reads its stream and its datagrams in turn, so a state sent
  // just before the request may be read just after it, in the same moment.
  constexpr long long kSameMoment = 250;
  int states = 0;
  long long askedAt = -1;
  for (const RecordLine& r : m_record) {
    EXPECT_EQ(r.verdict, "ok") << r.id;
    if (askedAt < 0 && r.channel == 'R' && r.id == 135) askedAt = r.ms;
    if (r.channel == 'U' && r.id == 106) {
      ++states;
      EXPECT_TRUE(askedAt < 0 || r.ms - askedAt <= kSameMoment)
          << "a player state " << r.ms - askedAt << " ms after the results were asked for";
    }
  }
  EXPECT_GT(states, 0) << m_log;
  CheckStateStream(m_record, seen, m_log);
}

// A client whose frames stall as the results screen opens (a loaded machine
// decoding its pictures) longer than the results last still shows them for
// their length in its own frames: the server waits for its keep-alives
// instead of sending it to the lobby by the server's clock alone.
TEST_F(WholeSessionRun, AClientThatStallsOnTheResultsScreenStillShowsTheResults) {
  std::vector<std::string> options = kShortPhases;  // results of 3 seconds
  options.insert(options.end(), {"--killer", "bot"});
  bool stalled = false;
  int framesWithCards = 0;
  const Seen seen = Play(options, [&] {
    if (!InRoom(lv::room_results)) return;
    if (!stalled) {
      stalled = true;
      std::this_thread::sleep_for(std::chrono::seconds(4));
      return;
    }
    if (Count(lv::object::obj_results_icon) > 0) ++framesWithCards;
  });
  EXPECT_TRUE(seen.backInLobby);
  // Two of the three seconds at 60 frames a second, at the least.
  EXPECT_GE(framesWithCards, 120) << m_log;
}

TEST_F(WholeSessionRun, TheLocalPlayerCanBeTheKiller) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "client"});
  const Seen seen = Play(options);
  EXPECT_TRUE(seen.select);
  EXPECT_TRUE(seen.match);
  EXPECT_EQ(seen.character, 0);
  EXPECT_TRUE(seen.results);
  const std::vector<int> ids = SentIds(m_record);
  EXPECT_TRUE(InOrder(ids, {0, 123, 135, 123})) << testing::PrintToString(ids) << m_log;
  CheckStateStream(m_record, seen, m_log);
}

// The player's own choices in a round: the ready flag and the vote through the
// lobby's keys, then the pick, a ring taken and the escape on the game's send
// path, as its select screen, rings and exit ring send them. The server's
// answers reach the game: the map voted for, the character picked, the escape
// (the player object leaves), and the results with the ring and the escape.
TEST_F(WholeSessionRun, ThePlayersVotePickRingAndEscapeReachTheServerAndItsAnswersTheGame) {
  GiveAchievementsTheirTable();
  ServerProcess server({"--bots", "2", "--bots-passive", "--killer", "bot", "--seed", "7", "--countdown", "3", "--vote", "20", "--wait-votes",
                        "--select", "2", "--load-timeout", "30", "--match", "8", "--exit", "4", "--end-pause", "1",
                        "--results", "3", "--rings", "3", "--vote-maps", "4,7,6"});
  Join(server);
  constexpr int kReady = 104, kVote = 119, kPick = 117, kTakeRing = 92, kEscape = 121, kResultsReady = 135,
                kIdentity = 0, kBackToLobby = 123, kPalette = 131;
  bool readied = false, picked = false, tookRing = false, escaped = false, inLobby = false, backInLobby = false,
       results = false;
  double character = -2, lobbyMembers = -1;
  int sinceEscape = 0;
  bool matchSeen = false;
  double ownPing = -1;
  std::set<int> peerPings;
  std::map<int, double> botPicks;
  std::vector<int> bots;  // the virtual players, once the lobby lists them
  struct Card {
    std::string nick;
    double type, rings;
  };
  std::vector<Card> cards;
  const auto watch = [&] {
    if (Release()) return;
    const double state = State();
    if (state == 0 && InRoom(game::room::room_lobby) && Count(game::object::obj_lobby) > 0) {
      inLobby = true;
      lobbyMembers = std::max(lobbyMembers, kwl::Call(kwl::kFn<"ds_map_size">, Client().players.value()).num().real());
      backInLobby = backInLobby || results;
      if (bots.empty()) {
        const std::string log = server.Log();
        for (size_t at = log.find("virtual player "); at != std::string::npos; at = log.find("virtual player ", at + 1))
          bots.push_back(std::atoi(log.c_str() + at + 15));
        if (bots.size() != 2) bots.clear();
      }
      const game::lobby::Lobby lobby(kwl::Place::Target(game::object::obj_lobby));
      if (!readied && lobby.state == game::lobby::lobby_state::kGathering && lobby.canUse.value().truthy()) {
        Tap(game::global.KeyA.value());
        readied = true;
      }
    }
    if (VoteScreenOpen()) {
      const game::lobby::Lobby lobby(kwl::Place::Target(game::object::obj_lobby));
      Tap(lobby.mapChosen == 1 ? game::global.KeyA.value() : game::global.KeyRight.value());
    }
    if (state == 2 && !picked) {
      Send(kPick, {{game::buf::kU8, 2}});
      picked = true;
    }
    if (state == 3) {
      // The server's own ping for this player replaces a value it never sends.
      if (!matchSeen) Client().ping = -1;
      matchSeen = true;
      ownPing = std::max(ownPing, Client().ping.num().real());
      const kwl::Value pings = Client().pings.value();
      for (int bot = 0; bot < 2; ++bot)
        if (bots.size() == 2 && kwl::Call(kwl::kFn<"ds_map_exists">, pings, bots[size_t(bot)]).truthy())
          peerPings.insert(bots[size_t(bot)]);
      // The virtual players' picks, as their records keep them.
      for (int bot : bots) {
        const kwl::Value record = kwl::Call(kwl::kFn<"ds_map_find_value">, Client().players.value(), bot);
        struct Pick : kwl::View {
          using View::View;
          Field<"character"> character{*this};
        };
        if (kwl::Call(kwl::kFn<"is_struct">, record).truthy()) botPicks[bot] = Pick(kwl::Place::Of(record)).character.num().real();
      }
      if (game::global.character.num().real() >= 0) character = game::global.character.num().real();
      if (Client().isServerReady.value().truthy() && !Client().gameEnds.value().truthy()) {
        if (!tookRing) {
          Send(kTakeRing, {{game::buf::kU8, 0}, {game::buf::kU16, 1}});
          tookRing = true;
        }
        // Asked again now and then until the exit opens and the answer comes.
        if (!escaped && ++sinceEscape % 30 == 0) Send(kEscape, {});
      }
      escaped = escaped || (tookRing && !kwl::instance_exists(game::global.player.value()));
    }
    if (state == 4 && InRoom(lv::room_results)) {
      results = true;
      cards.clear();
      kwl::Frame frame("test", nullptr, nullptr);
      kwl::With(kwl::ObjectRef(lv::object::obj_results_icon), [&](CInstance* i) {
        const lv::ResultsCard card(i);
        cards.push_back({gametest::TextOf(card.nick.value()), card.type.num().real(), card.rings.num().real()});
        return true;
      });
    }
  };
  EXPECT_TRUE(RunUntil([&] { return backInLobby; }, 90, watch)) << server.Log();
  Release();
  const int nid = int(Client().nid.num().real());
  server.Stop();
  const std::vector<RecordLine> record = server.Record();
  const std::string log = server.Log();

  EXPECT_TRUE(inLobby);
  EXPECT_EQ(lobbyMembers, 2);  // the two virtual players
  // The vote went to slot 1, the map the server then chose; the killer is virtual.
  EXPECT_NE(log.find("vote over: map 7, killer "), std::string::npos) << log;
  EXPECT_EQ(log.find("vote over: map 7, killer " + std::to_string(nid) + "\n"), std::string::npos) << log;
  EXPECT_EQ(character, 2) << log;
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  EXPECT_TRUE(escaped) << log;
  // Asked again and again, answered once.
  const std::string escapedLine = "] player " + std::to_string(nid) + " escaped";
  const size_t escapedAt = log.find(escapedLine);
  EXPECT_NE(escapedAt, std::string::npos) << log;
  EXPECT_EQ(log.find(escapedLine, escapedAt + 1), std::string::npos) << log;
  // One real player: the survivors' win is not counted.
  EXPECT_NE(log.find("survivors win\n"), std::string::npos) << log;
  // The server's pings: this player's own, and the virtual players'.
  EXPECT_GE(ownPing, 0);
  EXPECT_EQ(peerPings.size(), 2u) << log;
  // The virtual survivor's pick reached its record: a survivor, not the one
  // picked here; the virtual killer's record names the killer.
  ASSERT_EQ(botPicks.size(), 2u) << log;
  std::multiset<double> picks;
  for (auto [bot, pick] : botPicks) picks.insert(pick);
  EXPECT_EQ(picks.count(0), 1u);
  for (double pick : picks) {
    if (pick == 0) continue;
    EXPECT_GE(pick, 1);
    EXPECT_LE(pick, 6);
    EXPECT_NE(pick, 2);
  }
  EXPECT_TRUE(results);
  // One card for each player; the local one with its ring and its escape.
  ASSERT_EQ(cards.size(), 3u) << log;
  const std::string nick = gametest::TextOf(game::global.nickname.value());
  int own = 0;
  for (const Card& c : cards) {
    if (c.nick != nick) continue;
    ++own;
    EXPECT_EQ(c.type, 3);  // the escaped survivor's full portrait
    EXPECT_EQ(c.rings, 1);
  }
  EXPECT_EQ(own, 1) << nick;
  // What the server received from the game, in order, all of it accepted.
  for (const RecordLine& r : record) EXPECT_EQ(r.verdict, "ok") << r.id;
  const std::vector<int> ids = SentIds(record);
  EXPECT_TRUE(InOrder(ids, {kIdentity, kBackToLobby, kReady, kVote, kPick, kPalette, kTakeRing, kEscape,
                            kResultsReady, kBackToLobby}))
      << testing::PrintToString(ids) << log;
  int votes = 0;
  for (const RecordLine& r : record) {
    if (r.id != kVote) continue;
    ++votes;
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0], "1");
  }
  EXPECT_EQ(votes, 1);
  bool keepAlive = false, states = false;
  for (const RecordLine& r : record) {
    keepAlive = keepAlive || (r.channel == 'U' && r.id == 109);
    states = states || (r.channel == 'U' && r.id == 106);
  }
  EXPECT_TRUE(keepAlive);
  EXPECT_TRUE(states);
}

// One whole session per character and ending: each survivor once, each killer
// with both endings. Every run is a ctest entry of its own (they run side by
// side); one takes about 21 s on two busy cores.
struct SessionCase {
  const char* name;
  int survivor;    // 1..6; 0: the local player is the killer
  int killerKind;  // the local killer's kind 0..3
  bool killerWins;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

const SessionCase kSessionCases[] = {
    {"Tails_KillerWins", 1, -1, true},        {"Knuckles_SurvivorsEscape", 2, -1, false},
    {"Eggman_KillerWins", 3, -1, true},       {"Amy_SurvivorsEscape", 4, -1, false},
    {"Cream_KillerWins", 5, -1, true},        {"Sally_SurvivorsEscape", 6, -1, false},
    {"Exe_KillerWins", 0, 0, true},           {"Exe_SurvivorsEscape", 0, 0, false},
    {"Chaos_KillerWins", 0, 1, true},         {"Chaos_SurvivorsEscape", 0, 1, false},
    {"Exetior_KillerWins", 0, 2, true},       {"Exetior_SurvivorsEscape", 0, 2, false},
    {"Exeller_KillerWins", 0, 3, true},       {"Exeller_SurvivorsEscape", 0, 3, false},
};

class EveryCharacterSession : public WholeSessionRun, public testing::WithParamInterface<SessionCase> {
 protected:
  // Whether the sprites shown on the map are all of the character's table
  // (survivors: player_anims and its demon form; killers: player_exesanims), at
  // least one of them.
  static bool ShownWithItsOwnSprites(const Seen& seen, const SessionCase& c) {
    struct Tables : kwl::View {
      Tables() : View(kwl::Place::Global()) {}
      Field<"player_anims"> player_anims{*this};
      Field<"player_eanims"> player_eanims{*this};
      Field<"player_exesanims"> player_exesanims{*this};
    };
    kwl::Frame frame("test", nullptr, nullptr);
    std::set<double> own;
    const auto add = [&](const kwl::Value& map, int key) {
      const kwl::Value sprites = kwl::Call(kwl::kFn<"ds_map_find_value">, map, key);
      for (int i = 0; i < int(kwl::array_length(sprites).real()); ++i)
        own.insert(kwl::array_get(sprites, i).num().real());
    };
    if (c.survivor == 0) {
      add(Tables().player_exesanims.value(), c.killerKind);
    } else {
      add(Tables().player_anims.value(), c.survivor);
      add(Tables().player_eanims.value(), c.survivor);
    }
    for (double sprite : seen.playerSprites)
      if (own.count(sprite) == 0) return false;
    return !seen.playerSprites.empty();
  }
  struct Wins : kwl::View {
    Wins() : View(kwl::Place::Target(game::object::obj_achivements)) {}
    Field<"survWins"> survWins{*this};
    Field<"exeWins"> exeWins{*this};
  };
};

TEST_P(EveryCharacterSession, PlaysToTheEndingAndBackToTheLobby) {
  const SessionCase& c = GetParam();
  const bool killer = c.survivor == 0;
  std::vector<std::string> options = kShortPhases;
  // The virtual survivors end the match themselves when the exit opens (all
  // dead: the killer's win; escaped: the survivors'), except that a living
  // local survivor keeps a killer's win from happening: the server declares it.
  options.insert(options.end(), {"--killer", killer ? "client" : "bot", "--counted", "yes", "--bots-at-exit",
                                 c.killerWins ? "die" : "escape"});
  // The ending screen shows between the match's end and the results: a client
  // that stalls over the default second reads both in one step and never has a
  // frame with the ending (a sanitizer build on two busy cores did).
  options.insert(options.end(), {"--end-pause", "4"});
  if (!killer && c.killerWins) options.insert(options.end(), {"--end", "killer"});
  if (killer) {
    options.insert(options.end(), {"--client-killer-kind", std::to_string(c.killerKind)});
  } else {
    options.insert(options.end(), {"--client-survivor", std::to_string(c.survivor)});
  }
  const Wins wins;
  wins.survWins = 0;
  wins.exeWins = 0;
  const Seen seen = Play(options);
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_EQ(seen.character, c.survivor);
  if (killer) {
    EXPECT_EQ(seen.exeCharacter, c.killerKind);
  }
  // The local player was shown with the sprites of its own animation table.
  EXPECT_TRUE(ShownWithItsOwnSprites(seen, c)) << testing::PrintToString(seen.playerSprites);
  // The ending screen of the local side, and the end of the match on the map.
  const double screen = killer ? (c.killerWins ? 895 : 427) : (c.killerWins ? 427 : 827);
  EXPECT_EQ(seen.endingSprite, screen) << m_log;
  // The survivors' win takes every player's controls; the killer's win only the killer's.
  EXPECT_EQ(seen.controlsTaken, killer || !c.killerWins);
  // A survivor's camera ends on the killer.
  if (!killer) {
    EXPECT_TRUE(seen.cameraOnKiller);
  }
  // The counted win is the winner's, the survivor's only when it made it.
  EXPECT_EQ(wins.exeWins.num().real(), killer && c.killerWins ? 1 : 0);
  EXPECT_EQ(wins.survWins.num().real(), !killer && !c.killerWins ? 1 : 0);
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
  // The results read as the match went: the winner's banner and music, the
  // killer's portrait, and each virtual survivor's card as its match ended
  // (died: the grey icon at no health; escaped: the full portrait in white).
  EXPECT_EQ(seen.resultCode, c.killerWins ? 0 : 1) << m_log;
  EXPECT_TRUE(seen.resultMusic);
  ASSERT_EQ(seen.cards.size(), 4u) << m_log;
  const std::string nick = gametest::TextOf(game::global.nickname.value());
  constexpr double kWhite = 16777215, kGrey = 8421504;
  for (const Seen::Card& card : seen.cards) {
    SCOPED_TRACE(card.nick);
    if (card.type == 0) {
      if (killer) { EXPECT_EQ(card.icon, lv::sprite::spr_killer_portrait[c.killerKind]); }
      EXPECT_GE(card.icon, lv::sprite::spr_killer_portrait[0]);
      EXPECT_LE(card.icon, lv::sprite::spr_killer_portrait[3]);
      EXPECT_EQ(card.blend, kWhite);
    } else if (card.nick != nick) {
      EXPECT_EQ(card.type, c.killerWins ? 2 : 3);
      EXPECT_EQ(card.icon, c.killerWins ? lv::sprite::spr_hud_health : lv::sprite::spr_lobby_survivors);
      EXPECT_EQ(card.blend, c.killerWins ? kGrey : kWhite);
    } else {
      // The local survivor lived to the end of the match.
      EXPECT_EQ(card.type, 3);
      EXPECT_EQ(card.icon, lv::sprite::spr_lobby_survivors);
      EXPECT_EQ(card.frame, c.survivor - 1 + 2);
      EXPECT_EQ(card.blend, kWhite);
    }
  }
  const std::vector<int> ids = SentIds(m_record);
  EXPECT_TRUE(InOrder(ids, {0, 123, 135, 123})) << testing::PrintToString(ids) << m_log;
  // Against a local killer the virtual survivors ended the match before its time.
  if (killer) {
    EXPECT_NE(m_log.find("match over (no survivor left in play)"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find(c.killerWins ? " died" : " escaped"), std::string::npos) << m_log;
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, EveryCharacterSession, testing::ValuesIn(kSessionCases),
                         [](const testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

// Ten matches on the maps whose objects hold sounds, emitters and structures,
// each followed by the player's way back to the menu (a restart of the game):
// the resources the runner counts stand where they stood at the menu before
// the first, and the memory line the runner prints at each start stays within
// a few MB of its first.
class RestartSession : public WholeSessionRun {
 protected:
  static int64_t MemoryLine() {
    int64_t used = 0;
    MemoryManager::ReportUsage(
        [](void* user, const char* key, int64_t value) {
          if (std::string(key) == "totalUsed") *static_cast<int64_t*>(user) = value;
        },
        &used, true);
    return used;
  }
  // The live resources of each kind, as the runner's resource counts give them.
  static std::map<std::string, double> Counts() {
    kwl::Frame frame("test", nullptr, nullptr);
    const kwl::Value info = kwl::Call(kwl::kFn<"debug_event">, "ResourceCounts", true);
    std::map<std::string, double> counts;
    for (const char* kind : {"listCount", "mapCount", "gridCount", "queueCount", "stackCount", "priorityCount",
                             "bufferCount", "vertexBufferCount", "audioEmitterCount", "partSystemCount",
                             "partTypeCount", "partEmitterCount", "surfaceCount", "timeSourceCount"}) {
      counts[kind] = kwl::Call(kwl::kFn<"variable_struct_get">, info, kind).num().real();
    }
    return counts;
  }
  // Frames until the menu shows, the player's keys pressed now and then: X
  // leaves the lobby, the confirm key the message that the server has gone.
  void BackToTheMenu(bool confirm) {
    int frame = 0;
    ASSERT_TRUE(RunUntil([&] {
      if (!Release() && ++frame % 10 == 0)
        Tap(confirm && frame % 20 == 0 ? game::global.KeyA.value() : game::global.KeyB.value());
      return InRoom(game::room::room_menu);
    }, 60));
    Release();
    // A few frames of the menu: its first frame draws the application surface anew.
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] { return ++frames > 10; }));
  }
};

TEST_F(RestartSession, TenMatchesAndRestartsLeaveTheCountsAndTheMemoryLevel) {
  // HauntDream (doors, crystal), DarkTower (sisi, tails doll), YouCantRun
  // (smoke areas), LimpCity (sound emitters).
  const int maps[] = {17, 16, 4, 5};
  ASSERT_TRUE(RunUntil([&] { return InRoom(game::room::room_menu); }, 60));
  int frames = 0;
  ASSERT_TRUE(RunUntil([&] { return ++frames > 10; }));
  const int64_t start = MemoryLine();
  const std::map<std::string, double> counts = Counts();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("match " + std::to_string(round + 1) + " on map " + std::to_string(maps[round % 4]));
    std::vector<std::string> options = kShortPhases;
    for (size_t i = 0; i + 1 < options.size(); ++i)
      if (options[i] == "--map") options[i + 1] = std::to_string(maps[round % 4]);
    options.insert(options.end(), {"--killer", "bot"});
    const Seen seen = Play(options);
    ASSERT_TRUE(seen.match);
    ASSERT_NO_FATAL_FAILURE(BackToTheMenu(true));
    EXPECT_EQ(Counts(), counts);
    EXPECT_LT(MemoryLine() - start, 3 << 20) << start << " at the first menu";
  }
}
}  // namespace
