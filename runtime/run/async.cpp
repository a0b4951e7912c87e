// Asynchronous event dispatch: the request queue drain and the main-thread callbacks.
#include "runtime/platform/async_requests.h"

#include <vector>

#include "runtime/data/ds_event_maps.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/http.h"
#include "runtime/platform/mutex.h"
#include "runtime/run/event.h"
#include "runtime/run/room_sequences.h"
#include "runtime/run/step.h"
#include "runtime/script/method_call.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"

// Run_HttpAsyncEvents sets this around each request's event and puts it back to -1 afterwards, so
// the map id is of use only while that event runs.
int32_t g_AsyncLoadMap = -1;
int32_t g_EventDataMap = -1;

// Recursive, so an event that posts another request does not block itself.
Mutex& Http_Mutex() {
  // Created on the first call and never deleted, so it can still be locked while other static
  // objects are being torn down.
  static Mutex* mutex = new Mutex("HttpMutex");
  return *mutex;
}

namespace {

// Singly linked through next and guarded by Http_Mutex. The queue owns its entries: they are
// deleted when finished or when the queue is cleared.
HTTP_REQ_CONTEXT* g_QueueHead = nullptr;

struct MainThreadCallback {
  RValue callable;
  RValue argument;
};
std::vector<MainThreadCallback>* g_Callbacks = nullptr;
// The callbacks being run: still roots until each has run.
std::vector<MainThreadCallback>* g_RunningCallbacks = nullptr;

// Running's destructor goes over records that were already released after their call. Setting both
// values to undefined keeps that second pass from meeting freed contents.
void ReleaseCallback(MainThreadCallback& c) {
  RValue_Free(&c.callable);
  RValue_Free(&c.argument);
  RValue_SetUndefined(&c.callable);
  RValue_SetUndefined(&c.argument);
}

constexpr int32_t kAsyncSystem = 75;

// Accepts 60 to 64, 66 to 75, and 80; 65 and 76 to 79 are refused.
bool Dispatchable(int32_t n) { return (n >= 60 && n <= 64) || (n >= 66 && n <= 75) || n == 80; }

}  // namespace

void Http_QueueRequest(HTTP_REQ_CONTEXT* entry) {
  MutexGuard guard(Http_Mutex());
  entry->next = nullptr;
  // Walking the address of each link instead of the entries makes an empty queue no special case:
  // link then still points at g_QueueHead. With A and B queued it ends at B's next field.
  HTTP_REQ_CONTEXT** link = &g_QueueHead;
  while (*link != nullptr) link = &(*link)->next;
  *link = entry;
}

void Http_QueueRequestFirst(HTTP_REQ_CONTEXT* entry) {
  MutexGuard guard(Http_Mutex());
  entry->next = g_QueueHead;
  g_QueueHead = entry;
}

int32_t Http_QueueCount() {
  MutexGuard guard(Http_Mutex());
  int32_t n = 0;
  for (HTTP_REQ_CONTEXT* e = g_QueueHead; e != nullptr; e = e->next) ++n;
  return n;
}

// Calls fn for the first entry with this id while the lock is still held, so no other thread can
// remove the entry meanwhile. Without a match fn is not called and the result is false.
bool Http_WithQueued(int32_t id, void (*fn)(HTTP_REQ_CONTEXT*, void*), void* data) {
  MutexGuard guard(Http_Mutex());
  for (HTTP_REQ_CONTEXT* e = g_QueueHead; e != nullptr; e = e->next) {
    if (e->id == id) {
      fn(e, data);
      return true;
    }
  }
  return false;
}

void Http_ClearQueue() {
  MutexGuard guard(Http_Mutex());
  while (g_QueueHead != nullptr) {
    HTTP_REQ_CONTEXT* e = g_QueueHead;
    // The head moves on before the delete, because e->next cannot be read afterwards.
    g_QueueHead = e->next;
    delete e;
  }
}

// Numbers that are not dispatchable are dropped silently. For the system event the room's
// sequences are served before the instances.
void Run_DispatchAsyncEvent(int32_t number) {
  if (!Dispatchable(number)) return;
  if (number == kAsyncSystem) Room_SequenceAsyncSystemHandlers(g_RunRoom);
  Run_WalkEvent(EVENT_OTHER, number, 0, [&](CInstance* inst) {
    PerformEvent(inst, inst, inst->i_objindex, EVENT_OTHER, number);
  });
}

