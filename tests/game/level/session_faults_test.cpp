// Whole sessions against the match server that meet what ended a client
// before: the player a camera watches leaving, other players taking rings
// that come back, the chaos killer running into walls, and an exeller's clone
// on a map with building interiors. Each plays through to the lobby without a
// script error (a frame that raises one fails the test where it happens).
#include "game/level/whole_session.h"

#include <algorithm>

#include "game/hud/camera.h"
#include "game/level/rings.h"

namespace {

using namespace sessiontest;

constexpr int32_t kFaultCamera = 34;

struct FaultPosition : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class SessionFaults : public WholeSessionRun {
 protected:
  void TearDown() override {
    if (m_held >= 0) IO_KeyUpCode(m_held);
    WholeSessionRun::TearDown();
  }
  // Holds `key` from now on (the one held before is let go).
  void HoldOnly(int key) {
    if (m_held == key) return;
    if (m_held >= 0) IO_KeyUpCode(m_held);
    m_held = key;
    if (key >= 0) IO_KeyDownCode(key);
  }
  int m_held = -1;
};

// The survivors' win: at the ending every survivor's camera locks on the
// killer's puppet; a second later the killer leaves. Meanwhile the two other
// survivors took rings, which came back at their spawn points.
TEST_F(SessionFaults, TheWatchedKillerLeavesAtTheEndingWhileOthersTookRings) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot", "--end", "survivors", "--end-pause", "3", "--fault",
                                 "bot-leaves@ending+1", "--bots-take-rings", "1", "--ring-respawn", "1"});
  double fewestRings = 1e9, mostRings = 0;
  bool killerGone = false, cameraChoseAgain = false;
  const Seen seen = Play(options, [&] {
    if (State() != game::client_state::kMatch || Count(game::level::object::obj_level) == 0) return;
    const double rings = Count(game::rings::object::obj_ring);
    if (!Client().gameEnds.value().truthy()) {
      fewestRings = std::min(fewestRings, rings);
      mostRings = std::max(mostRings, rings);
    }
    // Once the killer's record is gone, the camera watches a puppet that is
    // there, or no one.
    const kwl::Value players = Client().players.value();
    if (Client().gameEnds.value().truthy() &&
        !kwl::Call(kwl::kFn<"ds_map_exists">, players, Client().exeId.value()).truthy()) {
      killerGone = true;
      if (Count(kFaultCamera) > 0) {
        const game::Camera camera(kwl::Place::Target(kFaultCamera));
        const kwl::Value watched = camera.spectatingObj.value();
        cameraChoseAgain = cameraChoseAgain || kwl::IsNoone(watched) || kwl::instance_exists(watched);
        EXPECT_TRUE(kwl::IsNoone(watched) || kwl::instance_exists(watched));
      }
    }
  });
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_TRUE(seen.cameraOnKiller) << m_log;
  EXPECT_NE(m_log.find("left by a fault"), std::string::npos) << m_log;
  EXPECT_TRUE(killerGone) << m_log;
  EXPECT_TRUE(cameraChoseAgain);
  // Rings went (taken by the others) and came back.
  EXPECT_NE(m_log.find("takes ring"), std::string::npos) << m_log;
  EXPECT_LT(fewestRings, mostRings);
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
}

// The chaos killer on the Marijuna map runs right until a wall stops it, then
// left until another does: each wall stop reads the wall's flag.
TEST_F(SessionFaults, TheChaosKillerRunsIntoTheWallsOfItsMap) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "client", "--client-killer-kind", "1", "--map", "19"});
  // A loaded machine runs fewer frames a second: give the run time to reach a wall.
  *(std::find(options.begin(), options.end(), "--match") + 1) = "20";
  int direction = 1, stalled = 0, wallsMet = 0;
  double lastX = -1;
  const Seen seen = Play(options, [&] {
    const kwl::Value player = game::global.player.value();
    if (State() != game::client_state::kMatch || !kwl::instance_exists(player) ||
        !game::global.playerControls.value().truthy() || Client().gameEnds.value().truthy()) {
      HoldOnly(-1);
      return;
    }
    HoldOnly(direction > 0 ? game::global.KeyRight.value().integer() : game::global.KeyLeft.value().integer());
    const double x = FaultPosition(kwl::Place::Of(player)).x.num().real();
    stalled = x == lastX ? stalled + 1 : 0;
    lastX = x;
    if (stalled == 20) {
      ++wallsMet;
      direction = -direction;
      stalled = 0;
    }
  });
  HoldOnly(-1);
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_EQ(seen.exeCharacter, 1);
  EXPECT_GE(wallsMet, 1) << "no wall stopped the killer";
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
}

// A virtual exeller places a clone on DesertTown, the map with building
// interiors: every survivor's client makes it and draws its name.
TEST_F(SessionFaults, AnExellersCloneOnAMapWithInteriors) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot", "--bot-killer-kind", "3", "--map", "3", "--fault",
                                 "bot-clone@match+1"});
  constexpr int32_t kClone = 79;
  double clones = 0;
  const Seen seen = Play(options, [&] { clones = std::max(clones, Count(kClone)); });
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_NE(m_log.find("places a clone"), std::string::npos) << m_log;
  EXPECT_EQ(clones, 1) << m_log;
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
}

