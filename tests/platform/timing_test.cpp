#include "runtime/platform/timing.h"

#include <gtest/gtest.h>
#include <time.h>

#include <limits>

#include <vector>

#include "runtime/platform/game_timer.h"

namespace {

std::vector<int64_t> g_sleeps;
bool g_reallySleep = true;
void (*g_realSleep)(int64_t) = nullptr;

void RecordingSleep(int64_t us) {
  g_sleeps.push_back(us);
  if (g_reallySleep) g_realSleep(us);
}

// Records every system sleep the clock makes while installed.
class TimingSleepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_realSleep = g_TimingSystemSleep;
    g_TimingSystemSleep = &RecordingSleep;
    g_sleeps.clear();
    g_reallySleep = true;
  }
  void TearDown() override { g_TimingSystemSleep = g_realSleep; }
};

TEST_F(TimingSleepTest, SystemSleepsMadePerRequest) {
  const struct {
    int64_t us;
    bool precise;
    std::vector<int64_t> sleeps;
  } cases[] = {
      {0, false, {}},
      {-5, true, {}},
      {700, false, {700}},
      {700, true, {}},         // under one step: spun out entirely
      {1500, true, {1000}},    // one step, then spinning
      {1500, false, {1500}},
      {5000000, false, {3000000}},  // capped at 3 seconds
  };
  g_reallySleep = false;  // only the calls matter here
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.us << (c.precise ? " precise" : ""));
    g_sleeps.clear();
    Timing_Sleep(c.us, c.precise);
    if (c.precise && c.us == 1500) {
      // The recorded step did not really sleep, so more steps may follow; what
      // matters is that every step is exactly 1000 us.
      ASSERT_FALSE(g_sleeps.empty());
      for (int64_t s : g_sleeps) EXPECT_EQ(s, 1000);
    } else {
      EXPECT_EQ(g_sleeps, c.sleeps);
    }
  }
}

// The bounds above the times asked for are for a sleep that never ends; how
// long a sleep overshoots is the machine's. What the sleep does is counted:
// its system sleeps.
TEST_F(TimingSleepTest, PreciseSleepOfFifteenHundredIsOneStepAndASpin) {
  int64_t t0 = Timing_GetMicroseconds();
  Timing_Sleep(1500, true);
  int64_t elapsed = Timing_GetMicroseconds() - t0;
  EXPECT_EQ(g_sleeps, std::vector<int64_t>{1000});
  EXPECT_GE(elapsed, 1500);
  EXPECT_LT(elapsed, 1000000);
}

TEST_F(TimingSleepTest, PreciseSleepIsNotShort) {
  for (int64_t us : {2500, 10000, 33333}) {
    SCOPED_TRACE(us);
    g_sleeps.clear();
    int64_t t0 = Timing_GetMicroseconds();
    Timing_Sleep(us, true);
    int64_t elapsed = Timing_GetMicroseconds() - t0;
    EXPECT_GE(elapsed, us);
    EXPECT_LT(elapsed, us + 1000000);
    // Steps of 1000 us while more than a step is left: each takes at least its
    // 1000 us, so no more of them than that, and the spin is under a step.
    ASSERT_FALSE(g_sleeps.empty());
    EXPECT_LE(int64_t(g_sleeps.size()), (us + 999) / 1000 - 1);
    for (int64_t step : g_sleeps) EXPECT_EQ(step, 1000);
  }
}

TEST_F(TimingSleepTest, LongSleepIsCappedAtThreeSeconds) {
  int64_t t0 = Timing_GetMicroseconds();
  Timing_Wait(5000000, false);
  int64_t elapsed = Timing_GetMicroseconds() - t0;
  EXPECT_EQ(g_sleeps, std::vector<int64_t>{3000000});
  EXPECT_GE(elapsed, 3000000);
  EXPECT_LT(elapsed, 30000000);
}

// Monotonic microseconds as the clock counts them.
int64_t MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

TEST(TimingTest, ClockCountsMicrosecondsFromTheTimeBase) {
  const int64_t before = MonotonicNow();
  Timing_Init();
  int64_t first = Timing_GetMicroseconds();
  const int64_t after = MonotonicNow();
  // The base is the monotonic time of the call (to the microsecond the two
  // conversions may round apart), and the clock counts from it.
  EXPECT_GE(Timing_GetStartTime(), before - 1);
  EXPECT_LE(Timing_GetStartTime(), after + 1);
  EXPECT_GE(first, 0);
  EXPECT_LE(first, after - Timing_GetStartTime() + 1);
  Timing_Sleep(20000, false);
  int64_t second = Timing_GetMicroseconds();
  EXPECT_GE(second - first, 20000);
  EXPECT_LT(second - first, 1000000);
}

