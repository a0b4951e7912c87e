// Asynchronous events: results that arrive off the step (HTTP transfers, dialogs,
// saves and loads, audio, networking) become Other events 60-80 on the main
// thread, each with a ds_map in async_load. Producers on any thread queue request
// contexts under "HttpMutex"; once per step Run_HttpAsyncEvents drains the queue.
#pragma once

#include <cstdint>

struct RValue;
class Mutex;
struct HTTP_REQ_CONTEXT;

// Produces a finished request's event: stores the event map's index (or leaves
// -1) and returns the event number; 59 or less runs no event.
using AsyncProcessFn = int32_t (*)(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* asyncLoad);
// Releases the producer's user data.
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* entry);
// Lets a subclass advance its work; the pump calls it before it reads the state.
using AsyncProgressFn = void (*)(HTTP_REQ_CONTEXT* entry);

// One queued request. Constructing one links it into the queue; the pump unlinks
// it and destroys it through its virtual destructor after its event.
struct HTTP_REQ_CONTEXT {
  // Under "HttpMutex" (and "DsMutex" for the header map): state 1, enabled, the
  // next request id, a copy of the name (or null), a data buffer of the size
  // filled with 0xFF (null for 0) and a new empty ds_map for response headers.
  // Linked at the tail when appending to a non-empty queue, else at the head.
  HTTP_REQ_CONTEXT(const char* name, int32_t size, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData,
                   bool append);
  // Frees the buffer and the name and deletes the header map; does not unlink.
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  // Splits the text in place at CR and LF; each piece holding ": " adds its name
  // and value to the header map (a repeated name keeps its first value). With
  // the map gone: "Unable to find ResponseHeaders map\n" and nothing is added.
  void ParseResponseHeaders(char* text);

  HTTP_REQ_CONTEXT* next = nullptr;
  uint8_t* data = nullptr;  // the response or payload, `capacity` bytes
  void* userData = nullptr;
  char* url = nullptr;  // the name given at creation (may be null)
  AsyncProcessFn process = nullptr;
  AsyncCleanupFn cleanup = nullptr;
  AsyncProgressFn progress = nullptr;
  bool enabled = true;  // the pump and the HTTP poll skip a disabled entry
  int32_t state = 1;    // 1 created, 3 in progress, 7 finished, 8 and 9 waiting for a transfer slot
  int32_t id = 0;
  bool hasResponse = false;  // an HTTP response code arrived
  int32_t httpStatus = 200;
  int32_t headerMap = -1;  // ds_map of the response headers; -1 once destroyed
  int32_t reserved = 0;    // 1 for dialogs
  int32_t capacity = 0;
  int32_t received = 0;
  int32_t contentLength = -1;  // -1 until a size is reported

 private:
  void* m_headerMapObject = nullptr;  // the map made here, so a reused slot is never taken for it
};
constexpr int32_t kHttpStatusInProgress = 3;
constexpr int32_t kHttpStatusFinished = 7;

// async_load: the map of the event being dispatched, -1 outside a dispatch.
extern int32_t g_AsyncLoadMap;
extern int32_t g_EventDataMap;

// "HttpMutex": recursive, made on first use. Guards the queue, its links, the
// request ids and the pump's walk; a producer on another thread that changes a
// queued entry (its state above all) holds it.
Mutex& Http_Mutex();
// The context constructor's two links (holding "HttpMutex"): at the tail, and in
// front of everything queued.
void Http_QueueRequest(HTTP_REQ_CONTEXT* entry);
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
// The queued callbacks' values as roots of a collection (the run loop's root provider).
void Run_AddMainThreadCallbackRoots();
