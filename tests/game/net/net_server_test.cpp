// The game's own code against the real match server: the default data file
// with its network extension, run headless in this process frame by frame,
// joins orvolith-match-server (started by the test on a free port of
// 127.0.0.1), identifies, enters the lobby and meets each fault the server can
// inject. The server's record of received messages shows what the game sent.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "game/instances.h"
#include "game/lobby/server_session.h"
#include "game/killers/exeller.h"
#include "game/net/net_fixture.h"
#include "game/puppets/puppet.h"
#include "game/stage/stage.h"
#include "match_server/raw_peer.h"
#include "match_server/server_process.h"
#include "runtime/input/input_query.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/run/frame.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_menu_waiting_KeyPress_13(CInstance* self, CInstance* other);

namespace {

constexpr int kResultsRoom = 22;

using gametest::TextOf;
using kwl::Value;
using orvtest::ServerProcess;

class GameAgainstServer : public gametest::ServerSessionTest {
 protected:
  // Frames until `done` holds; false when it never does within 15 s.
  bool RunUntil(const std::function<bool()>& done) { return ServerSessionTest::RunUntil(done, 15); }

 public:
  using ServerSessionTest::InLobby;
  bool InErrorRoom() { return g_CurrentRoomIndex == game::room::room_message; }
  static int Count(const std::vector<orvtest::RecordLine>& record, int id, char channel = 0) {
    int n = 0;
    for (const auto& r : record) n += r.id == id && (channel == 0 || r.channel == channel);
    return n;
  }

  // The text of the message dialog opened last, "" when the last one opened was none.
  static std::string ShownMessage() {
    std::string text;
    Http_WithQueued(
        InputQuery_ShownId(),
        [](HTTP_REQ_CONTEXT* entry, void* out) {
          const auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(entry);
          if (dialog->kind == kDialogMessage && dialog->second != nullptr) *static_cast<std::string*>(out) = dialog->second;
        },
        &text);
    return text;
  }
  // The numbers of the virtual players in the lobby, as the server's log names them.
  static std::vector<int> BotNids(const ServerProcess& server) {
    std::vector<int> nids;
    const std::string log = server.Log();
    const std::string mark = "virtual player ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      const size_t end = log.find('\n', at);
      if (log.substr(at, end - at).find(" in the lobby") != std::string::npos)
        nids.push_back(std::atoi(log.c_str() + at + mark.size()));
    }
    return nids;
  }
  bool HasPlayer(int nid) {
    return kwl::Call(kwl::kFn<"ds_map_exists">, Client().players.value(), nid).truthy();
  }

