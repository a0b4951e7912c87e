/*
 * Keeps a list's values in one block that grows ahead of need. Add, Insert, Set and Replace write
 * through StoreAt, which hands the list's gcProxy to the store, while Delete, Sort and Shuffle
 * tell the collector through GC_ValuesMoving before values change slots. Slots past count must
 * read as the number 0, because Set can bring them into the list without writing them. Clear runs
 * the cascade under the lock, and the destructor and ReadFromString build on it.
 */
#include "runtime/data/ds_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_sort.h"
#include "runtime/data/ds_tables.h"
#include "runtime/data/ds_text.h"
#include "runtime/data/value_compare.h"
#include "runtime/platform/random.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc_slices.h"

namespace {
constexpr int32_t kListTag = 303;
}

CDS_List::~CDS_List() {
  // Clear still walks items, so it has to run before the block is freed.
  Clear();
  MemoryManager::Free(items);
  items = nullptr;
  capacity = 0;
  DS_DetachProxy(&gcProxy);
}

bool CDS_List::EnsureCapacity(int64_t needed, int64_t grownTo) {
  if (needed <= capacity) return true;
  return DS_GrowValues(&items, &capacity, grownTo);
}

void CDS_List::StoreAt(int32_t position, const RValue* value) {
  DS_StoreValueEnsuring(&gcProxy, DS_KIND_LIST, this, &items[position], value);
}

void CDS_List::Add(const RValue* value) {
  // Asks for an eighth more, but at least 16 slots: a full list of 80 asks for 96, one of 800 for
  // 900. If growth fails, the value is dropped and count stays.
  if (count >= capacity && !DS_GrowValues(&items, &capacity, int64_t(count) + std::max(16, capacity / 8))) return;
  StoreAt(count, value);
  ++count;
}

void CDS_List::Clear() {
  DsLock lock;
  DsClearGuard guard(&destroySerial);
  for (int32_t i = 0; i < count; ++i) {
    // The cascade reads the marks, so they are stripped only after it.
    DS_CascadeMarkedValue(&items[i]);
    items[i].kind &= ~kDsMarks;
    RValue_Free(&items[i]);
    RValue_SetUndefined(&items[i]);
  }
  if (items != nullptr) std::memset(static_cast<void*>(items), 0, sizeof(RValue) * size_t(capacity));
  count = 0;
  DS_DetachProxy(&gcProxy);
}

void CDS_List::Insert(int32_t position, const RValue* value) {
  if (position < 0 || position > count) return;
  if (!EnsureCapacity(int64_t(count) + 1, int64_t(count) + 16)) return;
  std::memmove(static_cast<void*>(&items[position + 1]), &items[position], sizeof(RValue) * size_t(count - position));
  // The memmove left this slot with the same bits as the next one, which now owns them. Unsetting
  // without a free keeps StoreAt from releasing that value.
  RValue_SetUnset(&items[position]);
  StoreAt(position, value);
  ++count;
}

void CDS_List::Set(int32_t position, const RValue* value, RValue* oldOut) {
  if (position < 0) {
    Code_Error("DS_LIST index is negative (%d)\n", position);
    return;
  }
  // Computed in 64 bits because position + 1 overflows at INT32_MAX. With count 2 and position 4
  // the new count is 5, and slots 2 and 3 read as 0.
  const int64_t newCount = std::max<int64_t>(count, int64_t(position) + 1);
  if (!EnsureCapacity(newCount, newCount + 16)) return;
  count = int32_t(newCount);
  if (oldOut != nullptr) {
    RValue_Assign(oldOut, &items[position]);
    oldOut->kind &= ~kDsMarks;
  }
  StoreAt(position, value);
}

void CDS_List::Replace(int32_t position, const RValue* value) {
  if (position < 0 || position >= count) {
    Code_Error("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", position);
    return;
  }
  StoreAt(position, value);
}

void CDS_List::Delete(int32_t position) {
  if (position < 0 || position >= count) return;
  RValue_Free(&items[position]);
  GC_ValuesMoving(gcProxy, position + 1, count - position - 1, position);
  std::memmove(static_cast<void*>(&items[position]), &items[position + 1],
               sizeof(RValue) * size_t(count - position - 1));
  // The bits left here are owned by the slot before or already freed, so they are overwritten, not
  // released.
  RValue_SetReal(&items[count - 1], 0);
  --count;
}

int32_t CDS_List::FindIndex(const RValue* value) const {
  for (int32_t i = 0; i < count; ++i) {
    if (RValue_Compare(&items[i], value, false, g_DsEpsilon) == 0) return i;
  }
  return -1;
}

void CDS_List::Sort(bool ascending) {
  GC_ValuesMoving(gcProxy, 0, count, -1);
  DS_SortValues(items, count, ascending);
}

void CDS_List::Shuffle() {
  if (count <= 0) return;
  GC_ValuesMoving(gcProxy, 0, count, -1);
  // Ten values get 80 swaps; the 64-bit counter keeps count * 8 from overflowing.
  for (int64_t round = 0; round < int64_t(count) * 8; ++round) {
    const auto i = uint32_t(Random_NextBelow(count));
    const auto j = uint32_t(Random_NextBelow(count));
    std::swap(items[i], items[j]);
  }
}

void CDS_List::CopyFrom(const CDS_List* source) {
  if (source == this) return;
  if (!DS_ResizeValues(&items, &capacity, source->capacity)) return;
  count = source->count;
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_LIST, this);
  // Runs to capacity, not count, so the zeros past the end are copied too.
  for (int32_t i = 0; i < capacity; ++i) DS_StoreValue(gcProxy, &items[i], &source->items[i]);
}

void CDS_List::WriteToString(char** out) const {
  CStream* s = DS_BeginText(kListTag);
  s->WriteInteger(count);
  for (int32_t i = 0; i < count; ++i) WriteValue(s, &items[i]);
  *out = DS_EndText(s);
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
  DsTextReader r(text);
  if (r.tag < 301 || r.tag > 303) return false;
  r.SelectVersion(legacy);
  const uint32_t n = r.ReadU32();
  if (!r.Take(n)) return false;
  // The tag and length checks come first, so a text refused there leaves the list alone; a failure
  // after this point leaves it empty.
  Clear();
  if (!EnsureCapacity(n, n)) return false;
  if (r.ReadValues(items, n, &count, &gcProxy, DS_KIND_LIST, this)) return true;
  Clear();
  return false;
}
