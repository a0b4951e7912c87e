// The time-source tree: periods in steps and seconds, early expiry, repeats,
// parents paused and resumed, and changes made from inside callbacks.
#include <cmath>
#include <limits>

#include "runtime/builtins/builtin_support.h"
#include "timesource/time_source_test_support.h"

using namespace tstest;

namespace {

// Indexes of two built-in roots. Root 0 follows the wall clock and has no state to change; root 1
// follows game steps and can be paused and resumed, but not stopped, reset or destroyed.
constexpr int32_t kWall = 0;
constexpr int32_t kGameSteps = 1;

// Steps returns the step numbers on which the callback ran, counted afresh for each call. With
// 16666 microseconds a step, 0.05 s is 2 microseconds away after three steps: expiry 0 takes step
// 3 as the nearest, expiry 1 waits for step 4. The overshoot is carried over, so the next firing
// is at step 7 and not 8.
TEST_F(TimeSourceTest, FiringStepsByPeriodUnitsAndExpiry) {
  const struct {
    const char *name;
    uint32_t units;
    double period;
    int64_t reps;
    uint32_t expiry;
    int steps;
    std::vector<int> fired;
  } rows[] = {
      {"frames, fractional period truncated", kTsFrames, 2.5, -1, 1, 6, {2, 4, 6}},
      {"frames, below the minimum", kTsFrames, 0.2, -1, 1, 3, {1, 2, 3}},
      {"smallest seconds period fires once a step", kTsSeconds, 0.000001, -1, 1, 3, {1, 2, 3}},
      {"seconds, after the period", kTsSeconds, 0.05, -1, 1, 7, {4, 7}},
      {"seconds, at the nearest step", kTsSeconds, 0.05, -1, 0, 7, {3, 6}},
      {"three repetitions then stopped", kTsSeconds, 0.01, 3, 1, 6, {1, 2, 3}},
      {"frames never expire early", kTsFrames, 3, 2, 0, 9, {3, 6}},
  };
  for (const auto &r : rows) {
    // Rebuilding the tree for each row stops an endless source of an earlier row from firing into
    // this one.
    TimeSource_Shutdown();
    TimeSource_Init();
    Record() = Recorder{};
    Started(kGameSteps, r.units, r.period, r.reps, r.expiry);
    EXPECT_EQ(Steps(r.steps), r.fired) << r.name;
  }
}

// Comparing the whole console text shows that a creation prints one warning and no more. A frame
// period of 0 is integral, so it gets the clipping message alone.
TEST_F(TimeSourceTest, FrameWarningsAreSaidOnce) {
  const struct {
    uint32_t units;
    double period;
    const char *warning;
  } rows[] = {
      {kTsFrames, 2.5,
       "Warning: Non-integral period for a frame-based time source will be "
       "converted to an integer.\n"},
      {kTsFrames, 0,
       "Warning: Frame-based time source period was too low and will be "
       "clipped (min: 1).\n"},
      {kTsSeconds, 0,
       "Warning: Second-based time source period was too low and will be "
       "clipped (min: 1e-6).\n"},
      {kTsFrames, 4, ""},
  };
  for (const auto &r : rows) {
    console.text.clear();
    const int32_t index = TimeSource_Create(kGameSteps, r.units, &callback, nullptr, 1, 1, r.period);
    EXPECT_EQ(console.text, r.warning) << r.period;
    EXPECT_GE(TimeSource_GetPeriod(index), r.units == kTsFrames ? 1 : 0.000001);
  }
}

// Seconds become microseconds, 1.5 giving 1500000, and frames lose their fraction, 2.9 giving 2.
// Zero, negative and NaN periods end at the minimum of 1 tick. The upper bound is 2^63 - 1024, the
// largest double below 2^63, so converting it to a 64-bit integer cannot overflow.
TEST_F(TimeSourceTest, PeriodTicksAreClippedAndBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double period;
    uint32_t units;
    int64_t ticks;
  } rows[] = {
      {1.5, kTsSeconds, 1500000},
      {0, kTsSeconds, 1},
      {-3, kTsSeconds, 1},
      {nan, kTsSeconds, 1},
      {2.9, kTsFrames, 2},
      {-1, kTsFrames, 1},
      {nan, kTsFrames, 1},
      {1e300, kTsFrames, 0x7FFFFFFFFFFFFC00},
      {1e300, kTsSeconds, 0x7FFFFFFFFFFFFC00},
  };
  for (const auto &r : rows) EXPECT_EQ(TimeSource_PeriodToTicks(r.period, r.units), r.ticks) << r.period;
}