  // The number of the first virtual player, as the server's log names it.
  static int BotNid(const ServerProcess& server) {
    const std::string log = server.Log();
    const std::string mark = "virtual player ";
    const size_t at = log.find(mark);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + mark.size());
  }

  // A match as the game enters it once the server starts loading: the client
  // in the match state with its local survivor, the level controller, and the
  // killer's puppet and record. The character select and the map room give
  // these in the whole game; here they stand in for it where nothing made them.
  void EnterMatch(int killerNid, int local = 1) {
    const game::NetClient client = Client();
    client.state = game::client_state::kMatch;
    client.isReady = true;
    client.exeId = local == 0 ? client.nid.value() : Value(killerNid);
    if (!kwl::instance_exists(kwl::ObjectRef(kLevel))) Instance_CreateDepth(kLevel, 0, nullptr, nullptr, 0, 0);
    if (!kwl::instance_exists(game::global.player.value())) {
      // The local player's own object matters little here: a survivor stands in.
      const int32_t object = local == 3 ? kEgg : kTails;
      Instance_CreateDepth(object, 0, nullptr, nullptr, 400, 200);
      game::global.player = kwl::ObjectRef(object);
      game::global.character = local;
      game::global.exeCharacter = local == 0 ? 0 : -1;
    }
    const Value players = client.players.value();
    const int other = local == 0 ? 1 : 0;  // the virtual player's character
    if (!kwl::Call(kwl::kFn<"ds_map_exists">, players, killerNid).truthy()) {
      kwl::Call(kwl::kFn<"ds_map_set">, players, killerNid,
                kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", killerNid, "character", other, "nickname", "bot"));
    }
    if (KillerPuppet(killerNid) == nullptr) {
      CInstance* puppet = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
      struct Record : kwl::View {
        using View::View;
        Field<"master_id"> master_id{*this};
        Field<"character"> character{*this};
        Field<"x"> x{*this};
      };
      kwl::Frame frame("test", puppet, puppet);
      Record(puppet).master_id = killerNid;
      Record(puppet).character = other;
      Record(puppet).x = kUnmoved;
    }
  }
  // The puppet of that player, or null.
  static CInstance* KillerPuppet(int nid) {
    CInstance* found = nullptr;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(game::object::obj_player_puppet), [&](CInstance* i) {
      struct Master : kwl::View {
        using View::View;
        Field<"master_id"> master_id{*this};
      };
      if (Master(i).master_id == nid) found = i;
      return found == nullptr;
    });
    return found;
  }
  static double PuppetX(CInstance* puppet) {
    struct At : kwl::View {
      using View::View;
      Field<"x"> x{*this};
    };
    return At(puppet).x.num().real();
  }
  static constexpr int32_t kLevel = 123, kTails = 272, kEgg = 72;
  static constexpr double kUnmoved = -12345;
  // A server whose only virtual player is the killer and whose round starts at
  // once and lasts long.
  static std::vector<std::string> MatchOptions(std::vector<std::string> more = {}) {
    std::vector<std::string> o = {"--bots", "1", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                  "--select", "0.2", "--load-timeout", "1", "--match", "120", "--seed", "3",
                                  "--bots-passive"};
    o.insert(o.end(), more.begin(), more.end());
    return o;
  }
  // Joins, picks that survivor (0: the killer the server made it, or none),
  // and enters the match when the server starts loading it.
  bool JoinMatch(const ServerProcess& server, int* bot, int local = 1) {
    Join(server);
    if (!RunUntil([&] { return InLobby(); })) return false;
    if (local > 0 && local != 1) {
      if (!RunUntil([&] { return server.Log().find("-> select") != std::string::npos; })) return false;
      Send(kPickSurvivor, {local});
    }
    if (!RunUntil([&] { return server.Log().find("-> loading") != std::string::npos; })) return false;
    *bot = BotNid(server);
    // A script error here fails the test with its message.
    Run([&] {
      EnterMatch(*bot, local);
      return Value();
    });
    return true;
  }
  // A reliable message sent by the game's own send path, u16 fields after the
  // id (a u8 for the survivor pick).
  void Send(int id, std::initializer_list<int> fields) {
    Run([&] {
      const Value b = game::cpacket_tcp(id);
      for (int f : fields) game::BufferWrite(b, id == kPickSurvivor ? game::buf::kU8 : game::buf::kU16, f);
      return game::send_server_tcp(b);
    });
  }
  static constexpr int kPickSurvivor = 117;

};

TEST_F(GameAgainstServer, JoinsIdentifiesAndEntersTheLobby) {
  ServerProcess server({});
  Join(server);
  ASSERT_TRUE(RunUntil([&] { return InLobby(); })) << server.Log();
  // Give the lobby's own messages (chance among them) time to arrive.
  ASSERT_TRUE(RunUntil([&] { return Client().chance == 100; })) << server.Log();
  EXPECT_TRUE(Client().isConnected.value().truthy());
  EXPECT_GT(Client().nid.num().real(), 0);
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  server.Stop();
  const auto record = server.Record();
  bool identified = false;
  for (const auto& r : record) {
    if (r.id != 0) continue;
    identified = true;
    EXPECT_EQ(r.verdict, "ok");
    ASSERT_GE(r.fields.size(), 8u);
    EXPECT_EQ(r.fields[0], "1101");
    EXPECT_EQ(r.fields[1], "-1");
    // The settings' default nickname, "\player /<n>", as the record quotes it.
    EXPECT_EQ(r.fields[2].rfind("\"\\\\player /", 0), 0u) << r.fields[2];
  }
  EXPECT_TRUE(identified) << server.Log();
  EXPECT_EQ(Count(record, 123), 1) << server.Log();
  for (const auto& r : record) EXPECT_EQ(r.verdict, "ok") << r.id;
}