void Run_QueueMainThreadCallback(const RValue* callable, const char* json) {
  MutexGuard guard(Http_Mutex());
  if (g_Callbacks == nullptr) g_Callbacks = new std::vector<MainThreadCallback>();
  MainThreadCallback record;
  RValue_SetUndefined(&record.callable);
  RValue_SetUndefined(&record.argument);
  RValue_CopyNew(&record.callable, callable);
  // Without text the argument stays undefined; text that is not JSON gives it too.
  if (json != nullptr && !Json_Parse(&record.argument, json)) RValue_SetUndefined(&record.argument);
  g_Callbacks->push_back(record);
}

void Run_AddMainThreadCallbackRoots() {
  // Run_HttpAsyncEvents swaps the queued callbacks into a list of its own before running them, so
  // both lists have to be reported or the values of a running callback could be collected.
  for (const std::vector<MainThreadCallback>* list : {g_Callbacks, g_RunningCallbacks}) {
    if (list == nullptr) continue;
    for (const MainThreadCallback& c : *list) {
      for (const RValue* v : {&c.callable, &c.argument}) {
        if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr) GC_AddRoot(v->obj);
      }
    }
  }
}

// The lock is held for the whole pass, including the script events, so other threads that queue
// requests wait until it ends. Callbacks run first, then the request queue is walked.
void Run_HttpAsyncEvents() {
  MutexGuard guard(Http_Mutex());
  HTTP_Poll();
  if (g_Callbacks != nullptr && !g_Callbacks->empty()) {
    // Callbacks queued while these run wait for the next pass. One that raises
    // ends the pass: it and those after it are released.
    struct Running {
      std::vector<MainThreadCallback> callbacks;
      std::vector<MainThreadCallback>* outer = g_RunningCallbacks;
      Running() { g_RunningCallbacks = &callbacks; }
      ~Running() {
        for (MainThreadCallback& c : callbacks) ReleaseCallback(c);
        g_RunningCallbacks = outer;
      }
    } running;
    // The swap leaves g_Callbacks empty, so a callback that queues another appends to a different
    // vector and the loop below keeps valid iterators.
    running.callbacks.swap(*g_Callbacks);
    for (MainThreadCallback& c : running.callbacks) {
      RValueTemp result;
      RValue* args[1] = {&c.argument};
      auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
      Code_CallMethod(global, global, &result.v, 1, &c.callable, args);
      ReleaseCallback(c);
    }
  }
  HTTP_REQ_CONTEXT* previous = nullptr;
  HTTP_REQ_CONTEXT* entry = g_QueueHead;
  while (entry != nullptr) {
    if (!entry->enabled) {
      previous = entry;
      entry = entry->next;
      continue;
    }
    if (entry->progress != nullptr) entry->progress(entry);
    // Read once, after progress has had its chance to change it, so both tests below judge the
    // same value.
    const int32_t state = entry->state;
    if (state == kHttpStatusFinished) {
      // The entry is unlinked before its event runs, so a nested look at the queue no longer finds
      // it.
      if (previous == nullptr) {
        g_QueueHead = entry->next;
      } else {
        previous->next = entry->next;
      }
      g_AsyncLoadMap = -1;
      if (entry->process != nullptr) {
        // process returns the event number and may store a map id. A 62 is dispatched, a 65 passes
        // this test but is refused by Dispatchable, and anything below 60 raises no event. The map
        // is destroyed in each of these cases.
        int32_t number = entry->process(entry, entry->userData, &g_AsyncLoadMap);
        if (number >= 60) Run_DispatchAsyncEvent(number);
        if (g_AsyncLoadMap >= 0) DestroyDsMap(g_AsyncLoadMap, false);
      }
      g_AsyncLoadMap = -1;
      if (entry->cleanup != nullptr) entry->cleanup(entry);
      delete entry;
      // The events may have changed the queue: start again from its head.
      previous = nullptr;
      entry = g_QueueHead;
      continue;
    }
    // An unfinished request stays queued and raises one HTTP event per visit, with status 1 and
    // the sizes so far in a map that lives only for that event.
    if (state == kHttpStatusInProgress && entry->process != nullptr) {
      int32_t map = CreateDsMap();
      DsMap_AddReal(map, "id", entry->id);
      DsMap_AddReal(map, "status", 1);
      DsMap_AddString(map, "url", entry->url);
      DsMap_AddReal(map, "contentLength", entry->contentLength);
      DsMap_AddReal(map, "sizeDownloaded", entry->received);
      g_AsyncLoadMap = map;
      Run_DispatchAsyncEvent(OTHER_ASYNC_HTTP);
      DestroyDsMap(map, false);
      g_AsyncLoadMap = -1;
    }
    previous = entry;
    entry = entry->next;
  }
}
