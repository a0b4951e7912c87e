// Fixture of whole online sessions: the default data file run in this process
// against orvolith-match-server with virtual players and short phases, from the
// join through the lobby, the vote, character select, loading, the match and
// the results back to the lobby. The game draws on the tests' device (no window
// of its own): the lobby leaves for the map from its Draw GUI event, which runs
// only with a device. `Play` plays one session and tells what it showed on the
// way; the server's record shows what the game sent, in order.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "game/game_device.h"
#include "game/lobby/lobby.h"
#include "game/level/level_fixture.h"
#include "match_server/server_process.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/input/input_state.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"

namespace sessiontest {

using orvtest::RecordLine;
using orvtest::ServerProcess;
namespace lv = game::level;

// Phase lengths in seconds: long enough for a slow machine to see every
// phase, short enough for a test. The vote waits for the players' votes
// (`Play` votes as soon as the vote opens): its opening frame
// prefetches three maps' pictures, which on a loaded machine may outlast a
// short vote, whose end would then come in the same frame. The match waits
// for the client's map to load (the server starts it as soon as it has), so
// that a slow load does not eat the short match. The virtual players are
// passive: no hit on them or by them changes what a session shows.
const std::vector<std::string> kShortPhases = {"--bots",   "3", "--countdown",    "1", "--vote",  "20",
                                               "--select", "2", "--load-timeout", "30", "--match", "6",
                                               "--exit",   "2", "--end-pause",    "1", "--results", "3",
                                               "--map",    "7", "--wait-votes", "--bots-passive"};

class WholeSession : public gametest::LevelTest {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    m_oldBundle = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot(ORV_BUILD_DIR "/assets/");
    LevelTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    kwl::CallExtension(game::quelnet_reset);
    LevelTest::TearDown();
    LoadSave_SetBundleRoot(m_oldBundle.c_str());
  }

  // One frame as the runner makes it; a script error fails the test.
  bool Frame() {
    try {
      Run_GameTick();
      Run_ApplyRoomChange();
    } catch (QkKwLException& e) {
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error: "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      return false;
    }
    return true;
  }
  // Frames until `done` holds, watching every frame with `watch`; false when it
  // never does within `seconds`.
  bool RunUntil(const std::function<bool()>& done, int seconds = 20,
                const std::function<void()>& watch = [] {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until || !Frame()) return false;
      watch();
      // About the runner's own pace (60 frames a second): the client counts
      // its silence timer in frames, the server its messages in time.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return true;
  }
  void Join(const ServerProcess& server) {
    ASSERT_TRUE(server.running());
    SetCosmetics(3, -1);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    Run([&] { return game::net_join(address.c_str()); });
  }
  static constexpr int kVoteMessage = 119;
  static double State() { return Client().state.num().real(); }
  // Sends a message on the game's own send path: `fields` are (type, value).
  void Send(int id, std::initializer_list<std::pair<int, int>> fields) {
    Run([&] {
      const kwl::Value b = game::cpacket_tcp(id);
      for (auto [type, value] : fields) game::BufferWrite(b, type, value);
      return game::send_server_tcp(b);
    });
  }
  // Presses `key` for one frame, as a player does: down now, up at the next
  // call of `Release`.
  void Tap(const kwl::Value& key) {
    m_held = int(key.num().real());
    IO_KeyDownCode(m_held);
  }
  // Lets go of a key tapped in the last frame; false when none was.
  bool Release() {
    if (m_held < 0) return false;
    IO_KeyUpCode(m_held);
    m_held = -1;
    return true;
  }
  // Whether the lobby's vote screen is open, takes keys and has no vote yet.
  static bool VoteScreenOpen() {
    if (State() != 1 || Count(game::object::obj_lobby) == 0) return false;
    const game::lobby::Lobby lobby(kwl::Place::Target(game::object::obj_lobby));
    return lobby.state == game::lobby::lobby_state::kVote && lobby.canUse.value().truthy() && lobby.mapFade >= 1 &&
           !lobby.mapChose.value().truthy();
  }
  // Seconds since the first call: the trace's clock.
  static double Seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  static bool InRoom(int room) { return g_CurrentRoomIndex == room; }