TEST_F(GameAgainstServer, EachInjectedFaultEndsAsTheGameSays) {
  struct Case {
    const char* fault;
    std::function<bool(GameAgainstServer&)> ended;
    std::function<void(GameAgainstServer&)> check;
  };
  const Case cases[] = {
      {"error=the server is going down@lobby", [](GameAgainstServer& t) { return t.InErrorRoom(); },
       [](GameAgainstServer&) {
         EXPECT_EQ(game::global.errorCode.num().real(), 1);
         // The server's own words reach the player in the message dialog.
         EXPECT_EQ(ShownMessage(), "the server is going down");
       }},
      {"close=7@lobby", [](GameAgainstServer& t) { return t.InErrorRoom(); },
       [](GameAgainstServer&) { EXPECT_EQ(game::global.errorCode.num().real(), 7); }},
      {"refuse",
       [](GameAgainstServer& t) { return t.Client().nid > 0; },
       [](GameAgainstServer& t) {
         EXPECT_EQ(t.Client().state.num().real(), -1);
         EXPECT_EQ(g_CurrentRoomIndex, game::room::room_waiting);
       }},
      {"redirect@lobby",
       [](GameAgainstServer& t) { return !t.Client().isConnected && !(t.Client().want_lobby == -1); },
       [](GameAgainstServer& t) {
         EXPECT_EQ(t.Client().port.num().real(), t.Client().want_lobby.num().real());
         EXPECT_EQ(TextOf(t.Client().ip.value()), "127.0.0.1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ServerProcess server({"--fault", c.fault});
    game::global.errorCode = -1;
    Room_Goto(game::room::room_menu);
    Run_ApplyRoomChange();
    Join(server);
    EXPECT_TRUE(RunUntil([&] { return c.ended(*this); })) << server.Log();
    c.check(*this);
    // The next case starts from a fresh connection: the error room's message
    // is dismissed as a player does (the game starts afresh), other endings are
    // reset here.
    if (InErrorRoom()) {
      Run([] { return game::net_reset(); });
      Run_ApplyRoomChange();
      continue;
    }
    kwl::CallExtension(game::quelnet_reset);
    const game::NetClient client = Client();
    ASSERT_NE(Instance_Resolve(game::object::obj_netclient), nullptr);
    client.isConnected = false;
    client.state = -1;
    client.nid = -1;
    client.want_lobby = -1;
  }
}

TEST_F(GameAgainstServer, APlayerLeavingTheLobbyLeavesItsRecord) {
  ServerProcess server({"--bots", "2", "--countdown", "60", "--fault", "bot-leaves@lobby+0.5"});
  Join(server);
  std::vector<int> bots;
  ASSERT_TRUE(RunUntil([&] {
    bots = BotNids(server);
    return InLobby() && bots.size() == 2 && HasPlayer(bots[0]) && HasPlayer(bots[1]);
  })) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return !HasPlayer(bots[0]) || !HasPlayer(bots[1]); })) << server.Log();
  // The one that left by the server's word, and only it.
  const std::string log = server.Log();
  const int gone = HasPlayer(bots[0]) ? bots[1] : bots[0];
  EXPECT_NE(log.find("virtual player " + std::to_string(gone) + " "), std::string::npos);
  const size_t left = log.find(" left (");
  ASSERT_NE(left, std::string::npos) << log;
  const size_t line = log.rfind('\n', left);
  EXPECT_NE(log.substr(line, left - line).find("virtual player " + std::to_string(gone) + " "), std::string::npos)
      << log;
  EXPECT_NE(log.find("fault: a virtual player leaves"), std::string::npos);
  // No error, still in the lobby.
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  EXPECT_TRUE(InLobby());
}