// Restarting a finished source grants a fresh set of three repetitions, but the completed count
// runs on from 3 to 6.
TEST_F(TimeSourceTest, RepeatsStopThenRestartContinuesTheCount) {
  const int32_t s = Started(kGameSteps, kTsFrames, 1, 3);
  EXPECT_EQ(Steps(5), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(TimeSource_GetState(s), kTsStopped);
  EXPECT_EQ(TimeSource_GetRepsCompleted(s), 3);
  EXPECT_EQ(TimeSource_GetRepsRemaining(s), 0);
  EXPECT_EQ(TimeSource_GetTimeRemaining(s), 0);
  TimeSource_Start(s);
  EXPECT_EQ(Steps(5), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(TimeSource_GetRepsCompleted(s), 6);
}

// Stopping resets the current period, so the time remaining returns from 1 to the full 2. The
// repetition already used stays used: after the restart two are left, firing on steps 2 and 4.
TEST_F(TimeSourceTest, StoppingAPausedSourceKeepsItsRepetitions) {
  const int32_t s = Started(kGameSteps, kTsFrames, 2, 3);
  Steps(3);  // fired once, one step into the next period
  TimeSource_Pause(s);
  EXPECT_TRUE(Steps(4).empty());
  TimeSource_Stop(s);
  EXPECT_EQ(TimeSource_GetState(s), kTsStopped);
  EXPECT_EQ(TimeSource_GetTimeRemaining(s), 2);
  TimeSource_Start(s);
  EXPECT_EQ(Steps(6), (std::vector<int>{2, 4}));
  EXPECT_EQ(TimeSource_GetRepsCompleted(s), 3);
}

// A source paused on its own before the root was paused wakes with the others, since resuming a
// parent does not remember who was paused separately. The single step then fires child and alone;
// parent has a period of 100.
TEST_F(TimeSourceTest, PausingTheStepRootPausesEverySourceAndResumeWakesThemAll) {
  const int32_t parent = Started(kGameSteps, kTsFrames, 100);
  const int32_t child = Started(parent, kTsFrames, 1);
  const int32_t alone = Started(kGameSteps, kTsFrames, 1);
  TimeSource_Pause(alone);
  TimeSource_Pause(kGameSteps);
  for (int32_t s : {kGameSteps, parent, child, alone}) EXPECT_EQ(TimeSource_GetState(s), kTsPaused) << s;
  EXPECT_TRUE(Steps(3).empty());
  TimeSource_Resume(kGameSteps);
  for (int32_t s : {kGameSteps, parent, child, alone}) EXPECT_EQ(TimeSource_GetState(s), kTsActive) << s;
  EXPECT_EQ(Steps(1), (std::vector<int>{1, 1}));
}

// Pausing spreads to the children at the moment of the call, but a paused parent does not block
// time on its way down. A child resumed by itself keeps its usual period of 2.
TEST_F(TimeSourceTest, APausedParentDoesNotHoldItsChildrensTime) {
  const int32_t parent = Started(kGameSteps, kTsFrames, 100);
  const int32_t child = Started(parent, kTsFrames, 2);
  // Pausing the parent reached the child; resume only the child.
  TimeSource_Pause(parent);
  TimeSource_Resume(child);
  EXPECT_EQ(TimeSource_GetState(parent), kTsPaused);
  EXPECT_EQ(Steps(4), (std::vector<int>{2, 4}));
}

// Frame ticks take absolute times in microseconds. The first sets the base and the next two add
// 12000, enough for the period of 10000. The root holds that time until StepTick passes it on; a
// step length of 0 shows that it did not come from the game clock.
TEST_F(TimeSourceTest, WallClockTimeWaitsOnTheRootUntilAStep) {
  Started(kWall, kTsSeconds, 0.01, 1);
  TimeSource_FrameTick(1000000);
  TimeSource_FrameTick(1006000);
  TimeSource_FrameTick(1012000);  // 12 ms arrived over frames without a step
  EXPECT_EQ(Calls(), 0u);
  TimeSource_StepTick(0);
  EXPECT_EQ(Calls(), 1u);
}

// The source goes while its own callback is still running, and must look gone to the script at
// once, along with its child. The flag starts out true, so the test also fails if the hook did not
// run.
TEST_F(TimeSourceTest, DestroyingItselfInsideTheCallback) {
  const int32_t s = Started(kGameSteps, kTsFrames, 1);
  const int32_t child = TimeSource_Create(s, kTsFrames, &callback, nullptr, 1, 1, 1);
  bool existedAfter = true;
  Record().hook = [&] {
    TimeSource_DestroyTree(s);
    existedAfter = TimeSource_Exists(s) || TimeSource_Exists(child);
  };
  Steps(1);
  EXPECT_FALSE(existedAfter);
  EXPECT_TRUE(TimeSource_Root(1)->Children().empty());
  EXPECT_EQ(TimeSource_Count(), 0);
  Record().hook = nullptr;
  EXPECT_TRUE(Steps(3).empty());
}

// Both sources are due on the same step. The first one's callback removes the second before its
// turn, so the walk over the children must cope with an entry vanishing ahead of it.
TEST_F(TimeSourceTest, DestroyingALaterSiblingInsideACallbackSkipsIt) {
  const int32_t first = Started(kGameSteps, kTsFrames, 1);
  const int32_t second = Started(kGameSteps, kTsFrames, 1);
  Record().hook = [&] { TimeSource_Destroy(second); };
  EXPECT_EQ(Steps(1), (std::vector<int>{1}));
  EXPECT_TRUE(TimeSource_Exists(first));
  EXPECT_FALSE(TimeSource_Exists(second));
}

// The hook clears itself first, or the new source's callback would create yet another one. The
// source made during step 1 is not visited in that same pass and fires on step 2.
TEST_F(TimeSourceTest, ASourceMadeInACallbackWaitsForTheNextStep) {
  Started(kGameSteps, kTsFrames, 1, 1);
  Record().hook = [&] {
    Record().hook = nullptr;
    Started(kGameSteps, kTsFrames, 1, 1);
  };
  EXPECT_EQ(Steps(3), (std::vector<int>{1, 2}));
}

// The source copies its arguments, so the later write of 70 is not seen. Reconfiguring from the
// callback replaces period, repetitions and arguments while the call still uses 7 and 8, and
// returns the source to its initial state; it stays silent until started again.
TEST_F(TimeSourceTest, ReconfiguringInsideTheCallbackKeepsTheRunningArguments) {
  RValue args;
  RValue_SetUndefined(&args);
  ArrayRef *array = Array_NewValue(&args, 2);
  RValue_SetReal(ArrayRef_ItemAt(array, 0), 7);
  RValue_SetReal(ArrayRef_ItemAt(array, 1), 8);
  const int32_t s = Started(kGameSteps, kTsFrames, 1, -1, 1, &args);
  // Later changes to the script's array do not reach the callback.
  RValue_SetReal(ArrayRef_ItemAt(array, 0), 70);
  Record().hook = [&] { TimeSource_Reconfigure(s, kTsFrames, &callback, nullptr, 2, 1, 5); };
  EXPECT_EQ(Steps(3), (std::vector<int>{1}));
  EXPECT_EQ(Record().calls[0], (std::vector<double>{7, 8}));
  EXPECT_EQ(TimeSource_GetState(s), kTsInitial);
  EXPECT_EQ(TimeSource_GetRepsCompleted(s), 0);
  EXPECT_EQ(TimeSource_GetRepsRemaining(s), 2);
  EXPECT_EQ(TimeSource_GetPeriod(s), 5);
  RValue_Free(&args);
}

// A one-shot removes itself after firing, which brings the count back to 0. A looping one runs
// until cancelled, and cancelling from inside its own callback takes effect before the next step.
TEST_F(TimeSourceTest, CallLaterOnceLoopingAndCancelledFromItsCallback) {
  const int32_t once = TimeSource_CallLater(kTsFrames, &callback, false, 1);
  EXPECT_EQ(TimeSource_Count(), 1);
  EXPECT_EQ(Steps(3), (std::vector<int>{1}));
  EXPECT_EQ(TimeSource_Count(), 0);
  EXPECT_FALSE(TimeSource_Exists(once));  // never in the registry

  const int32_t loop = TimeSource_CallLater(kTsFrames, &callback, true, 1);
  EXPECT_EQ(Steps(2), (std::vector<int>{1, 2}));
  Record().hook = [&] { TimeSource_CancelCallLater(loop); };
  EXPECT_EQ(Steps(3), (std::vector<int>{1}));
  EXPECT_EQ(TimeSource_Count(), 0);
}

// Sources a script created explicitly outlive the end of the game and go on firing; the ones made
// by call_later do not.
TEST_F(TimeSourceTest, EndingTheGameDropsCallLaterOnly) {
  const int32_t kept = Started(kGameSteps, kTsFrames, 1);
  TimeSource_CallLater(kTsFrames, &callback, true, 1);
  TimeSource_EndGame();
  EXPECT_EQ(TimeSource_Count(), 1);
  EXPECT_TRUE(TimeSource_Exists(kept));
  EXPECT_EQ(Steps(1), (std::vector<int>{1}));
}

// Two sources are due on the same step and the first ends the game. The second must not run any
// more, hence a single firing, and the source still executing can be deleted only when its
// callback has returned.
TEST_F(TimeSourceTest, EndingTheGameFromACallLaterCallbackDefersItsDeletion) {
  TimeSource_CallLater(kTsFrames, &callback, true, 1);
  TimeSource_CallLater(kTsFrames, &callback, true, 1);
  Record().hook = [] { TimeSource_EndGame(); };
  EXPECT_EQ(Steps(2), (std::vector<int>{1}));
  EXPECT_EQ(TimeSource_Count(), 0);
}

// On a built-in root the call removes the descendants and leaves the root in place, so new sources
// can be attached and fire as before.
TEST_F(TimeSourceTest, DestroyingARootTreeKeepsTheRootUsable) {
  const int32_t parent = Started(kGameSteps, kTsFrames, 1);
  Started(parent, kTsFrames, 1);
  TimeSource_DestroyTree(kGameSteps);
  EXPECT_TRUE(TimeSource_Exists(kGameSteps));
  EXPECT_EQ(TimeSource_Count(), 0);
  EXPECT_TRUE(Steps(2).empty());
  Started(kGameSteps, kTsFrames, 1);
  EXPECT_EQ(Steps(1), (std::vector<int>{1}));
}

// The expected texts contain literal indexes: 0 to 2 are built in, so the first source created
// here is 3. Index 2 is treated differently by each call: Start reports it as unknown, while
// CancelCallLater recognises it as built in. Index 3 exists, but did not come from CallLater, so
// cancelling it is refused.
TEST_F(TimeSourceTest, RefusedOperationsSayWhyAndChangeNothing) {
  const int32_t parent = Started(kGameSteps, kTsFrames, 1);
  Started(parent, kTsFrames, 1);
  const struct {
    std::function<void()> call;
    const char *message;
  } rows[] = {
      {[] { TimeSource_Destroy(0); }, "Error: Cannot destroy a built-in time source\n"},
      {[] { TimeSource_Start(0); }, "Error: Cannot change the state of a stateless built-in time source\n"},
      {[] { TimeSource_Pause(0); }, "Error: Cannot change the state of a stateless built-in time source\n"},
      {[] { TimeSource_Stop(1); }, "Error: Cannot stop a built-in time source\n"},
      {[] { TimeSource_Reset(1); }, "Error: Cannot reset a built-in time source\n"},
      {[] { TimeSource_Start(2); }, "Error: Index 2 does not correspond to an existing time source\n"},
      {[] { TimeSource_Pause(99); }, "Error: Index 99 does not correspond to an existing time source\n"},
      {[=] { TimeSource_Destroy(parent); },
       "Error: Cannot destroy the time source (index 3) until its children "
       "have been destroyed\n"},
      {[] { TimeSource_CancelCallLater(2); }, "Error: Cannot destroy a built-in time source\n"},
      {[] { TimeSource_CancelCallLater(3); }, "Error: Index 3 does not correspond to an existing time source\n"},
  };
  for (const auto &r : rows) {
    console.text.clear();
    r.call();
    EXPECT_EQ(console.text, r.message);
  }
  // Both sources are still there and the parent is still active after ten refusals. Root 0 reports
  // -1 as its state because it has none.
  EXPECT_EQ(TimeSource_Count(), 2);
  EXPECT_EQ(TimeSource_GetState(parent), kTsActive);
  EXPECT_EQ(TimeSource_GetState(0), -1);
  EXPECT_EQ(TimeSource_GetParent(parent), 1);
}

}  // namespace
