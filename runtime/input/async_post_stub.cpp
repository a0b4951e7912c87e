// Stub until input lands: posted events go through the asynchronous queue.
#include "runtime/input/async_post_stub.h"

#include "runtime/run/async.h"

namespace {

struct PostedEvent : HTTP_REQ_CONTEXT {
  int32_t map = -1;
  int32_t kind = 0;
};

int32_t PostedResult(HTTP_REQ_CONTEXT* entry, void*, int32_t* asyncLoad) {
  auto* posted = static_cast<PostedEvent*>(entry);
  *asyncLoad = posted->map;
  return posted->kind;
}

}  // namespace

void Async_PostEvent(int32_t map, int32_t kind) {
  auto* entry = new PostedEvent();
  entry->map = map;
  entry->kind = kind;
  entry->status = kHttpStatusFinished;
  entry->result = PostedResult;
  Http_QueueRequest(entry);
}