TEST_F(GameAgainstServer, ARedirectConnectsAgainAskingForThatLobby) {
  ServerProcess server({"--bots", "1", "--countdown", "60", "--fault", "redirect=0@lobby"});
  Join(server);
  const auto Identities = [&] {
    std::vector<orvtest::RecordLine> lines;
    for (const auto& r : server.Record())
      if (r.id == 0) lines.push_back(r);
    return lines;
  };
  ASSERT_TRUE(RunUntil([&] { return Identities().size() == 2 && InLobby(); })) << server.Log();
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  const auto identities = Identities();
  // A second connection, asking for the lobby it was sent to; the device id
  // stays out of the record.
  EXPECT_NE(identities[0].peer, identities[1].peer);
  ASSERT_GE(identities[1].fields.size(), 4u);
  EXPECT_EQ(identities[0].fields[1], "-1");
  EXPECT_EQ(identities[1].fields[1], std::to_string(server.port()));
  EXPECT_EQ(identities[1].fields[3], "*");
}

TEST_F(GameAgainstServer, AServerThatStopsEndsTheGameInTheErrorRoomWithNine) {
  ServerProcess server({"--bots", "1", "--countdown", "60"});
  Join(server);
  ASSERT_TRUE(RunUntil([&] { return InLobby(); })) << server.Log();
  server.Stop();
  ASSERT_TRUE(RunUntil([&] { return InErrorRoom(); })) << server.Log();
  EXPECT_EQ(game::global.errorCode.num().real(), 9);
}

TEST_F(GameAgainstServer, PlaysAMatchOverTheStreamAndDatagrams) {
  ServerProcess server(MatchOptions());
  int killer = -1;
  ASSERT_TRUE(JoinMatch(server, &killer)) << server.Log();
  ASSERT_GT(killer, 0) << server.Log();
  // The first state the game sends tells the server its map is in: the match
  // starts and the server says it is ready.
  ASSERT_TRUE(RunUntil([&] { return Client().isServerReady.value().truthy(); })) << server.Log();
  // The killer's state stream moves its puppet.
  ASSERT_TRUE(RunUntil([&] {
    CInstance* puppet = KillerPuppet(killer);
    return puppet != nullptr && PuppetX(puppet) != kUnmoved;
  })) << server.Log();
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  EXPECT_EQ(Client().state.num().real(), game::client_state::kMatch);
  // Datagrams reached the game: its silence count was set back while frames ran.
  int frames = 0;
  ASSERT_TRUE(RunUntil([&] { return ++frames > 120; }));
  EXPECT_GT(Client().udp_timeout.num().real(), 200);
  EXPECT_FALSE(InErrorRoom());
}

