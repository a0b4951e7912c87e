// The in-match messages of the match flow, through the client's dispatch in
// the match state: the clock (32) turns the level controller's clock and sets
// the shown time; the results message (133) leaves for the results room.
#include "game/level/level_fixture.h"
#include "runtime/run/room_flow.h"

namespace {

using gametest::LevelTest;
using ByteList = std::vector<uint8_t>;
namespace lv = game::level;

constexpr int32_t kSuddenDeath = 217;

class MatchMessages : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (HasFatalFailure()) return;
    Client().state = game::client_state::kMatch;
  }
};

TEST_F(MatchMessages, TheClockShowsMinutesAndSecondsLeft) {
  CInstance* level = Make(lv::object::obj_level);
  struct Case {
    int steps;
    double minutes, seconds;
    bool tick, suddenDeath;
  };
  const Case cases[] = {
      {0, 0, 0, true, false},       {600, 0, 10, true, false},    {660, 0, 11, false, false},
      {3599, 0, 0, true, false},    {3600, 1, 0, false, false},   {7190, 1, 0, false, false},
      {7260, 2, 1, false, true},    {7200, 2, 0, false, false},   {10800, 3, 0, false, false},
  };
  double frames = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.steps);
    kwl::Call(kwl::kFn<"audio_stop_all">);
    const double banners = Count(kSuddenDeath);
    EXPECT_FALSE(Deliver(Join({{0, 32}, U16(k.steps)})));
    const lv::MatchGlobals match;
    EXPECT_EQ(match.timeMinutes.num().real(), k.minutes);
    EXPECT_EQ(match.timeSeconds.num().real(), k.seconds);
    EXPECT_EQ(lv::Level(level).timeFrame.num().real(), ++frames);
    EXPECT_EQ(Playing(lv::sound::snd_tick), k.tick);
    EXPECT_EQ(Count(kSuddenDeath), banners + (k.suddenDeath ? 1 : 0));
  }
}

TEST_F(MatchMessages, TheClockNeedsALevelControllerAndIgnoresRelays) {
  const lv::MatchGlobals match;
  match.timeSeconds = 42;
  EXPECT_FALSE(Deliver(Join({{0, 32}, U16(600)})));
  EXPECT_EQ(match.timeSeconds.num().real(), 42);
  CInstance* level = Make(lv::object::obj_level);
  match.timeSeconds = 42;
  EXPECT_FALSE(Deliver(Join({{1, 32}, U16(600)})));
  EXPECT_EQ(match.timeSeconds.num().real(), 42);
  EXPECT_EQ(lv::Level(level).timeFrame.num().real(), 0);
}

// A message cut short before the map stores the -1 its read gives; an id
// past the map registry keeps the map played, since the next room's start
// reads the registry with it.
TEST_F(MatchMessages, TheResultsMessageLeavesForTheResultsRoom) {
  struct Case {
    const char* what;
    ByteList message;  // put at the end of the receive buffer
    double lvlId;
  };
  const Case cases[] = {{"a map", {0, 133, 7}, 7}, {"cut short", {0, 133}, -1}, {"no map of the game", {0, 133, 200}, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::NetClient c = Client();
    c.state = game::client_state::kMatch;
    c.lvlId = 3;
    c.gameEnds = false;
    c.isReady = false;
    g_NewRoom = ROOM_PENDING_NONE;
    EXPECT_TRUE(DeliverAtEnd(k.message));
    EXPECT_EQ(c.lvlId.num().real(), k.lvlId);
    EXPECT_TRUE(c.gameEnds.value().truthy());
    EXPECT_TRUE(c.isReady.value().truthy());
    EXPECT_EQ(c.state.num().real(), game::client_state::kResults);
    EXPECT_EQ(g_NewRoom, lv::room_results);
  }
}

}  // namespace