// A server that sends what no honest one does, on the maps whose handlers read
// it (VolcanoValley's lava columns, DarkTower's balls on both its maps,
// NastyParadise's snowballs, the Weed zone's lanterns): heights, phases and
// points that are no number or finite but far beyond the room (a tower ball's
// phase of FLT_MAX and a snowball's point of 1e300 used to overflow to
// infinity and end the game), lanterns that are not there, and 400 broken
// rings at once. The match goes on to its results; the
// flood leaves a bounded number of pieces, and on the Weed zone the server's
// own lantern still lights.
class HostileStageSession : public SessionFaults, public testing::WithParamInterface<int> {};

struct Lantern : kwl::View {
  using View::View;
  Field<"active"> active{*this};
};

TEST_P(HostileStageSession, DamagedStageMessagesPassAndTheMatchGoesOn) {
  constexpr int32_t kLanternParent = 286;
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot", "--map", std::to_string(GetParam()), "--fault",
                                 "hostile-stage@match+1"});
  double mostPieces = 0;
  bool lanternLit = false;
  const Seen seen = Play(options, [&] {
    if (State() != game::client_state::kMatch) return;
    mostPieces = std::max(mostPieces, Count(game::rings::object::obj_ringpart));
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kLanternParent), [&](CInstance* lantern) {
      lanternLit = lanternLit || Lantern(lantern).active.value().truthy();
      return true;
    });
  });
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_NE(m_log.find("fault: hostile stage messages"), std::string::npos) << m_log;
  EXPECT_GE(mostPieces, 4) << m_log;
  EXPECT_LE(mostPieces, 64);
  if (GetParam() == 18) { EXPECT_TRUE(lanternLit); }
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
}

INSTANTIATE_TEST_SUITE_P(Maps, HostileStageSession, testing::Values(9, 11, 16, 18, 20));

// A match that a busy machine holds up as it ends: every message to the player
// leaves late (the delay fault), and the server stops for 330 of the client's
// frames as the ending screen comes up. The client goes back to the lobby by
// itself, with no results, 420 of its own frames after the end; the server,
// late by its own clock, sends the results once the client's keep-alives show
// it has run the ending's pause in its own frames. So the match ends once, and
// its results page is shown. Meanwhile the ping read-out, once measured, never
// shows the waiting text again.
TEST_F(SessionFaults, AMatchHeldUpAtItsEndEndsOnceWithItsResults) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot", "--end-pause", "4", "--fault", "delay=300@match"});
  constexpr int kEnding = 91, kHeldFrames = 330, kClientGivesUp = 420;
  // The network extension closes a connection silent for 15 s: the stop ends
  // well before, whatever the frame rate.
  constexpr double kHeldAtMostS = 10;
  int endings = 0, sinceEnding = -1, toResults = -1;
  double lastEndings = 0, stoppedAt = -1;
  bool fellBack = false, pinged = false, everPinged = false, waitingAgain = false;
  const Seen seen = Play(options, [&] {
    const double now = Count(kEnding);
    if (now > lastEndings) ++endings;
    lastEndings = now;
    if (endings > 0) ++sinceEnding;
    if (sinceEnding == 0) {
      m_server->Signal(SIGSTOP);
      stoppedAt = Seconds();
    }
    if (stoppedAt >= 0 && (sinceEnding >= kHeldFrames || Seconds() - stoppedAt > kHeldAtMostS)) {
      m_server->Signal(SIGCONT);
      stoppedAt = -1;
    }
    if (toResults < 0 && State() == game::client_state::kResults && InRoom(lv::room_results)) toResults = sinceEnding;
    fellBack = fellBack || (endings > 0 && toResults < 0 && InRoom(game::room::room_lobby));
    // Each match shows the waiting text until its first ping comes.
    if (State() != game::client_state::kMatch) pinged = false;
    if (State() == game::client_state::kMatch && Count(lv::object::obj_level) > 0 &&
        !Client().gameEnds.value().truthy()) {
      const double ping = Client().ping.num().real();
      waitingAgain = waitingAgain || (pinged && ping <= 0);
      pinged = pinged || ping > 0;
      everPinged = everPinged || pinged;
    }
  });
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_NE(m_log.find("fault: messages to players leave late by 300 ms"), std::string::npos) << m_log;
  EXPECT_EQ(endings, 1);
  EXPECT_FALSE(fellBack) << m_log;
  EXPECT_TRUE(seen.results) << m_log;
  EXPECT_TRUE(seen.card);
  EXPECT_LT(toResults, kClientGivesUp) << m_log;
  EXPECT_TRUE(everPinged);
  EXPECT_FALSE(waitingAgain);
  EXPECT_TRUE(seen.backInLobby);
}

}  // namespace