TEST_F(GameAgainstServer, PalettesGoOutOnTheReadySignalAndOthersReachTheirPuppets) {
  ServerProcess server(MatchOptions());
  int killer = -1;
  ASSERT_TRUE(JoinMatch(server, &killer)) << server.Log();
  // The player's palette, chosen after the lobby's start reset it.
  game::global.palleteName = "blue";
  Value from = kwl::Call(kwl::kFn<"@@NewKwLArray@@">), to = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  for (int32_t k = 0; k < 4; ++k) {
    kwl::array_set(from, k, Value(k == 0 || k == 3 ? 1 : 0));
    kwl::array_set(to, k, Value(k == 0 ? 0 : k == 1 ? 0.5 : 1));
  }
  game::global.palleteFrom = from;
  game::global.palleteTo = to;
  ASSERT_TRUE(RunUntil([&] { return Client().isServerReady.value().truthy(); })) << server.Log();
  // The virtual killer's palette (one colour each way) reaches its puppet.
  const auto Components = [](const Value& list) {
    std::vector<double> out;
    if (!kwl::Call(kwl::kFn<"is_array">, list).truthy()) return out;
    for (int32_t k = 0; k < int32_t(kwl::array_length(list).real()); ++k) {
      out.push_back(std::round(kwl::array_get(list, k).num().real() * 255));
    }
    return out;
  };
  ASSERT_TRUE(RunUntil([&] {
    CInstance* puppet = KillerPuppet(killer);
    return puppet != nullptr && Components(game::Puppet(puppet).toPallete.value()).size() == 4;
  })) << server.Log();
  const game::Puppet puppet(KillerPuppet(killer));
  EXPECT_EQ(TextOf(puppet.palleteName.value()), "default");
  EXPECT_EQ(Components(puppet.fromPallete.value()), (std::vector<double>{255, 0, 0, 255}));
  EXPECT_EQ(Components(puppet.toPallete.value()), (std::vector<double>{0, 127, 255, 255}));
  // The killer's palette coming back says nothing of when the game's own reach the
  // server: on a loaded machine they may still be on the way.
  const auto PaletteLines = [&] {
    int n = 0;
    for (const auto& r : server.Record()) n += r.id == 131;
    return n;
  };
  ASSERT_TRUE(RunUntil([&] { return PaletteLines() >= 2; })) << server.Log();
  server.Stop();
  // The game's own two palette messages, as the server read them.
  std::vector<std::vector<std::string>> palettes;
  for (const auto& r : server.Record()) {
    if (r.id != 131) continue;
    EXPECT_EQ(r.verdict, "ok");
    EXPECT_EQ(r.channel, 'R');
    palettes.push_back(r.fields);
  }
  const std::string nid = std::to_string(int(Client().nid.num().real()));
  // Bytes as the record quotes them: below 0x20 and 0x7f escaped, others as they are.
  const std::vector<std::vector<std::string>> expected = {
      {"1", nid, "\"blue\"", "\"\xff\\x00\\x00\xff\""},
      {"0", nid, "\"blue\"", "\"\\x00\\x7f\xff\xff\""},
  };
  EXPECT_EQ(palettes, expected);
}

TEST_F(GameAgainstServer, UnreliableSilenceInAMatchEndsWithErrorFour) {
  ServerProcess server(MatchOptions({"--fault", "udp-silence@match"}));
  int killer = -1;
  ASSERT_TRUE(JoinMatch(server, &killer)) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return InErrorRoom(); })) << server.Log();
  EXPECT_EQ(game::global.errorCode.num().real(), 4);
  EXPECT_NE(server.Log().find("fault: unreliable messages stop"), std::string::npos);
}

TEST_F(GameAgainstServer, APlayerLeavingTheMatchTakesItsPuppetAndRecord) {
  ServerProcess server(MatchOptions({"--fault", "bot-leaves@match+1"}));
  int killer = -1;
  ASSERT_TRUE(JoinMatch(server, &killer)) << server.Log();
  ASSERT_NE(KillerPuppet(killer), nullptr);
  const Value players = Client().players.value();
  ASSERT_TRUE(RunUntil([&] { return !kwl::Call(kwl::kFn<"ds_map_exists">, players, killer).truthy(); }))
      << server.Log();
  EXPECT_EQ(KillerPuppet(killer), nullptr);
  EXPECT_NE(server.Log().find("fault: a virtual player leaves"), std::string::npos);
  // A player leaving is no error for the game.
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  EXPECT_FALSE(InErrorRoom());
}