TEST(TimingTest, AClockSetInPlaceOfTheMonotonicOneIsWhatTheEngineReads) {
  Timing_Init();
  Timing_SetClock([]() -> int64_t { return 123456789; });
  EXPECT_EQ(Timing_GetMicroseconds(), 123456789);
  Timing_SetClock(nullptr);
  const int64_t back = Timing_GetMicroseconds();
  EXPECT_GE(back, 0);
  EXPECT_LT(back, 123456789) << "the monotonic clock again, from the time base";
}

TEST(GameTimerTest, FixedStepAdvancesByOnePeriodWhateverTheRealTime) {
  GameTimer timer;
  timer.SetFPS(60);
  EXPECT_TRUE(timer.GetFixedStep());
  int64_t start = timer.GetLast();
  for (int i = 1; i <= 3; ++i) {
    Timing_Sleep(i * 5000, false);  // uneven real frames
    timer.Tick();
    EXPECT_EQ(timer.GetDelta(), 16666);
    EXPECT_EQ(timer.GetTotal(), 16666 * i);
    EXPECT_EQ(timer.GetLast(), start + 16666 * i);
  }
  EXPECT_DOUBLE_EQ(timer.GetFPS(), 60.0);
}

TEST(GameTimerTest, MeasuredRateWithoutFixedStep) {
  GameTimer timer;
  timer.SetFixedStep(false);
  timer.SetFPS(60);
  EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0) << "no delta yet";
  Timing_Sleep(20000, true);
  timer.Tick();
  int64_t delta = timer.GetDelta();
  EXPECT_GE(delta, 20000);
  EXPECT_LT(delta, 1000000);
  EXPECT_EQ(timer.GetTotal(), delta);
  EXPECT_DOUBLE_EQ(timer.GetFPS(), 1000000.0 / double(delta));
}

// The clock keeps the rate it is asked for and steps by truncate(1 / fps x 1e6);
// only a rate that is not a number or whose step overflows 64 bits sets no
// target. Steps near that end add up without leaving the range.
TEST(GameTimerTest, TheAskedRateIsKeptUnlessItsStepCannotBeHeld) {
  const struct {
    double fps;
    double target;
    int64_t step;  // of one fixed tick; -1: measured, at or above 0
  } cases[] = {
      {200000, 200000, 5},
      {1e9, 1e9, 0},
      {60, 60, 16666},
      {1e-3, 1e-3, 1000000000},
      {1e-12, 1e-12, 1000000000000000000},
      {-60, -60, -1},  // kept, but not positive: the frames are measured
      {1e-30, 0, -1},
      {std::numeric_limits<double>::infinity(), 0, -1},
      {std::numeric_limits<double>::quiet_NaN(), 0, -1},
  };
  for (const auto& c : cases) {
    GameTimer timer;
    timer.SetFPS(c.fps);
    EXPECT_DOUBLE_EQ(timer.GetTargetFPS(), c.target) << c.fps;
    const int64_t before = timer.GetLast();
    timer.Tick();
    if (c.step >= 0) {
      EXPECT_EQ(timer.GetDelta(), c.step) << c.fps;
      EXPECT_EQ(timer.GetLast(), before + c.step) << c.fps;
      EXPECT_DOUBLE_EQ(timer.GetFPS(), c.target) << c.fps;
    } else {
      EXPECT_GE(timer.GetDelta(), 0) << c.fps;
    }
    for (int i = 0; i < 20; ++i) timer.Tick();  // 1e18 steps pass the range after nine
    EXPECT_GE(timer.GetDelta(), 0) << c.fps;
    EXPECT_GE(timer.GetTotal(), 0) << c.fps;
  }
}

TEST(GameTimerTest, ResetAndSetFPSRestartTheClock) {
  GameTimer timer;
  EXPECT_DOUBLE_EQ(timer.GetTargetFPS(), 0.0);
  EXPECT_EQ(timer.GetLast(), 0);
  timer.SetFPS(30);
  timer.Tick();
  timer.Tick();
  EXPECT_EQ(timer.GetTotal(), 2 * 33333);
  timer.Reset();
  EXPECT_EQ(timer.GetTotal(), 0);
  EXPECT_EQ(timer.GetDelta(), 0);
  EXPECT_DOUBLE_EQ(timer.GetTargetFPS(), 30.0) << "reset keeps the target";
  EXPECT_GT(timer.GetLast(), 0);
  timer.SetFPS(0);
  EXPECT_EQ(timer.GetLast(), 0) << "no positive target: last is 0";
  EXPECT_FALSE(timer.IsPaused());
  // Without a positive target even fixed step measures real time.
  EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0);
}

}  // namespace
