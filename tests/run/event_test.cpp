// Event dispatch: nesting depth limit, inherited events, the Clean Up and
// room-change gates, and event and key names.
#include <algorithm>

#include "run_fixture.h"
#include "runtime/script/builtin_variables.h"

using runtest::RunTrace;
using runtest::TheTrace;
using Lines = std::vector<std::string>;

TEST_F(RunTrace, NestedDispatchStopsAtItsDepthLimit) {
  Start(runtest::DefaultGame());
  Take();
  int depth = 0, deepest = 0;
  On("a.user0", [&](CInstance* self) {
    ++depth;
    deepest = std::max(deepest, depth);
    PerformEvent(self, self, runtest::OBJ_A, EVENT_OTHER, 10);
    --depth;
  });
  g_CodeErrorSwallow = true;
  g_CodeErrorFlag = false;
  CInstance* a = CInstance_Find(100001);
  PerformEvent(a, a, runtest::OBJ_A, EVENT_OTHER, 10);
  EXPECT_EQ(deepest, kEventMaxDepth);
  EXPECT_TRUE(g_CodeErrorFlag);  // the 33rd nested dispatch is refused with the error
  EXPECT_EQ(g_EventDepth, 0);
  EXPECT_EQ(Take().size(), size_t(kEventMaxDepth));
  EXPECT_EQ(g_CurrentEventType, 0);
  EXPECT_EQ(g_CurrentObjectIndex, -1);
}

TEST_F(RunTrace, InheritedEventReportsItsDefiningObject) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.object(runtest::OBJ_B).parent = runtest::OBJ_A;
  b.object(runtest::OBJ_B).events.clear();
  Start(b);
  int32_t seenObject = -2, seenType = -2;
  On("a.user0", [&](CInstance*) {
    seenObject = g_CurrentObjectIndex;
    seenType = g_CurrentEventType;
  });
  Room_Goto(1);
  Run_ApplyRoomChange();
  CInstance* child = CInstance_Find(100005);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(Instance_PerformEvent(child, child, EVENT_OTHER, 10));
  EXPECT_EQ(seenObject, runtest::OBJ_A);
  EXPECT_EQ(seenType, EVENT_OTHER);
}

TEST_F(RunTrace, GatesForCleanUpAndPendingRoomChanges) {
  Start(runtest::DefaultGame());
  Take();
  CInstance* a = CInstance_Find(100001);
  CInstance* p = CInstance_Find(100003);
  // Clean Up needs Create to have run.
  a->i_flags &= ~uint32_t(INSTANCE_FLAG_CREATED);
  EXPECT_FALSE(Instance_PerformEvent(a, a, EVENT_CLEANUP, 0));
  a->i_flags |= INSTANCE_FLAG_CREATED;
  g_NewRoom = 1;
  const struct {
    CInstance* who;
    int32_t type;
    bool runs;
  } cases[] = {
      {a, EVENT_STEP, false}, {a, EVENT_CREATE, false}, {p, EVENT_STEP, false},
      {p, EVENT_CREATE, true}, {p, EVENT_OTHER, true},  {p, EVENT_ALARM, true},
  };
  for (const auto& c : cases) EXPECT_EQ(Instance_PerformEvent(c.who, c.who, c.type, 0), c.runs) << c.type;
  EXPECT_TRUE(Instance_PerformEventObject(a, a, runtest::OBJ_A, EVENT_STEP, 0, true));  // forced
  g_NewRoom = ROOM_PENDING_NONE;
}

namespace {

// What an event sees of its own state: "id object/type/number depth d", and
// " relative" while argument_relative is set.
std::string EventStateOf(CInstance* self) {
  return std::to_string(self->i_id) + " " + std::to_string(g_CurrentObjectIndex) + "/" +
         std::to_string(g_CurrentEventType) + "/" + std::to_string(g_CurrentEventNumber) + " depth " +
         std::to_string(g_EventDepth) + (g_ArgumentRelative ? " relative" : "");
}

// The state of the event that runs a walk: obj_b's Other 12, relative.
void EnterOuterEvent() {
  g_CurrentEventType = EVENT_OTHER;
  g_CurrentEventNumber = 12;
  g_CurrentObjectIndex = runtest::OBJ_B;
  g_ArgumentRelative = true;
}

// The walk gave that state back whole; the event then ends.
void ExpectOuterEventBackThenLeave() {
  EXPECT_EQ(g_CurrentEventType, EVENT_OTHER);
  EXPECT_EQ(g_CurrentEventNumber, 12);
  EXPECT_EQ(g_CurrentObjectIndex, runtest::OBJ_B);
  EXPECT_TRUE(g_ArgumentRelative);
  EXPECT_EQ(g_EventDepth, 0);
  g_CurrentEventType = 0;
  g_CurrentEventNumber = 0;
  g_CurrentObjectIndex = -1;
  g_ArgumentRelative = false;
}

}  // namespace

