// Posted asynchronous events: order, events posted from inside a handler,
// consumed numbers and request ids.
#include "../run/run_fixture.h"
#include "../support/capture_console.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_map.h"
#include "runtime/input/async_queue.h"

using runtest::RunTrace;

namespace {

// The map is handed over with the post: consuming the queue entry destroys it, so the tests that
// run the queue do not destroy the maps they post.
int32_t MapWithTag(double tag) {
  const int32_t map = CreateDsMap();
  DsMap_AddReal(map, "tag", tag);
  return map;
}

class AsyncQueue : public RunTrace {
 protected:
  // Must run before anything is posted, because event 62 needs a live obj_b to reach the handler.
  void StartWithHandler() {
    Start(runtest::DefaultGame());
    Room_Goto(1);
    Run_ApplyRoomChange();  // room 1 has an obj_b, whose event 62 records the tags
    // Takes what the room's start recorded, so a later Take() holds only what the queue caused.
    Take();
    // g_AsyncLoadMap names the map of the event being delivered, so the tag has to be read inside
    // the handler. A test that calls On with the same name replaces this handler.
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
  // One call has to deliver all three entries; their maps and the entries themselves are gone when
  // it returns.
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
    // The new entry joins behind tag 2, which is still waiting, and the same walk goes on to reach
    // it: 1, 2, then 10. Only tag 1 posts, so the walk ends.
    if (tag == 1) Async_PostEvent(MapWithTag(10), 62);
  });
  Async_PostEvent(MapWithTag(1), 62);
  Async_PostEvent(MapWithTag(2), 62);
  Run_HttpAsyncEvents();
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 10}));
}

// Runs when the walk reaches the entry, not when it is posted, so the double behind userData must
// still be alive then. The returned number selects the event and asyncLoad receives the map for
// it.
int32_t CallbackEvent(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncLoad) {
  *asyncLoad = MapWithTag(*static_cast<double*>(userData));
  return 62;
}

TEST_F(AsyncQueue, PostedCallbackGoesBeforeEverythingQueued) {
  StartWithHandler();
  Async_PostEvent(MapWithTag(1), 62);
  double tag = 7;
  // Posted second but linked at the head, so tag 7 is seen before tag 1, unlike an event posted
  // with Async_PostEvent.
  Async_PostCallback(CallbackEvent, &tag);
  Run_HttpAsyncEvents();
  EXPECT_EQ(seen, (std::vector<double>{7, 1}));
}

TEST_F(AsyncQueue, NumbersOutsideTheAsyncSetAreConsumedWithTheirMaps) {
  StartWithHandler();
  std::vector<int32_t> maps;
  // Each of these numbers is dropped without reaching an instance, yet its entry and its map must
  // still be freed, or both would pile up step after step.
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

TEST_F(AsyncQueue, AContextLeftAsCreatedStaysQueuedAndSilent) {
  StartWithHandler();
  // The constructor links the context into the queue, so the pointer need not be kept;
  // Http_ClearQueue deletes it. Its state is not set to finished, so the walk passes over it and
  // the lambda's 62 does not reach the handler.
  new HTTP_REQ_CONTEXT(nullptr, 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 62; }, nullptr, nullptr, true);
  for (int step = 0; step < 3; ++step) Run_HttpAsyncEvents();
  EXPECT_EQ(seen, std::vector<double>{});  // no progress events either
  EXPECT_EQ(Http_QueueCount(), 1);
  Http_ClearQueue();
}

TEST_F(AsyncQueue, RequestIdsIncreaseAcrossKinds) {
  const int32_t first = Async_TakeRequestId();
  Async_PostEvent(-1, 62);
  double tag = 0;
  Async_PostCallback(CallbackEvent, &tag);
  // Events and callbacks draw from one counter: the first take is n, the event n + 1, the callback
  // n + 2, so this take gives n + 3 and leaves the counter at n + 4.
  EXPECT_EQ(Async_TakeRequestId(), first + 3);
  EXPECT_EQ(g_AsyncNextRequestId, first + 4);
  Http_ClearQueue();
}

// Fills the callback parameter for contexts whose tests do not run the queue.
int32_t NoEvent(HTTP_REQ_CONTEXT*, void*, int32_t*) { return 0; }