// Stage objects the players ask for: who may ask, what the round is told, and
// that a catch counts once however often it is reported.
TEST_F(GameAgainstServer, TheEggCharactersTrackIsPlacedAndClosedByTheServerOnce) {
  ServerProcess server(MatchOptions({"--select", "1"}));
  int killer = -1;
  ASSERT_TRUE(JoinMatch(server, &killer, 3)) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return Client().isServerReady.value().truthy(); })) << server.Log();
  // What the egg character's count of catches reads.
  struct Records : kwl::View {
    Records() : View(kwl::Place::Target(game::stage::object::obj_achivements)) {}
    Field<"rEggTrack"> rEggTrack{*this};
    Field<"rExeEggTrack"> rExeEggTrack{*this};
  };
  Run([&] {
    Records().rEggTrack = 0;
    Records().rExeEggTrack = 0;
    Instance_CreateDepth(game::stage::object::obj_surv_indicator, 0, nullptr, nullptr, 0, 0);
    return Value();
  });
  const double rings = game::stage::LocalPlayer(kwl::Place::Of(game::global.player.value())).rings.num().real();
  Send(85, {10, 20});  // a survivor asks for the killer's ring: refused
  Send(79, {640, 320});  // as the egg's special asks
  Send(79, {700, 330});
  ASSERT_TRUE(RunUntil([&] { return gametest::InstancesOf(game::stage::object::obj_eggtrack).size() == 2; })) << server.Log();
  int first = -1, second = -1;
  for (CInstance* i : gametest::InstancesOf(game::stage::object::obj_eggtrack)) {
    const game::stage::EggTrack track(i);
    if (track.x.num().real() == 640) {
      EXPECT_EQ(track.y.num().real(), 320);
      first = track.nid.value().integer();
    } else {
      EXPECT_EQ(track.x.num().real(), 700);
      EXPECT_EQ(track.y.num().real(), 330);
      second = track.nid.value().integer();
    }
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(first, second);
  // Two reports of the same catch (two players on it before the answer came),
  // one of a track never placed, and a take of a ring never placed.
  Send(80, {first});
  Send(80, {first});
  Send(80, {7});
  Send(94, {1});
  // A third track: the server answers in order, so once it is here every
  // answer to the reports above has come too. The server's word closed the
  // caught track only (its closing animation removes it).
  Send(79, {800, 340});
  const auto Tracks = [&] {
    std::vector<int> nids;
    for (CInstance* i : gametest::InstancesOf(game::stage::object::obj_eggtrack)) {
      nids.push_back(game::stage::EggTrack(i).nid.value().integer());
    }
    std::sort(nids.begin(), nids.end());
    return nids;
  };
  ASSERT_TRUE(RunUntil([&] { return Tracks().size() == 2 && Tracks()[0] == second; })) << server.Log();
  // Counted once, as a catch started by a player other than the killer.
  EXPECT_EQ(Records().rExeEggTrack.num().real(), 1);
  EXPECT_EQ(Records().rEggTrack.num().real(), 0);
  EXPECT_TRUE(gametest::InstancesOf(game::stage::object::obj_blackring).empty());
  EXPECT_EQ(game::stage::LocalPlayer(kwl::Place::Of(game::global.player.value())).rings.num().real(), rings);
  server.Stop();
  const auto record = server.Record();
  EXPECT_EQ(Count(record, 79), 3);
  EXPECT_EQ(Count(record, 80), 3);
  for (const auto& r : record) EXPECT_EQ(r.verdict, "ok") << r.id;
}

TEST_F(GameAgainstServer, OnlyTheKillerGetsABlackRingPlacedAndTheKillerCannotTakeIt) {
  ServerProcess server(MatchOptions({"--killer", "client"}));
  int survivor = -1;
  ASSERT_TRUE(JoinMatch(server, &survivor, 0)) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return Client().isServerReady.value().truthy(); })) << server.Log();
  Send(79, {100, 100});  // a survivor's request from the killer: refused
  Send(85, {700, 250});
  Send(85, {800, 250});
  ASSERT_TRUE(RunUntil([&] { return gametest::InstancesOf(game::stage::object::obj_blackring).size() == 2; })) << server.Log();
  std::vector<std::vector<double>> placed;
  for (CInstance* i : gametest::InstancesOf(game::stage::object::obj_blackring)) {
    const game::stage::BlackRing ring(i);
    placed.push_back({ring.nid.num().real(), ring.x.num().real(), ring.y.num().real()});
  }
  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed, (std::vector<std::vector<double>>{{1, 700, 250}, {2, 800, 250}}));
  // Messages keep their order: a track for the refused request would be here.
  EXPECT_TRUE(gametest::InstancesOf(game::stage::object::obj_eggtrack).empty());
  // The killer touching its own ring: it stays, for everyone. A third ring
  // comes after any answer to the touch.
  Send(94, {1});
  Send(85, {900, 250});
  ASSERT_TRUE(RunUntil([&] { return gametest::InstancesOf(game::stage::object::obj_blackring).size() != 2; })) << server.Log();
  EXPECT_EQ(gametest::InstancesOf(game::stage::object::obj_blackring).size(), 3u);
}

