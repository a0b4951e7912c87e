// Asynchronous events: results that arrive off the step (HTTP transfers, dialogs,
// saves and loads, audio, networking) become Other events 60-80 on the main
// thread, each with a ds_map in async_load. Producers on any thread queue request
// contexts under "HttpMutex"; once per step Run_HttpAsyncEvents drains the queue.
#pragma once

#include <cstdint>

struct RValue;

// One queued request. The queue owns it and destroys it through its destructor.
struct HTTP_REQ_CONTEXT {
  virtual ~HTTP_REQ_CONTEXT() = default;
  HTTP_REQ_CONTEXT* next = nullptr;
  void* userData = nullptr;
  const char* url = nullptr;
  // Builds the result map (storing its index in *asyncLoad) and returns the event number.
  int32_t (*result)(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* asyncLoad) = nullptr;
  void (*cleanup)(HTTP_REQ_CONTEXT* entry) = nullptr;
  void (*process)(HTTP_REQ_CONTEXT* entry) = nullptr;
  bool active = true;
  int32_t status = 3;  // 3 in progress, 7 finished
  int32_t id = 0;
  int32_t downloaded = 0;
  int32_t contentLength = 0;
};
constexpr int32_t kHttpStatusInProgress = 3;
constexpr int32_t kHttpStatusFinished = 7;

// async_load: the map of the event being dispatched, -1 outside a dispatch.
extern int32_t g_AsyncLoadMap;
extern int32_t g_EventDataMap;

// Appends a request to the queue (any thread).
void Http_QueueRequest(HTTP_REQ_CONTEXT* entry);
// Links a request in front of everything queued (any thread).
void Http_QueueRequestFirst(HTTP_REQ_CONTEXT* entry);
// Entries waiting in the queue.
int32_t Http_QueueCount();
// Runs fn on the queued request with the id while holding "HttpMutex"; false
// when no queued request has it.
bool Http_WithQueued(int32_t id, void (*fn)(HTTP_REQ_CONTEXT* entry, void* data), void* data);
// Destroys every queued entry (shutdown, tests).
void Http_ClearQueue();

void Run_DispatchAsyncEvent(int32_t number);
void Run_HttpAsyncEvents();
// Queues a callable to run on the main thread with one argument (undefined when no JSON text).
void Run_QueueMainThreadCallback(const RValue* callable, const char* json);