TEST_F(AsyncQueue, AContextStartsWithItsBufferNameAndAnEmptyHeaderMap) {
  auto* entry = new HTTP_REQ_CONTEXT("http://example.invalid/a", 5, NoEvent, nullptr, nullptr, true);
  EXPECT_STREQ(entry->url, "http://example.invalid/a");
  ASSERT_NE(entry->data, nullptr);
  // The buffer comes filled with 0xFF rather than zeros, while received stays 0, so the fill does
  // not count as data.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entry->data[i], 0xFF) << i;
  EXPECT_EQ(entry->capacity, 5);
  EXPECT_EQ(entry->received, 0);
  EXPECT_EQ(entry->contentLength, -1);
  EXPECT_FALSE(entry->hasResponse);
  EXPECT_EQ(entry->httpStatus, 200);
  EXPECT_EQ(entry->state, 1);
  EXPECT_TRUE(entry->enabled);
  EXPECT_EQ(entry->reserved, 0);
  EXPECT_EQ(entry->progress, nullptr);
  // The ids are copied out because Http_ClearQueue deletes the contexts before the maps are looked
  // up again.
  const int32_t headers = entry->headerMap;
  ASSERT_NE(DS_GetMap(headers), nullptr);
  EXPECT_EQ(DsMap_Size(headers), 0);
  EXPECT_EQ(Http_QueueCount(), 1);

  // A null name and a size of 0 leave both pointers null, but a header map is still made. Linking
  // at the head does not affect the id, which follows creation order.
  auto* bare = new HTTP_REQ_CONTEXT(nullptr, 0, NoEvent, nullptr, nullptr, false);
  EXPECT_EQ(bare->url, nullptr);
  EXPECT_EQ(bare->data, nullptr);
  EXPECT_EQ(bare->capacity, 0);
  EXPECT_EQ(bare->id, entry->id + 1);
  EXPECT_NE(bare->headerMap, headers);
  const int32_t bareHeaders = bare->headerMap;

  Http_ClearQueue();  // the destructors take their header maps with them
  EXPECT_EQ(DS_GetMap(headers), nullptr);
  EXPECT_EQ(DS_GetMap(bareHeaders), nullptr);
}

TEST_F(AsyncQueue, ContextsLinkAtTheHeadUnlessAppendedToAQueueWithEntries) {
  StartWithHandler();
  // Each finished context's event reports its tag; the walk's order is the queue's.
  auto make = [](double* tag, bool append) {
    auto* entry = new HTTP_REQ_CONTEXT(nullptr, 0, CallbackEvent, nullptr, tag, append);
    // Marking the context finished lets the walk run its callback without any transfer.
    entry->state = kHttpStatusFinished;
  };
  double a = 1, b = 2, c = 3, d = 4;
  // The queue grows as 1, then 1 2, then 3 1 2, then 3 1 2 4.
  make(&a, true);   // empty queue: the head
  make(&b, true);   // the tail
  make(&c, false);  // the head
  make(&d, true);   // the tail
  Run_HttpAsyncEvents();
  EXPECT_EQ(seen, (std::vector<double>{3, 1, 2, 4}));
}

TEST_F(AsyncQueue, ResponseHeadersKeepTheFirstValueOfEachNameWithASeparator) {
  auto* entry = new HTTP_REQ_CONTEXT("u", 0, NoEvent, nullptr, nullptr, true);
  // Three entries result: the status line and NoSpace lack the colon and space, and the second
  // X-Twice is dropped. Times is split at its first separator, so the value keeps the later one.
  // Lines may end with or without a carriage return.
  char text[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Twice: first\nX-Twice: second\r\n"
                "NoSpace:value\r\nTimes: 1: 2\r\n\r\n";
  entry->ParseResponseHeaders(text);
  const int32_t map = entry->headerMap;
  EXPECT_EQ(DsMap_Size(map), 3);
  EXPECT_EQ(DsMap_GetString(map, "Content-Type"), "text/plain");
  EXPECT_EQ(DsMap_GetString(map, "X-Twice"), "first");
  EXPECT_EQ(DsMap_GetString(map, "Times"), "1: 2");
  EXPECT_EQ(DsMap_GetString(map, "NoSpace"), "");  // no ": " in the line
  Http_ClearQueue();
}

TEST_F(AsyncQueue, HeadersForAMapThatWasDestroyedAreReportedAndAReusedSlotIsLeftAlone) {
  auto* entry = new HTTP_REQ_CONTEXT("u", 0, NoEvent, nullptr, nullptr, true);
  const int32_t headers = entry->headerMap;
  DestroyDsMap(headers, false);
  const int32_t scripts = CreateDsMap();  // a script's map takes the freed slot
  // The rest of the test means nothing unless the id is reused, since only then could the request
  // mistake the script's map for its own.
  ASSERT_EQ(scripts, headers);
  {
    CaptureConsole console;
    char text[] = "Server: test\r\n";
    entry->ParseResponseHeaders(text);
    EXPECT_EQ(console.text, "Unable to find ResponseHeaders map\n");
  }
  EXPECT_EQ(DsMap_Size(scripts), 0);
  Http_ClearQueue();
  EXPECT_TRUE(DsMap_Exists(scripts));  // not taken for the request's own map
  DestroyDsMap(scripts, false);
}

TEST_F(AsyncQueue, APostedBufferIsDeletedAfterAnEventNoInstanceHandles) {
  StartWithHandler();
  const int32_t buffer = Buffer_Create(8, 1, 1);
  ASSERT_GE(buffer, 0);
  Async_PostEventWithBuffer(MapWithTag(1), buffer, 70);  // obj_b has no event 70
  Run_HttpAsyncEvents();
  // Deleting the buffer belongs to consuming the entry, so it does not depend on a handler having
  // run.
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
  EXPECT_EQ(Http_QueueCount(), 0);
}

}  // namespace
