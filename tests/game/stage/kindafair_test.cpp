// KindaFair's speed monitors on the real data file: the server's message 53
// addresses a monitor by its place in the instance order, breaks it (sound,
// and the boosting run for the named local player, with the burst) or
// restores it (burst); a Tails projectile on a monitor reports the break in
// every end step it stays; the monitor is heard from the view's centre.
#include "game/stage/kindafair.h"
#include "runtime/audio/sound_table.h"
#include "runtime/run/room_flow.h"
#include "stage_fixture.h"

// Exercises the speed monitors in three ways: delivered messages, direct calls of their end step,
// and real room changes. The message cases compare two monitors after one delivery, so a change to
// the wrong one shows as well. The end-step tests place a projectile or the camera first, then
// read the sent reports or the emitter's gain. Scene, logs and playing sounds carry over between
// the cases of a table, so each case resets them before it delivers.
void kwl_Object_obj_kaf_speedboobster_Step_2(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::SpeedBooster;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kMonitor = 53, kMonitorBreakReport = 91, kQuickEffect = 125;
constexpr int32_t kBreakSound = 61;

double KindafairNum(const kwl::Num& n) { return n.real(); }

struct Runner : kwl::View {
  using View::View;
  Field<"isBoosting"> isBoosting{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isJumping"> isJumping{*this};
};

struct KindaFairCamera : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class KindaFairTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
};

TEST_F(KindaFairTest, TheServerBreaksOrRestoresTheMonitorAtItsPlaceInTheInstanceOrder) {
  enum Player { kNone, kIdle, kBoosting };
  // The message holds the state (2 breaks), the monitor's number, then the player's id. In these
  // cases the place is the number modulo the two monitors: 3 gives 1 and 4 gives 0. The launched
  // field is the boosting expected afterwards, so it is also true for a player who was boosting
  // already, though that break makes no burst.
  struct Case {
    const char* what;
    std::vector<int> message;
    Player player;
    int at;  // the monitor's place in the instance order; -1: none touched
    double frame;
    bool broken, launched, burst;
  };
  const Case cases[] = {
      {"a break naming this player", {0, kMonitor, 2, 3, kLocalNetId, 0}, kIdle, 1, 1, true, true, true},
      {"a break naming another", {0, kMonitor, 2, 4, kLocalNetId + 1, 0}, kIdle, 0, 1, true, false, false},
      {"a break for a player already boosting", {0, kMonitor, 2, 1, kLocalNetId, 0}, kBoosting, 1, 1, true, true, false},
      {"a break without a local player", {0, kMonitor, 2, 1, kLocalNetId, 0}, kNone, 1, 1, true, false, false},
      {"a restore", {0, kMonitor, 1, 2}, kIdle, 0, 0, false, false, true},
      {"another state", {0, kMonitor, 3, 1}, kIdle, 1, 0, false, false, true},
      {"relayed", {1, kMonitor, 2, 1, kLocalNetId, 0}, kIdle, -1, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    Block(0, kFloor, 4096, 64);
    CInstance* p = c.player == kNone ? nullptr : Spawn(kTails, 300, kStanding);
    // Without a Spawn in this case the global is set by hand, so that no player of an earlier case
    // counts as the local one.
    if (p == nullptr) game::global.player = kwl::Noone();
    // Runs before the monitors exist, so the message finds them just as they were created.
    Step(1);
    Make(obj::obj_kaf_speedboobster, 1000, kFloor - 32);
    Make(obj::obj_kaf_speedboobster, 1200, kFloor - 32);
    // The place is an index into this list, whichever monitor was created first. The burst's
    // position is therefore taken from the monitor found there.
    const auto monitors = All(obj::obj_kaf_speedboobster);
    kwl::Frame frame("test", nullptr, nullptr);
    if (p != nullptr) Runner(p).isBoosting = c.player == kBoosting;
    // Stopped here, so a sound heard after the delivery was started by this case.
    kwl::audio_stop_sound(kwl::SoundRef(kBreakSound));
    Recorded().calls.clear();
    Recorded().messages.clear();
    Deliver(c.message);
    for (int k = 0; k < 2; ++k) {
      const SpeedBooster m(monitors[size_t(k)]);
      // The monitor that was not addressed must keep its number 0 and frame 0. With a place of -1
      // this covers both monitors.
      if (k != c.at) {
        EXPECT_EQ(KindafairNum(m.nid), 0) << k;
        EXPECT_EQ(KindafairNum(m.image_index), 0) << k;
        continue;
      }
      // The monitor keeps the number as sent and not its place, so a 3 stays 3 on the monitor at
      // place 1.
      EXPECT_EQ(KindafairNum(m.nid), c.message[3]) << "the number it was addressed by";
      EXPECT_EQ(KindafairNum(m.image_index), c.frame);
      EXPECT_EQ(m.isBroken.value().truthy(), c.broken);
      // The burst is 15 px right of and below the monitor's origin, so one at x = 1000 bursts at
      // 1015.
      const std::string burst = "effect " + std::to_string(int(monitors[size_t(k)]->i_x) + 15) + " " +
                                std::to_string(int(monitors[size_t(k)]->i_y) + 15) + " 423";
      EXPECT_EQ(Calls(burst), c.burst ? 1 : 0) << burst;
    }
    EXPECT_EQ(Sent(kQuickEffect).size(), c.burst ? 1u : 0u) << "the burst is shared";
    // In the table frame 1 marks exactly the breaks, so restores and the relayed message must stay
    // silent.
    EXPECT_EQ(kwl::audio_is_playing(kwl::SoundRef(kBreakSound)), c.frame == 1);
    if (p != nullptr) {
      EXPECT_EQ(Runner(p).isBoosting.value().truthy(), c.launched);
      // Spinning and jumping are checked only where the break itself starts the run, not for a
      // player who was already boosting.
      if (c.launched && c.player == kIdle) {
        EXPECT_FALSE(Runner(p).isSpinning.value().truthy());
        EXPECT_FALSE(Runner(p).isJumping.value().truthy());
      }
    }
  }
}

TEST_F(KindaFairTest, WithoutMonitorsTheMessageChangesNothing) {
  Deliver({0, kMonitor, 2, 0, kLocalNetId, 0});
  EXPECT_TRUE(Recorded().calls.empty());
  EXPECT_TRUE(Sent(kQuickEffect).empty());
}

TEST_F(KindaFairTest, AProjectileOnAMonitorReportsTheBreakInEveryEndStepItStays) {
  CInstance* m = Make(obj::obj_kaf_speedboobster, 1000, 300);
  {
    kwl::Frame frame("test", m, m);
    // Set by hand, since no message has numbered this monitor; the report must carry it.
    SpeedBooster(m).nid = 6;
  }
  kwl_Object_obj_kaf_speedboobster_Step_2(m, m);
  EXPECT_TRUE(Sent(kMonitorBreakReport).empty());
  CInstance* shot = Make(obj::obj_tails_projectile, 1010, 310);
  kwl_Object_obj_kaf_speedboobster_Step_2(m, m);
  // The first call has already broken the monitor, yet the second reports again: being broken does
  // not stop the reports, only the projectile's leaving does.
  kwl_Object_obj_kaf_speedboobster_Step_2(m, m);
  ASSERT_EQ(Sent(kMonitorBreakReport).size(), 2u);
  EXPECT_EQ(Sent(kMonitorBreakReport)[0], (std::vector<int>{0, kMonitorBreakReport, 6, 1}));
  kwl::Frame frame("test", m, m);
  EXPECT_TRUE(SpeedBooster(m).isBroken.value().truthy());
  shot->SetPosition(2000, 310);
  kwl_Object_obj_kaf_speedboobster_Step_2(m, m);
  EXPECT_EQ(Sent(kMonitorBreakReport).size(), 2u) << "gone from the monitor";
}

TEST_F(KindaFairTest, AMonitorIsHeardFullFromInsideItAndNotFrom700PixelsAway) {
  CInstance* m = Make(obj::obj_kaf_speedboobster, 1000, 300);
  CInstance* camera = All(obj::obj_camera).at(0);
  // The gain falls evenly with the distance from the monitor's right edge at 1032: 0 px gives 1,
  // 350 px gives 0.5 and 700 px gives 0.
  struct Case {
    double listenX, gain;
  };
  // The listening point is the view's centre, 240 px right of and 135 px below its corner.
  for (const Case& c : {Case{1010, 1}, Case{1032 + 350, 0.5}, Case{1032 + 700, 0}}) {
    SCOPED_TRACE(c.listenX);
    {
      kwl::Frame frame("test", camera, camera);
      KindaFairCamera(camera).x = c.listenX - 240;
      // Puts the listening point at y = 310, level with the monitor, so that only the horizontal
      // distance counts.
      KindaFairCamera(camera).y = 310 - 135;
    }
    kwl_Object_obj_kaf_speedboobster_Step_2(m, m);
    kwl::Frame frame("test", m, m);
    const Value emitter = SpeedBooster(m).emitter.value();
    EXPECT_NEAR(KindafairNum(kwl::Call(kwl::kFn<"audio_emitter_get_gain">, emitter).num()), c.gain, 0.003);
    EXPECT_EQ(KindafairNum(kwl::Call(kwl::kFn<"audio_emitter_get_y">, emitter).num()), 300 - 16) << "16 px above the monitor";
  }
}

// The monitors' emitters end with the map: a room end runs no Destroy event,
// so each match on the map would otherwise keep one emitter per monitor.
TEST_F(KindaFairTest, TheMonitorsEmittersEndWithTheirRoom) {
  const int32_t from = g_CurrentRoomIndex;
  // Only the returned count matters; the two output arguments are there because the call needs
  // them.
  const auto emitters = [] {
    int32_t highest = 0, slots = 0;
    return Audio_EngineGetNumEmitters(&highest, &slots);
  };
  const int32_t before = emitters();
  constexpr int32_t room_kindandfair = 10;
  Room_Goto(room_kindandfair);
  // The room has changed only after this call, so both are needed before the monitors can be
  // looked up.
  Run_ApplyRoomChange();
  ASSERT_EQ(g_CurrentRoomIndex, room_kindandfair);
  // With no monitors in the room the next check would pass without showing anything.
  ASSERT_FALSE(All(obj::obj_kaf_speedboobster).empty());
  // A lower bound, as the room may hold other emitters too. After the return the count must match
  // exactly.
  EXPECT_GE(emitters(), before + int32_t(All(obj::obj_kaf_speedboobster).size()));
  Room_Goto(from);
  Run_ApplyRoomChange();
  EXPECT_EQ(emitters(), before);
}

}  // namespace
