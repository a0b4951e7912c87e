// Shared set-up of the time-source tests: fresh roots for each test, the
// family's builtins registered, and a recording builtin to use as the callback
// (its function index is a callable number). A hook may run inside the
// callback, before the call's arguments are recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/timesource/builtins/time_source_builtins.h"
#include "runtime/timesource/time_source.h"
#include "runtime/timesource/time_source_ops.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"
#include "support/collector_world.h"

namespace tstest {

struct Recorder {
  std::vector<std::vector<double>> calls;  // the arguments of each call, as numbers
  std::function<void()> hook;
};

inline Recorder& Record() {
  static Recorder r;
  return r;
}

inline void F_TestRecord(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Recorder& r = Record();
  if (r.hook) {
    // The hook may replace itself; the running one stays alive for its call.
    const std::function<void()> hook = r.hook;
    hook();
  }
  std::vector<double> seen;
  for (int i = 0; i < argc; ++i) seen.push_back(RValue_ToReal(&args[i]));
  r.calls.push_back(seen);
  RValue_SetReal(&result, 0);
}

inline RValue Callback() {
  int32_t index = Function_FindBuiltin("test_time_source_record");
  if (index < 0) {
    Function_Add("test_time_source_record", F_TestRecord, -1, false);
    index = Function_FindBuiltin("test_time_source_record");
  }
  RValue v;
  RValue_SetReal(&v, index);
  return v;
}

class TimeSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    EnsureCollectorWorld();
    if (Function_FindBuiltin("time_source_create") < 0) {
      const BuiltinGroup groups[] = {TimeSource_Builtins()};
      Builtin_RegisterFamily("Time", groups);
    }
    callback = Callback();
    Record() = Recorder{};
    TimeSource_Shutdown();
    TimeSource_Init();
  }
  void TearDown() override {
    Record() = Recorder{};
    TimeSource_Shutdown();
  }

  // A source under parent, started; frames or seconds.
  int32_t Started(int32_t parent, uint32_t units, double period, int64_t reps = -1, uint32_t expiry = 1,
                  const RValue* arguments = nullptr) {
    const int32_t index = TimeSource_Create(parent, units, &callback, arguments, reps, expiry, period);
    TimeSource_Start(index);
    return index;
  }
  // n steps of delta microseconds; the 1-based steps in which the callback ran.
  std::vector<int> Steps(int n, int64_t delta = 16666) {
    std::vector<int> fired;
    for (int i = 1; i <= n; ++i) {
      const size_t before = Record().calls.size();
      TimeSource_StepTick(delta);
      for (size_t k = before; k < Record().calls.size(); ++k) fired.push_back(i);
    }
    return fired;
  }
  size_t Calls() const { return Record().calls.size(); }

  RValue callback;
  CaptureConsole console;
};

}  // namespace tstest
