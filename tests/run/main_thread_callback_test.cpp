// Callbacks queued for the main thread (the debug overlay's buttons): each runs
// once at the step's asynchronous pass with the argument its JSON text gives.
#include "run_fixture.h"
#include "runtime/platform/async_requests.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"

using runtest::RunTrace;

namespace {

std::vector<std::string> g_seen;

// Records what its argument holds: a struct's member "a", or the argument's kind.
void RecordArgument(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return g_seen.push_back("no argument");
  const RValue* v = &args[0];
  if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr) {
    const RValue* a = v->obj->FindMember("a");
    g_seen.push_back(a != nullptr ? "a=" + std::to_string(int(a->real)) : "struct without a");
  } else {
    g_seen.push_back(RValue_Kind(v) == VALUE_UNDEFINED ? "undefined" : "kind " + std::to_string(RValue_Kind(v)));
  }
}

TEST_F(RunTrace, MainThreadCallbacksGetTheirJsonArgument) {
  Start(runtest::DefaultGame());
  const GCSettings saved = g_GCSettings;
  g_GCSettings.collectEveryTick = true;  // headless turns it off
  g_GCSettings.timeBudget = 10000000;
  g_seen.clear();
  RValue callable;
  callable.obj = Function_CreateNative(RecordArgument, 1, false);
  callable.flags = 0;
  callable.kind = VALUE_OBJECT;
  Run_QueueMainThreadCallback(&callable, "{\"a\": 3}");
  Run_QueueMainThreadCallback(&callable, nullptr);
  Run_QueueMainThreadCallback(&callable, "not json");
  // What the queue holds survives collections until it runs.
  GC_Collect(4);
  GC_Collect(4);
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a=3", "undefined", "undefined"}));
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.size(), 3u) << "each runs once";
  g_GCSettings = saved;
}

}  // namespace