// A revival run by the server: another survivor (a bare connection) asks for
// the game's downed player until the server brings it back; the game's own
// handlers show the revival on its indicator, restore the player and report it.
TEST_F(GameAgainstServer, AnotherSurvivorRevivesTheLocalPlayerThroughTheServer) {
  ServerProcess server(MatchOptions({"--min-players", "2"}));
  orvtest::RawPeer other;
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(other.Connect(server.port()));
  ASSERT_NE(other.JoinLobby("reviver"), 0) << server.Log();
  int killer = -1;
  ASSERT_TRUE(JoinMatch(server, &killer)) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return Client().isServerReady.value().truthy(); })) << server.Log();
  struct Downed : kwl::View {
    using View::View;
    Field<"hp"> hp{*this};
    Field<"isDead"> isDead{*this};
    Field<"revivalTimes"> revivalTimes{*this};
    Field<"reviveObj"> reviveObj{*this};
    Field<"show"> show{*this};
  };
  const Downed local(kwl::Place::Of(game::global.player.value()));
  const Value indicator = local.reviveObj.value();
  ASSERT_TRUE(kwl::instance_exists(indicator));
  // Down, as the game's instant kill leaves the player and reports it.
  Run([&] {
    local.hp = 0;
    local.isDead = true;
    const Value b = game::cpacket_tcp(120);
    game::BufferWrite(b, game::buf::kBool, true);
    game::BufferWrite(b, game::buf::kU8, 0);
    return game::send_server_tcp(b);
  });
  const int nid = int(Client().nid.num().real());
  bool shown = false;
  ASSERT_TRUE(RunUntil([&] {
    other.SendMessage(quelnet::msg::kRevive, {nid, 0});
    shown = shown || (kwl::instance_exists(indicator) && Downed(kwl::Place::Of(indicator)).show.value().truthy());
    return local.revivalTimes == 1;
  })) << server.Log();
  EXPECT_TRUE(shown);
  EXPECT_EQ(local.hp.num().real(), 40);
  EXPECT_FALSE(local.isDead.value().truthy());
  EXPECT_FALSE(kwl::instance_exists(indicator));
  quelnet::Message credit;
  EXPECT_TRUE(other.WaitFor(quelnet::msg::kReviveCredit, &credit)) << server.Log();
  server.Stop();
  // The game's death report, then its report of coming back.
  std::vector<std::vector<std::string>> reports;
  for (const auto& r : server.Record())
    if (r.id == 120 && r.nid == unsigned(nid)) reports.push_back(r.fields);
  EXPECT_EQ(reports, (std::vector<std::vector<std::string>>{{"1", "0"}, {"0", "0"}}));
}

}  // namespace

// A client refused while a round of virtual players runs sits in the waiting
// room: it sees the round's players and clock, chats, goes to the round's
// results with the others and plays the next round.
TEST_F(GameAgainstServer, ARefusedClientWaitsThroughTheRoundAndPlaysTheNext) {
  ServerProcess server({"--bots", "2", "--bots-passive", "--min-players", "0", "--fault", "refuse", "--killer", "bot", "--skip-vote",
                        "--countdown", "0",
                        "--select", "0.2", "--load-timeout", "1", "--match", "5", "--end-pause", "0.5",
                        "--results", "0.5", "--seed", "5"});
  Join(server);
  struct Screen : kwl::View {
    Screen() : View(kwl::Place::Target(game::object::obj_menu_waiting)) {}
    Field<"players"> players{*this};
    Field<"timeFrame"> timeFrame{*this};
    Field<"chatMsg"> chatMsg{*this};
    Field<"chatMode"> chatMode{*this};
  };
  ASSERT_TRUE(RunUntil([&] {
    return g_CurrentRoomIndex == game::room::room_waiting && Client().nid > 0 &&
           Client().state == game::client_state::kPending && kwl::instance_exists(kwl::ObjectRef(game::object::obj_menu_waiting)) &&
           kwl::Call(kwl::kFn<"ds_map_size">, Screen().players.value()) >= 2 && Screen().timeFrame > 0;
  })) << server.Log();
  // A chat line typed on the waiting screen reaches the server.
  CInstance* screen = Instance_Resolve(game::object::obj_menu_waiting);
  Run([&] {
    Screen().chatMode = true;
    Screen().chatMsg = "anyone";
    kwl_Object_obj_menu_waiting_KeyPress_13(screen, screen);
    return Value();
  });
  // The round ends: its results, then the lobby, then the next round.
  ASSERT_TRUE(RunUntil([&] { return Client().state == game::client_state::kResults; })) << server.Log();
  EXPECT_EQ(g_CurrentRoomIndex, kResultsRoom);
  ASSERT_TRUE(RunUntil([&] { return InLobby(); })) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return Client().state >= game::client_state::kCharSelect; })) << server.Log();
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  server.Stop();
  const auto record = server.Record();
  EXPECT_EQ(Count(record, 126), 1) << server.Log();
  for (const auto& r : record) EXPECT_EQ(r.verdict, "ok") << r.id;
  EXPECT_NE(server.Log().find("round 2 with 3 players"), std::string::npos) << server.Log();
}

