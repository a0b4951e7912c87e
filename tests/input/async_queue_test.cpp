// Posted asynchronous events: order, events posted from inside a handler,
// consumed numbers and request ids.
#include "../run/run_fixture.h"
#include "runtime/input/async_queue.h"

using runtest::RunTrace;

namespace {

int32_t MapWithTag(double tag) {
  const int32_t map = CreateDsMap();
  DsMap_AddReal(map, "tag", tag);
  return map;
}

class AsyncQueue : public RunTrace {
 protected:
  void StartWithHandler() {
    Start(runtest::DefaultGame());
    Room_Goto(1);
    Run_ApplyRoomChange();  // room 1 has an obj_b, whose event 62 records the tags
    Take();
    On("b.http", [this](CInstance*) { seen.push_back(DsMap_GetReal(g_AsyncLoadMap, "tag")); });
  }
  std::vector<double> seen;
};

TEST_F(AsyncQueue, PostedEventsArriveInPostingOrderInOneStep) {
  StartWithHandler();
  std::vector<int32_t> maps;
  for (double tag : {1.0, 2.0, 3.0}) {
    maps.push_back(MapWithTag(tag));
    Async_PostEvent(maps.back(), 62);
  }
  Run_HttpAsyncEvents();
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
  for (int32_t m : maps) EXPECT_FALSE(DsMap_Exists(m));
  EXPECT_EQ(Http_QueueCount(), 0);
}

TEST_F(AsyncQueue, EventPostedByAHandlerRunsInTheSameStep) {
  StartWithHandler();
  On("b.http", [this](CInstance*) {
    const double tag = DsMap_GetReal(g_AsyncLoadMap, "tag");
    seen.push_back(tag);
    if (tag == 1) Async_PostEvent(MapWithTag(10), 62);
  });
  Async_PostEvent(MapWithTag(1), 62);
  Async_PostEvent(MapWithTag(2), 62);
  Run_HttpAsyncEvents();
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 10}));
}

int32_t CallbackEvent(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncLoad) {
  *asyncLoad = MapWithTag(*static_cast<double*>(userData));
  return 62;
}

TEST_F(AsyncQueue, PostedCallbackGoesBeforeEverythingQueued) {
  StartWithHandler();
  Async_PostEvent(MapWithTag(1), 62);
  double tag = 7;
  Async_PostCallback(CallbackEvent, &tag);
  Run_HttpAsyncEvents();
  EXPECT_EQ(seen, (std::vector<double>{7, 1}));
}

TEST_F(AsyncQueue, NumbersOutsideTheAsyncSetAreConsumedWithTheirMaps) {
  StartWithHandler();
  std::vector<int32_t> maps;
  for (int32_t number : {59, 65, 76, 79, 0}) {
    maps.push_back(MapWithTag(number));
    Async_PostEvent(maps.back(), number);
  }
  Run_HttpAsyncEvents();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Take().size(), 0u);
  for (int32_t m : maps) EXPECT_FALSE(DsMap_Exists(m));
  EXPECT_EQ(Http_QueueCount(), 0);
}

TEST_F(AsyncQueue, RequestIdsIncreaseAcrossKinds) {
  const int32_t first = Async_TakeRequestId();
  Async_PostEvent(-1, 62);
  double tag = 0;
  Async_PostCallback(CallbackEvent, &tag);
  EXPECT_EQ(Async_TakeRequestId(), first + 3);
  EXPECT_EQ(g_AsyncNextRequestId, first + 4);
  Http_ClearQueue();
}

}  // namespace