  // The ids the game sent over the reliable channel, in order, without the
  // ones every phase sends (keep-alives, pings answered).
  static std::vector<int> SentIds(const std::vector<RecordLine>& record) {
    std::vector<int> ids;
    for (const RecordLine& r : record)
      if (r.channel == 'R') ids.push_back(r.id);
    return ids;
  }
  // Whether `wanted` appear in this order among `ids` (others may come between).
  static bool InOrder(const std::vector<int>& ids, const std::vector<int>& wanted) {
    size_t at = 0;
    for (int id : ids)
      if (at < wanted.size() && id == wanted[at]) ++at;
    return at == wanted.size();
  }

 private:
  std::string m_oldBundle;
  int m_held = -1;
};

// What the session showed on its way, phase by phase.
struct Seen {
  bool lobby = false, vote = false, select = false, match = false, mapRoom = false, level = false, clock = false,
       results = false, card = false, backInLobby = false;
  double character = -2, survivorIcons = -1;
  // The end of the match: the ending screen's sprite, the killer's character,
  // whether the local player's controls were taken and whether the camera
  // locked on the killer's puppet.
  double endingSprite = -1, exeCharacter = -2;
  // The sprites the local player showed on the map (its pre-draw's choices).
  std::set<double> playerSprites;
  bool controlsTaken = false, cameraOnKiller = false;
  // Where the local player stood in the match's last step seen.
  double playerX = -1, playerY = -1;
  // The results screen as it last showed: every card, the result code and
  // whether that result's music was playing.
  struct Card {
    std::string nick;
    double type = -1, icon = -1, frame = -1, blend = -1;
    double kills = -1, damage = -1, damageTaken = -1;
  };
  std::vector<Card> cards;
  double resultCode = -1;
  bool resultMusic = false;
};

class WholeSessionRun : public WholeSession {
 protected:
  // The achievements' record that the player's step reads (the achievements'
  // Create event is not written yet): every achievement already won, so no
  // match in this test earns one.
  static void GiveAchievementsTheirTable() {
    struct Achievements : kwl::View {
      Achievements() : View(kwl::Place::Target(game::object::obj_achivements)) {}
      Field<"achivements"> achivements{*this};
      Field<"pelcoins"> pelcoins{*this};
    };
    kwl::Value table = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    for (int32_t i = 0; i < 50; ++i) kwl::array_set(table, i, kwl::Value(true));
    Achievements().achivements = table;
    Achievements().pelcoins = 0;
  }