// The exeller's clones through the server: the game's requests (86, 87) are
// answered with message 69, whose handler makes the clones, fills and frees
// the killer's slots and takes the killer to a used clone.
TEST_F(GameAgainstServer, TheServerAnswersTheExellersCloneRequests) {
  ServerProcess server(MatchOptions({"--killer", "client", "--client-killer-kind", "3"}));
  int survivor = -1;
  ASSERT_TRUE(JoinMatch(server, &survivor, 0)) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return Client().isServerReady.value().truthy(); })) << server.Log();
  constexpr int32_t kClone = 79;
  // The local killer's stand-in keeps the exeller's slots (and the
  // invisibility its player state reads).
  const game::Killer local(kwl::Place::Of(game::global.player.value()));
  Run([&] {
    game::global.exeCharacter = 3;
    local.invisTimer = 0;
    Value slots;
    kwl::array_set(slots, 0, -1);
    kwl::array_set(slots, 1, -1);
    local.clones = slots;
    local.cloneCount = 0;
    local.cloneTimer = 0;
    return Value();
  });
  const auto Place = [&](int x, int y, int scale) {
    Run([&] {
      const Value b = game::cpacket_tcp(86, false);
      game::BufferWrite(b, game::buf::kU16, x);
      game::BufferWrite(b, game::buf::kU16, y);
      game::BufferWrite(b, game::buf::kS8, scale);
      return game::send_server_tcp(b);
    });
  };
  Place(640, 320, -1);
  Place(700, 330, 1);
  ASSERT_TRUE(RunUntil([&] { return gametest::InstancesOf(kClone).size() == 2; })) << server.Log();
  const auto Slot = [&](int k) { return kwl::array_get(local.clones.value(), k).num().real(); };
  EXPECT_EQ(Slot(0), 1);
  EXPECT_EQ(Slot(1), 2);
  EXPECT_EQ(local.cloneCount.num().real(), 2);
  // The use of the second: the killer stands where it stood, its slot is free.
  Send(87, {2});
  ASSERT_TRUE(RunUntil([&] { return gametest::InstancesOf(kClone).size() == 1; })) << server.Log();
  EXPECT_EQ(local.x.num().real(), 700);
  EXPECT_EQ(local.y.num().real(), 330);
  EXPECT_EQ(Slot(1), -1);
  EXPECT_EQ(local.cloneCount.num().real(), 1);
  EXPECT_EQ(local.cloneTimer.num().real(), 1800);
  EXPECT_EQ(game::ExellerClone(gametest::InstancesOf(kClone)[0]).nid.num().real(), 1);
  server.Stop();
  const auto record = server.Record();
  EXPECT_EQ(Count(record, 86), 2);
  EXPECT_EQ(Count(record, 87), 1);
  for (const auto& r : record) EXPECT_EQ(r.verdict, "ok") << r.id;
}
