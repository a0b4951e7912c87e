// Scripts the engine runs on its own (a camera's update script, a time line's
// script moment, a callback queued for the main thread) may raise after giving
// their result: the error goes on to the caller, and neither the result nor the
// engine's current object is left behind.
#include <functional>
#include <string>
#include <vector>

#include "run/run_fixture.h"
#include "runtime/gfx/camera.h"
#include "runtime/platform/async_requests.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/world/timeline.h"
#include "script/script_test_support.h"

namespace {

using runtest::RunTrace;

// The string every raising script gives as its result before it raises; the test
// holds the one reference it should have afterwards.
RValue g_given;

RValue* ScriptGivesThenRaises(CInstance*, CInstance*, RValue* result, int, RValue**) {
  RValue_Assign(result, &g_given);
  Code_Error("raised after its result");
  return result;
}

void MethodGivesThenRaises(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Assign(&result, &g_given);
  Code_Error("raised after its result");
}

std::vector<std::string> g_heard;

// A callback that collects fully before it records its argument's "a".
void CollectThenRecord(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  GC_Collect(4);
  GC_Collect(4);
  const RValue* a = argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT ? args[0].obj->FindMember("a") : nullptr;
  g_heard.push_back(a != nullptr ? "a=" + std::to_string(int(a->real)) : "no a");
}

void Record(RValue&, CInstance*, CInstance*, int, RValue*) { g_heard.push_back("ran"); }

const CompiledCodeModule* RaisingModule() {
  static ScriptTableRow rows[] = {KwlRow("kwl_Script_gives_then_raises", ScriptGivesThenRaises, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 1, nullptr, nullptr, rows, nullptr};
  return &module;
}

class RaisedScripts : public RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    CompiledCode_SetModule(RaisingModule());
    orvbuild::GameFileBuilder b;
    b.header().project = "RaisedScripts";
    b.add_code("kwl_Script_gives_then_raises");
    b.add_script(0, "kwl_Script_gives_then_raises", 0);
    b.add_object(0, "obj_a");
    b.add_timeline(0, "tl_scripted");
    b.add_room(0, "room0", 320, 240).place(0, 10, 10);
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(Script_Prepare());  // as the runner does: scripts find their code
    ASSERT_TRUE(m_game.Start());
    script_test::EnableRaising();
    savedGC_ = g_GCSettings;
    g_GCSettings.collectEveryTick = true;  // headless turns it off
    g_GCSettings.timeBudget = 10000000;
    RValue_SetString(&g_given, "given");
  }
  void TearDown() override {
    // The cases set a caller's object index to see it put back; the next test
    // in this process starts from none.
    g_CurrentObjectIndex = -1;
    RValue_Free(&g_given);
    RValue_SetUndefined(&g_given);
    g_GCSettings = savedGC_;
    RunTrace::TearDown();
  }
  static RValue Method(NativeFunction function) {
    RValue v;
    v.obj = Function_CreateNative(function, 1, false);
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
  }
  GCSettings savedGC_;
};

TEST_F(RaisedScripts, AScriptThatRaisesAfterItsResultLeavesNothingBehind) {
  CInstance* self = CInstance_Find(100001);
  ASSERT_NE(self, nullptr);
  const struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a camera's update method",
       [] {
         CCamera* camera = g_CameraManager->CreateCamera();
         camera->SetUpdateScript(Method(MethodGivesThenRaises));
         camera->Update();
       }},
      {"a camera's update script",
       [] {
         CCamera* camera = g_CameraManager->CreateCamera();
         camera->SetUpdateScript(script_test::Real(0));
         camera->Update();
       }},
      {"a time line's script moment",
       [self] {
         TimeLine_Get(0)->AddMoment(5, 0);
         TimeLine_PerformMoment(self, self, 0, TimeLine_Get(0)->FindMoment(5));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_CurrentObjectIndex = 7;
    EXPECT_EQ(script_test::ErrorOf(c.run), "raised after its result");
    EXPECT_EQ(g_given.str->refcount, 1) << "the result was released";
    EXPECT_EQ(g_CurrentObjectIndex, 7);
  }
}

// The callbacks of one pass stay roots until each has run; one that raises ends
// the pass, and it and those after it are released.
TEST_F(RaisedScripts, MainThreadCallbacksStayRootedAndARaiseReleasesTheRest) {
  g_heard.clear();
  const RValue collect = Method(CollectThenRecord);
  const RValue raise = Method(MethodGivesThenRaises);
  const RValue record = Method(Record);
  Run_QueueMainThreadCallback(&collect, nullptr);
  Run_QueueMainThreadCallback(&collect, "{\"a\": 3}");
  Run_QueueMainThreadCallback(&raise, nullptr);
  Run_QueueMainThreadCallback(&record, "\"left\"");
  EXPECT_EQ(script_test::ErrorOf([] { Run_HttpAsyncEvents(); }), "raised after its result");
  EXPECT_EQ(g_heard, (std::vector<std::string>{"no a", "a=3"}));
  EXPECT_EQ(g_given.str->refcount, 1) << "the result was released";
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_heard.size(), 2u) << "the callback after the raise is gone";
}

}  // namespace
