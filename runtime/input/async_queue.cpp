#include "runtime/input/async_queue.h"

#include "runtime/data/buffer_table.h"
#include "runtime/platform/async_requests.h"

int32_t g_AsyncNextRequestId = 0;

namespace {

struct PostedEvent : HTTP_REQ_CONTEXT {
  int32_t map = -1;
  int32_t eventKind = 0;
  int32_t buffer = -1;
};

int32_t DeliverPosted(HTTP_REQ_CONTEXT* entry, void*, int32_t* asyncLoad) {
  auto* posted = static_cast<PostedEvent*>(entry);
  *asyncLoad = posted->map;
  return posted->eventKind;
}

void DeletePostedBuffer(HTTP_REQ_CONTEXT* entry) {
  auto* posted = static_cast<PostedEvent*>(entry);
  if (posted->buffer >= 0) Buffer_Delete(posted->buffer);
  posted->buffer = -1;
}

}  // namespace

int32_t Async_TakeRequestId() { return __atomic_fetch_add(&g_AsyncNextRequestId, 1, __ATOMIC_SEQ_CST); }

void Async_PostEventWithBuffer(int32_t map, int32_t buffer, int32_t eventKind) {
  auto* posted = new PostedEvent;
  posted->id = Async_TakeRequestId();
  posted->map = map;
  posted->eventKind = eventKind;
  posted->buffer = buffer;
  posted->status = kHttpStatusFinished;
  posted->result = DeliverPosted;
  posted->cleanup = DeletePostedBuffer;
  Http_QueueRequest(posted);
}

void Async_PostEvent(int32_t map, int32_t eventKind) { Async_PostEventWithBuffer(map, -1, eventKind); }

void Async_PostCallback(int32_t (*process)(HTTP_REQ_CONTEXT*, void*, int32_t*), void* userData) {
  auto* entry = new HTTP_REQ_CONTEXT;
  entry->id = Async_TakeRequestId();
  entry->status = kHttpStatusFinished;
  entry->result = process;
  entry->userData = userData;
  Http_QueueRequestFirst(entry);
}
