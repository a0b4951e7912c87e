#include "runtime/input/async_queue.h"

#include <cstring>

#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"

int32_t g_AsyncNextRequestId = 0;

namespace {

constexpr const char* kQueueMemoryTag = "Files/IO/LoadSaveFOpen";

// What a posted event carries to its process and cleanup callbacks.
struct PostedEventData {
  int32_t map;
  int32_t eventKind;
  int32_t buffer;  // deleted after the event; -1 when none
};

// A posted event's context and its user data in one allocation, so a queue
// emptied without its events leaves nothing behind.
struct PostedEvent : HTTP_REQ_CONTEXT {
  PostedEvent(AsyncProcessFn processFn, AsyncCleanupFn cleanupFn, void* user, bool append)
      : HTTP_REQ_CONTEXT(nullptr, 0, processFn, cleanupFn, user, append) {}
  PostedEventData record{-1, 0, -1};
};

// A finished context, built and linked whole under "HttpMutex" so the pump (or
// another producer) never sees it half made.
PostedEvent* PostFinished(AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData, bool append) {
  MutexGuard guard(Http_Mutex());
  auto* entry = new PostedEvent(process, cleanup, userData, append);
  entry->state = kHttpStatusFinished;
  return entry;
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* name, int32_t size, AsyncProcessFn processFn, AsyncCleanupFn cleanupFn,
                                   void* user, bool append)
    : userData(user), process(processFn), cleanup(cleanupFn) {
  MutexGuard guard(Http_Mutex());
  DsLock lock;
  if (size > 0) {
    data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), kQueueMemoryTag, 36, false));
    if (data != nullptr) std::memset(data, 0xFF, size_t(size));
  }
  capacity = data != nullptr ? size : 0;
  id = Async_TakeRequestId();
  if (name != nullptr) url = EngineString_Dup(name, kQueueMemoryTag, 37);
  headerMap = DS_NewMapIndex();
  m_headerMapObject = g_DsMaps.Get(headerMap);
  if (append) {
    Http_QueueRequest(this);
  } else {
    Http_QueueRequestFirst(this);
  }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  MutexGuard guard(Http_Mutex());
  MemoryManager::Free(data);
  data = nullptr;
  MemoryManager::Free(url);
  url = nullptr;
  if (headerMap != -1) {
    DsLock lock;
    // Only the map made here: a script may have destroyed it and a new map
    // taken its slot since.
    if (m_headerMapObject != nullptr && g_DsMaps.Get(headerMap) == m_headerMapObject) DS_DestroyMap(headerMap);
    headerMap = -1;
    m_headerMapObject = nullptr;
  }
}

void HTTP_REQ_CONTEXT::ParseResponseHeaders(char* text) {
  DsLock lock;
  CDS_Map* map = g_DsMaps.Get(headerMap);
  if (map == nullptr || map != m_headerMapObject) {
    g_Console->Output("Unable to find ResponseHeaders map\n");
    return;
  }
  if (text == nullptr) return;
  char* piece = text;
  while (piece != nullptr) {
    char* end = std::strpbrk(piece, "\r\n");
    if (end != nullptr) *end = '\0';
    if (char* separator = std::strstr(piece, ": ")) {
      *separator = '\0';
      map->AddKeyValue(piece, separator + 2, 0);  // a name already there keeps its value
    }
    piece = end != nullptr ? end + 1 : nullptr;
  }
}

int32_t Async_TakeRequestId() { return __atomic_fetch_add(&g_AsyncNextRequestId, 1, __ATOMIC_SEQ_CST); }

int32_t Async_EventProcess(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncLoad) {
  const auto* posted = static_cast<const PostedEventData*>(userData);
  *asyncLoad = posted->map;
  return posted->eventKind;
}

void Async_EventCleanup(HTTP_REQ_CONTEXT* entry) {
  const auto* posted = static_cast<const PostedEventData*>(entry->userData);
  if (posted == nullptr) return;
  if (posted->buffer >= 0) Buffer_Delete(posted->buffer);
  entry->userData = nullptr;  // the record goes with its context
}

void Async_PostEventWithBuffer(int32_t map, int32_t buffer, int32_t eventKind) {
  MutexGuard guard(Http_Mutex());
  PostedEvent* entry = PostFinished(Async_EventProcess, Async_EventCleanup, nullptr, true);
  entry->record = {map, eventKind, buffer};
  entry->userData = &entry->record;
}

void Async_PostEvent(int32_t map, int32_t eventKind) { Async_PostEventWithBuffer(map, -1, eventKind); }

void Async_PostCallback(AsyncProcessFn process, void* userData) { PostFinished(process, nullptr, userData, false); }
