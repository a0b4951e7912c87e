// The level controller: what its Create event sets up, the ring frame its
// Step event turns, and the end of a match without results (alarms 1 and 2).
#include "game/level/level_fixture.h"
#include "runtime/run/room_flow.h"

namespace {

using gametest::LevelTest;
using kwl::Value;
namespace lv = game::level;

// Every test makes its own controller and fires events on it by number through
// Instance_PerformEvent, so no room has to run and no alarm has to count down. Effects are read
// back through the lv::Level view, the globals, the client record and instance counts. The end of
// a match has two stages: alarm 1 adds a fade and sets alarm 2 to 240, and alarm 2 resets the
// match and requests the lobby.
constexpr int kAlarmEvent = 2, kStepEvent = 3;

class LevelController : public LevelTest {
 protected:
  CInstance* MakeLevel() { return Make(lv::object::obj_level, 100, 50); }
};

TEST_F(LevelController, CreateStartsTheMatchFromZero) {
  const lv::MatchGlobals match;
  // Non-zero going in, so the zeros read after MakeLevel can only come from Create.
  match.timeMinutes = 2;
  match.timeSeconds = 30;
  game::global.ringFrame = 3.3;
  const double uisBefore = Count(lv::object::obj_playerui);
  CInstance* level = MakeLevel();
  ASSERT_NE(level, nullptr);
  const lv::Level v(level);
  EXPECT_EQ(match.timeMinutes.num().real(), 0);
  EXPECT_EQ(match.timeSeconds.num().real(), 0);
  EXPECT_EQ(game::global.ringFrame.num().real(), 0);
  // Runs parallel to got: entry i of both must be the same field, and the name only labels a
  // failure. A new field goes into both lists at the same place, since the loop takes its length
  // from this one.
  const std::pair<const char*, double> expected[] = {
      {"state", 0},        {"timeFrame", 0}, {"clockAngle", 0}, {"bloodFade", 0},
      {"hideFade", 0},     {"titleCard", 0}, {"cardX", 480},    {"cardY", -270},
      {"depth", -1000},
  };
  const double got[] = {v.state.num().real(),    v.timeFrame.num().real(), v.clockAngle.num().real(),
                        v.bloodFade.num().real(), v.hideFade.num().real(),  v.titleCard.num().real(),
                        v.cardX.num().real(),     v.cardY.num().real(),     v.depth.num().real()};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(got[i], expected[i].second) << expected[i].first;
  EXPECT_EQ(Count(lv::object::obj_playerui), uisBefore + 1);
  EXPECT_TRUE(kwl::Call(kwl::kFn<"is_method">, v.drawPing.value()).truthy());
  // The alarms stay off until the match ends.
  EXPECT_LT(v.alarm[1].value().num().real(), 0);
  EXPECT_LT(v.alarm[2].value().num().real(), 0);
}

TEST_F(LevelController, TheRingFrameRunsToFourAndStartsAgain) {
  CInstance* level = MakeLevel();
  double highest = 0;
  int wrapsAt = -1;
  for (int step = 1; step <= 90; ++step) {
    Instance_PerformEvent(level, level, kStepEvent, 0);
    const double frame = game::global.ringFrame.num().real();
    highest = std::max(highest, frame);
    // Keeps only the first wrap; the 90 steps are long enough for a second one at step 82.
    if (frame == 0 && wrapsAt < 0) wrapsAt = step;
  }
  EXPECT_LE(highest, 4.0 + 1e-9);
  EXPECT_GT(highest, 4.0 - 1e-5);
  // 0.1 ... 4.0 takes 40 steps; the 41st starts again.
  EXPECT_EQ(wrapsAt, 41);
}

TEST_F(LevelController, TheEndFadesOutThenReturnsToTheLobbyWithTheMatchForgotten) {
  CInstance* level = MakeLevel();
  const lv::Level v(level);
  const double fadesBefore = Count(lv::object::obj_blackfadein);
  Instance_PerformEvent(level, level, kAlarmEvent, 1);
  EXPECT_EQ(Count(lv::object::obj_blackfadein), fadesBefore + 1);
  EXPECT_EQ(v.alarm[2].value().num().real(), 240);

  const game::NetClient c = Client();
  game::global.ringId = 12;
  game::global.character = 3;
  game::global.exeCharacter = 2;
  game::global.playerControls = false;
  c.exeId = 4;
  c.state = game::client_state::kMatch;
  // Slot 3 goes in as false, yet after the alarm Free must hold for 1 to 6 and fail only for 0.
  c.avCharacters[3] = Value(false);
  AddPlayer(4, 0, 2, "killer");
  // Keeps the old handle, because the alarm may put another map in c.players. An empty new map
  // beside an old one still holding player 4 would fail.
  const Value oldPlayers = c.players.value();
  // Cleared so that the lobby found here afterwards is the alarm's own request.
  g_NewRoom = ROOM_PENDING_NONE;
  Instance_PerformEvent(level, level, kAlarmEvent, 2);
  EXPECT_EQ(game::global.ringId.num().real(), 0);
  EXPECT_TRUE(kwl::IsNoone(game::global.player.value()));
  EXPECT_EQ(game::global.character.num().real(), -1);
  EXPECT_EQ(game::global.exeCharacter.num().real(), -1);
  EXPECT_TRUE(game::global.playerControls.value().truthy());
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, c.players.value()).num().real(), 0);
  EXPECT_FALSE(kwl::Call(kwl::kFn<"ds_map_exists">, oldPlayers, 4).truthy());
  EXPECT_EQ(c.exeId.num().real(), -1);
  EXPECT_FALSE(Free(0));
  for (int ch = 1; ch <= 6; ++ch) EXPECT_TRUE(Free(ch)) << ch;
  EXPECT_EQ(c.state.num().real(), game::client_state::kLobby);
  EXPECT_EQ(g_NewRoom, game::room::room_lobby);
}

TEST_F(LevelController, ASecondEndWhileFadingArmsTheFadeAgain) {
  CInstance* level = MakeLevel();
  const lv::Level v(level);
  const double fadesBefore = Count(lv::object::obj_blackfadein);
  Instance_PerformEvent(level, level, kAlarmEvent, 1);
  // A countdown already under way: the second alarm 1 must put it back to 240, not let 17 run on.
  v.alarm[2] = Value(17);
  Instance_PerformEvent(level, level, kAlarmEvent, 1);
  EXPECT_EQ(Count(lv::object::obj_blackfadein), fadesBefore + 2);
  EXPECT_EQ(v.alarm[2].value().num().real(), 240);
}

}  // namespace