  // Plays one session through to the lobby with these server options;
  // `act`, when given, runs after every frame (a player's keys, a test's own
  // watch).
  Seen Play(std::vector<std::string> options, const std::function<void()>& act = nullptr) {
    GiveAchievementsTheirTable();
    ServerProcess server(options);
    m_server = &server;
    Join(server);
    Seen seen;
    double lastState = -9;
    int lastRoom = -9;
    size_t consoleSeen = 0;
    const bool trace = getenv("ORV_SESSION_TRACE") != nullptr;
    double lastFrameAt = Seconds();
    bool voted = false;
    const auto watch = [&] {
      const double state = State();
      if (trace && Seconds() - lastFrameAt > 0.1) fprintf(stderr, "[%8.3f] a slow frame: %.3f s\n", Seconds(), Seconds() - lastFrameAt);
      lastFrameAt = Seconds();
      if (trace && m_session.ConsoleText().size() > consoleSeen) {
        fprintf(stderr, "%s", m_session.ConsoleText().substr(consoleSeen).c_str());
        consoleSeen = m_session.ConsoleText().size();
      }
      if (trace && (state != lastState || g_CurrentRoomIndex != lastRoom)) {
        fprintf(stderr, "[%8.3f] state %g room %d error %g\n", Seconds(), state, g_CurrentRoomIndex,
                game::global.errorCode.num().real());
        lastState = state;
        lastRoom = g_CurrentRoomIndex;
      }
      seen.lobby = seen.lobby || (state == 0 && InRoom(game::room::room_lobby));
      seen.vote = seen.vote || state == 1;
      // The player votes for the first map, on the send path: a key that votes
      // may also pick on the select screen if the vote's end comes in that frame.
      if (state == 1 && !voted) Send(kVoteMessage, {{game::buf::kU8, 0}});
      voted = voted || state == 1;
      seen.select = seen.select || state == 2;
      if (state == 3) {
        seen.match = true;
        seen.character = game::global.character.num().real();
        const kwl::Value player = game::global.player.value();
        if (kwl::instance_exists(player)) {
          struct At : kwl::View {
            using View::View;
            Field<"x"> x{*this};
            Field<"y"> y{*this};
          };
          const At at(kwl::Place::Of(player));
          seen.playerX = std::round(at.x.num().real());
          seen.playerY = std::round(at.y.num().real());
        }
      }
      seen.mapRoom = seen.mapRoom || (state == 3 && !InRoom(game::room::room_lobby));
      if (state == 3 && Count(lv::object::obj_level) > 0) {
        seen.level = true;
        const lv::Level level(kwl::Place::Target(lv::object::obj_level));
        seen.clock = seen.clock || level.timeFrame > 0;
        // The survivor bar draws one icon per record but the killer's.
        seen.survivorIcons = kwl::Call(kwl::kFn<"ds_map_size">, Client().players.value()).num().real();
      }
      if (state == 3) seen.exeCharacter = game::global.exeCharacter.num().real();
      if (state == 3) WatchThePlayer(&seen);
      // Only on the map: a client whose results come late falls back to the lobby
      // on its own, and the lobby's start takes the controls until the server is ready.
      if (state == 3 && Client().gameEnds.value().truthy() && Count(lv::object::obj_level) > 0) WatchTheEnd(&seen);
      seen.results = seen.results || (state == 4 && InRoom(lv::room_results));
      seen.card = seen.card || Count(lv::object::obj_results_icon) > 0;
      if (state == 4 && InRoom(lv::room_results)) WatchTheResults(&seen);
      seen.backInLobby = seen.backInLobby || (seen.results && state == 0 && InRoom(game::room::room_lobby));
      if (act) act();
    };
    EXPECT_TRUE(RunUntil([&] { return seen.backInLobby; }, 90, watch)) << server.Log();
    server.Stop();
    m_server = nullptr;
    m_record = server.Record();
    m_log = server.Log();
    if (trace) {
      for (const RecordLine& r : m_record)
        if (r.channel == 'R') fprintf(stderr, "[%lld ms] sent %d\n", r.ms, r.id);
      fprintf(stderr, "%s", m_log.c_str());
    }
    return seen;
  }
  // The cards on the results screen, the result code and its music.
  static void WatchTheResults(Seen* seen) {
    kwl::Frame frame("test", nullptr, nullptr);
    if (Count(lv::object::obj_results_icon) == 0) return;
    seen->cards.clear();
    kwl::With(kwl::ObjectRef(lv::object::obj_results_icon), [&](CInstance* i) {
      const lv::ResultsCard card(i);
      seen->cards.push_back({gametest::TextOf(card.nick.value()), card.type.num().real(), card.icon.num().real(),
                             card.frame.num().real(), card.image_blend.num().real(), card.kills.num().real(),
                             card.damage.num().real(), card.damage_taken.num().real()});
      return true;
    });
    struct Results : kwl::View {
      Results() : View(kwl::Place::Target(lv::object::obj_results)) {}
      Field<"result"> result{*this};
    };
    seen->resultCode = Results().result.num().real();
    const int code = int(seen->resultCode);
    if (code >= 0 && code < 3)
      seen->resultMusic = seen->resultMusic ||
                          kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(lv::sound::snd_results[code])).truthy();
  }
  // The game's own unreliable messages in the record: every player state (106)
  // has the layout of the local character (killer 9 fields, survivors 12, the
  // tails 14) with plausible values, and the keep-alive (109) follows the server's
  // ready signal and comes back once every 60 steps, each step sending one state.
  static void CheckStateStream(const std::vector<RecordLine>& record, const Seen& seen, const std::string& log) {
    const double character = seen.character;
    const size_t fields = character == 0 ? 9 : character == 1 ? 14 : 12;
    int states = 0, statesBeforeFirstKeepAlive = -1, keepAlives = 0, statesSinceKeepAlive = 0, at = 0;
    std::vector<int> gaps;
    std::string lastKeepAlivePhase;
    for (const RecordLine& r : record) {
      if (r.channel != 'U') continue;
      if (r.id == 109) {
        EXPECT_TRUE(r.fields.empty());
        // Past the match (ending, results) the player object goes while the
        // keep-alive goes on: only the match's own gaps are one state per step.
        if (keepAlives++ == 0) {
          statesBeforeFirstKeepAlive = states;
        } else if (r.phase == "match" && lastKeepAlivePhase == "match") {
          gaps.push_back(statesSinceKeepAlive);
        }
        lastKeepAlivePhase = r.phase;
        statesSinceKeepAlive = 0;
        continue;
      }
      if (r.id != 106) continue;
      ++states;
      ++statesSinceKeepAlive;
      ASSERT_EQ(r.fields.size(), fields) << "character " << character;
      // The player's position as a whole number (the room is far smaller than 61440).
      at += std::abs(std::atoi(r.fields[0].c_str()) - seen.playerX) <= 1 &&
            std::abs(std::atoi(r.fields[1].c_str()) - seen.playerY) <= 1;
      const int facing = std::atoi(r.fields[7].c_str());
      EXPECT_TRUE(facing == 1 || facing == -1) << facing;
      const int flags = std::atoi(r.fields[character == 0 ? 8 : 11].c_str());
      EXPECT_EQ(flags & 1, 0) << flags;
      if (character != 0) {
        EXPECT_GE(std::atoi(r.fields[10].c_str()), 0) << "rings";
      }
    }
    EXPECT_GT(at, 0) << "no state at " << seen.playerX << "," << seen.playerY;
    ASSERT_GE(keepAlives, 1) << log;
    // Controls (and keep-alives) wait 30 steps after the ready signal; the
    // states do not wait for it.
    EXPECT_GE(statesBeforeFirstKeepAlive, 30);
    // Datagrams on loopback may still be lost on a loaded machine: a few fewer,
    // never more. (A slow machine may run too few steps in the match for a gap.)
    for (int gap : gaps) {
      EXPECT_LE(gap, 60);
      EXPECT_GE(gap, 55);
    }
  }

  std::vector<RecordLine> m_record;
  std::string m_log;
  // The server of the session `Play` is playing, for an `act` that signals it.
  ServerProcess* m_server = nullptr;

 private:
  static void WatchThePlayer(Seen* seen) {
    const kwl::Value player = game::global.player.value();
    if (!kwl::instance_exists(player)) return;
    struct Sprite : kwl::View {
      using View::View;
      Field<"sprite_index"> sprite_index{*this};
    };
    seen->playerSprites.insert(Sprite(kwl::Place::Of(player)).sprite_index.num().real());
  }
  static void WatchTheEnd(Seen* seen) {
    constexpr int32_t kEnding = 91, kCamera = 34, kPuppet = 223;
    struct Sprite : kwl::View {
      using View::View;
      Field<"sprite_index"> sprite_index{*this};
    };
    if (Count(kEnding) > 0) seen->endingSprite = Sprite(kwl::Place::Target(kEnding)).sprite_index.num().real();
    seen->controlsTaken = seen->controlsTaken || !game::global.playerControls.value().truthy();
    if (Count(kCamera) == 0 || game::global.cameraMode.num().real() != 2) return;
    struct Lock : kwl::View {
      using View::View;
      Field<"spectatingObj"> spectatingObj{*this};
      Field<"locked"> locked{*this};
    };
    struct Puppet : kwl::View {
      using View::View;
      Field<"master_id"> master_id{*this};
    };
    const Lock camera(kwl::Place::Target(kCamera));
    if (!camera.locked.value().truthy()) return;
    const kwl::Value target = camera.spectatingObj.value();
    CInstance* puppet = CInstance_Find(int32_t(target.num().real()));
    if (puppet == nullptr || puppet->i_objindex != kPuppet) return;
    seen->cameraOnKiller = seen->cameraOnKiller || kwl::Equal(Puppet(puppet).master_id.value(), Client().exeId.value());
  }
};

}  // namespace sessiontest
