#include "runtime/data/ds_lifecycle.h"

#include "runtime/data/buffer_async.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/async_requests.h"
#include "runtime/script/arguments.h"

namespace {

// The cascade's serials: a shared counter and the current serial of lists and of
// maps. A nested structure is destroyed only while its own serial is below its
// kind's current one, so one cascade never reaches a record twice.
uint32_t s_serialCounter = 1;
uint32_t s_listSerial = 1;
uint32_t s_mapSerial = 1;

// Only number-like values name a structure; anything else is skipped rather than
// converted (a conversion error must not interrupt a clear half way).
bool IndexOf(const RValue* v, int32_t* index) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      *index = RValue_ToInt32(v);
      return true;
    default:
      return false;
  }
}

template <class T>
void CascadeInto(DsTable<T>& table, int32_t index, uint32_t* kindSerial) {
  T* nested = table.Get(index);
  if (nested == nullptr || nested->destroySerial >= *kindSerial) return;
  ++s_serialCounter;
  *kindSerial = s_serialCounter;
  nested->destroySerial = s_serialCounter;
  table.slots[index] = nullptr;
  delete nested;
}

}  // namespace

void DS_DestroyList(int32_t index) {
  DsLock lock;
  DS_DestroyIn(g_DsLists, index);
}

void DS_DestroyMap(int32_t index) {
  DsLock lock;
  DS_DestroyIn(g_DsMaps, index);
}

void DS_DestroyGrid(int32_t index) { DS_DestroyIn(g_DsGrids, index); }
void DS_DestroyQueue(int32_t index) { DS_DestroyIn(g_DsQueues, index); }
void DS_DestroyStack(int32_t index) { DS_DestroyIn(g_DsStacks, index); }
void DS_DestroyPriority(int32_t index) { DS_DestroyIn(g_DsPriorities, index); }

void DS_CascadeMarkedValue(const RValue* value) {
  const uint32_t marks = value->kind & (kDsMarkMap | kDsMarkList);
  if (marks == 0) return;
  int32_t index = -1;
  if (!IndexOf(value, &index)) return;
  if (marks & kDsMarkMap) {
    CascadeInto(g_DsMaps, index, &s_mapSerial);
  } else {
    CascadeInto(g_DsLists, index, &s_listSerial);
  }
}

void DS_DestroyAll() {
  DsLock lock;
  for (int32_t i = 0; i < g_DsMaps.count; ++i) DS_DestroyMap(i);
  for (int32_t i = 0; i < g_DsLists.count; ++i) DS_DestroyList(i);
  for (int32_t i = 0; i < g_DsStacks.count; ++i) DS_DestroyStack(i);
  for (int32_t i = 0; i < g_DsQueues.count; ++i) DS_DestroyQueue(i);
  for (int32_t i = 0; i < g_DsGrids.count; ++i) DS_DestroyGrid(i);
  for (int32_t i = 0; i < g_DsPriorities.count; ++i) DS_DestroyPriority(i);
  g_AsyncLoadMap = -1;
}

void DS_FreeAll() { DS_DestroyAll(); }
void Buffer_FreeAll() {
  Buffer_AsyncReset();
  Buffer_DeleteAll();
}