// The step walk calls compiled event functions directly: each call still sees
// its own event, one level deeper, with argument_relative cleared, and leaves
// the event state of whoever ran the walk as it was.
TEST_F(RunTrace, AWalkedStepSeesItsEventAndRestoresTheEventState) {
  Start(runtest::DefaultGame());
  Take();
  std::vector<std::string> seen;
  On("a.step", [&](CInstance* self) {
    seen.push_back(EventStateOf(self));
    g_ArgumentRelative = true;  // as an action might; undone when the event ends
    g_CurrentEventNumber = 99;
  });
  EnterOuterEvent();
  Run_StepEvents(0);
  EXPECT_EQ(seen, (Lines{"100001 0/3/0 depth 1", "100002 0/3/0 depth 1"}));
  ExpectOuterEventBackThenLeave();
}

// A walk whose calls alternate between the direct call and the full dispatch
// (here an instance whose object no longer matches the list it is walked in):
// each event still sees its own event state one level deep, and the walk's
// caller gets its own back.
TEST_F(RunTrace, AWalkMixingDirectAndFullDispatchKeepsEachEventsState) {
  Start(runtest::DefaultGame());
  Take();
  CInstance* second = CInstance_Find(100002);
  ASSERT_NE(second, nullptr);
  std::vector<std::string> seen;
  auto record = [&](CInstance* self) {
    seen.push_back(EventStateOf(self));
    g_ArgumentRelative = true;
  };
  On("a.step", [&](CInstance* self) {
    record(self);
    if (self->i_id == 100001) second->i_objindex = runtest::OBJ_P;  // still in obj_a's list
  });
  On("p.step", record);
  EnterOuterEvent();
  Run_StepEvents(0);
  second->i_objindex = runtest::OBJ_A;
  EXPECT_EQ(seen, (Lines{"100001 0/3/0 depth 1", "100002 1/3/0 depth 1", "100003 1/3/0 depth 1"}));
  ExpectOuterEventBackThenLeave();
}

TEST(EventNames, FormatsOfEveryType) {
  const struct {
    int32_t type, number;
    const char* name;
  } cases[] = {
      {0, 0, "Create Event"},
      {2, 3, "Alarm Event for alarm 3"},
      {3, 1, " Step Event1"},
      {5, 65, "Keyboard Event for A-key Key"},
      {9, 112, "Key Press Event for F1 Key"},
      {10, 100, "Key Release Event for Keypad-4 Key"},
      {6, 11, "Mouse Event for Mouse Leave"},
      {6, 12, "Mouse Event for <unknown>"},
      {7, 15, "Other Event: User Defined 5"},
      {7, 62, "Async Event: HTTP"},
      {7, 64, "Async Event: <unknown>"},
      {7, 90, "Async Event: <unknown>"},
      {11, 0, "<Unknown Event>"},
      {14, 0, "PreCreate Event"},
  };
  for (const auto& c : cases) EXPECT_STREQ(EventName_Get(c.type, c.number), c.name) << c.type << "/" << c.number;
  EXPECT_STREQ(EventName_Key(108), "<unknown>");
  EXPECT_STREQ(EventName_Key(47), "<unknown>");
  EXPECT_STREQ(EventName_Key(32), "<Space>");
  EXPECT_STREQ(EventName_StepKind(2), "End");
}

namespace {
// A request the test finishes by hand; its result builds a map and names event 62.
struct TestRequest : HTTP_REQ_CONTEXT {
  TestRequest() : HTTP_REQ_CONTEXT("http://example.invalid/", 0, Result, nullptr, nullptr, true) {}
  static int32_t Result(HTTP_REQ_CONTEXT* entry, void*, int32_t* asyncLoad) {
    *asyncLoad = CreateDsMap();
    DsMap_AddReal(*asyncLoad, "id", entry->id);
    DsMap_AddReal(*asyncLoad, "status", 0);
    return 62;
  }
};
}  // namespace

TEST_F(RunTrace, AsyncEventsReportProgressThenTheResultOnce) {
  Start(runtest::DefaultGame());
  Room_Goto(1);
  Run_ApplyRoomChange();  // room 1 has an obj_b
  Take();
  std::vector<double> statuses;
  std::vector<int32_t> maps;
  On("b.http", [&](CInstance*) {
    maps.push_back(g_AsyncLoadMap);
    statuses.push_back(DsMap_GetReal(g_AsyncLoadMap, "status"));
  });
  auto* request = new TestRequest();
  request->state = kHttpStatusInProgress;
  Run_HttpAsyncEvents();
  Run_HttpAsyncEvents();
  request->state = kHttpStatusFinished;
  Run_HttpAsyncEvents();
  Run_HttpAsyncEvents();  // gone from the queue
  EXPECT_EQ(statuses, (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(Http_QueueCount(), 0);
  EXPECT_EQ(g_AsyncLoadMap, -1);
  for (int32_t m : maps) EXPECT_FALSE(DsMap_Exists(m));  // each map lives only for its event
  // Numbers outside the asynchronous set are never dispatched by this path.
  for (int32_t n : {59, 65, 76, 79, 81}) Run_DispatchAsyncEvent(n);
  Lines lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "b.async65:100005"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "b.http:100005"), 3);
}
