// The step clock on made-up times: 60 steps a second however the wakes fall, none
// before its time, and with a step of slack one wake a step for traffic that comes
// every step, whatever its phase.
#include "tools/match-server/step_clock.h"

#include <gtest/gtest.h>

namespace matchserver {
namespace {

using std::chrono::milliseconds;
using std::chrono::microseconds;
using Clock = StepClock::Clock;

const Clock::time_point kStart{std::chrono::seconds(1000)};

// Wakes only at the clock's own time-outs for `seconds`; the steps run.
int IdleSteps(Clock::duration slack, int seconds) {
  StepClock clock(kStart, slack);
  int steps = 0;
  for (Clock::time_point now = kStart; now < kStart + std::chrono::seconds(seconds);) {
    steps += clock.Due(now);
    now += milliseconds(clock.WaitMs(now));
  }
  return steps;
}

TEST(MatchStepClock, SixtyStepsASecondWhenOnlyTheClockWakes) {
  for (Clock::duration slack : {Clock::duration(0), Clock::duration(StepClock::kStep / 2), StepClock::kStep}) {
    int steps = IdleSteps(slack, 10);
    EXPECT_GE(steps, 599) << "slack " << slack.count();
    EXPECT_LE(steps, 601) << "slack " << slack.count();
  }
}

TEST(MatchStepClock, NoStepBeforeItsTime) {
  StepClock clock(kStart, StepClock::kStep);
  EXPECT_EQ(clock.Due(kStart), 1);
  EXPECT_EQ(clock.Due(kStart + StepClock::kStep - microseconds(1)), 0);
  EXPECT_EQ(clock.Due(kStart + StepClock::kStep), 1);
  EXPECT_EQ(clock.Due(kStart + StepClock::kStep + milliseconds(1)), 0);
  // The wait runs to the next step's time and its slack, rounded up to a millisecond.
  EXPECT_EQ(clock.WaitMs(kStart + StepClock::kStep), 34);
}

// Traffic every step at a fixed phase from the clock's start: each of its wakes runs
// the one step that fell due before it, and the clock never needs a wake of its own.
TEST(MatchStepClock, TrafficEveryStepCarriesTheStepsWithoutWakesOfTheirOwn) {
  for (int phase_us : {0, 1, 4000, 8333, 12000, 16000, 16666}) {
    StepClock clock(kStart, StepClock::kStep);
    Clock::time_point now = kStart;
    EXPECT_EQ(clock.Due(now), 1);
    int steps = 1, own_wakes = 0;
    for (int i = 1; i <= 600; ++i) {
      Clock::time_point traffic = kStart + i * StepClock::kStep + microseconds(phase_us);
      Clock::time_point timeout = now + milliseconds(clock.WaitMs(now));
      if (timeout < traffic) {
        ++own_wakes;
        now = timeout;
        steps += clock.Due(now);
      }
      now = traffic;
      EXPECT_EQ(clock.Due(now), 1) << "phase " << phase_us << " us, wake " << i;
      ++steps;
    }
    EXPECT_EQ(own_wakes, 0) << "phase " << phase_us << " us";
    EXPECT_EQ(steps, 601) << "phase " << phase_us << " us";
  }
}

TEST(MatchStepClock, AfterAStallTheClockStartsAfresh) {
  StepClock clock(kStart, StepClock::kStep);
  EXPECT_EQ(clock.Due(kStart), 1);
  Clock::time_point late = kStart + std::chrono::seconds(1);
  EXPECT_EQ(clock.Due(late), StepClock::kMaxCatchUp);
  EXPECT_EQ(clock.Due(late + StepClock::kStep - microseconds(1)), 0);
  EXPECT_EQ(clock.Due(late + StepClock::kStep), 1);
}

}  // namespace
}  // namespace matchserver
