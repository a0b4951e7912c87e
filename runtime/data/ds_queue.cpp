/*
 * Runs a queue over one array with two moving indexes: values enter at tail and leave at head. Two
 * sizes are tracked: capacity is the logical size that is copied and written out, while allocated_
 * is the real length of the array and survives a clear. Whatever replaces the array must therefore
 * update both.
 */
#include "runtime/data/ds_queue.h"

#include <cstring>

#include "runtime/data/ds_text.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/value/gc_slices.h"

namespace {
constexpr int32_t kQueueTag = 203;
}

CDS_Queue::~CDS_Queue() {
  // Clear releases the values but keeps the array, so the array is freed separately here.
  Clear();
  MemoryManager::Free(items);
  items = nullptr;
  allocated_ = 0;
}

void CDS_Queue::Enqueue(const RValue* value) {
  if (tail >= capacity) {
    int32_t grown = allocated_;
    if (!DS_GrowValues(&items, &grown, int64_t(tail) + 16)) return;
    allocated_ = grown;
    // A first enqueue at tail 0 sets capacity to 16; the next growth comes at tail 16 and sets it
    // to 32.
    capacity = tail + 16;
  }
  DS_StoreValueEnsuring(&gcProxy, DS_KIND_QUEUE, this, &items[tail], value);
  ++tail;
}

bool CDS_Queue::Dequeue(RValue* out) {
  if (head >= tail) return false;
  const int32_t old = head;
  RValue_Free(out);
  *out = items[old];
  // The value was moved out bitwise, so the slot is overwritten, not freed; freeing it would
  // release the caller's value.
  RValue_SetReal(&items[old], 0);
  ++head;
  // With tail 40 and old head 20, head becomes 21 and the 19 remaining values move to slots 0 to
  // 18. Waiting for a large dead front keeps most dequeues free of moves.
  if (old >= 16 && old >= tail / 2) {
    const int32_t remaining = tail - head;
    // The dead front is written over: what a read left there is released first.
    for (int32_t i = 0; i < head; ++i) {
      RValue_Free(&items[i]);
      RValue_SetReal(&items[i], 0);
    }
    GC_ValuesMoving(gcProxy, head, remaining, 0);
    std::memmove(static_cast<void*>(items), &items[head], sizeof(RValue) * size_t(remaining));
    // The moved values now belong to the front, so their old slots are reset without a free.
    for (int32_t i = remaining; i < tail; ++i) RValue_SetReal(&items[i], 0);
    tail = remaining;
    head = 0;
  }
  return true;
}

void CDS_Queue::Clear() {
  // Runs over allocated_, not tail, since slots outside the live range can hold values too.
  for (int32_t i = 0; i < allocated_; ++i) {
    RValue_Free(&items[i]);
    RValue_SetUndefined(&items[i]);
  }
  head = 0;
  tail = 0;
  capacity = 0;
  DS_DetachProxy(&gcProxy);
}

void CDS_Queue::CopyFrom(const CDS_Queue* source) {
  if (source == this) return;
  int32_t size = allocated_;
  if (!DS_ResizeValues(&items, &size, source->capacity)) return;
  allocated_ = size;
  capacity = source->capacity;
  tail = source->tail;
  head = source->head;
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_QUEUE, this);
  for (int32_t i = 0; i < capacity; ++i) DS_StoreValue(gcProxy, &items[i], &source->items[i]);
}

void CDS_Queue::WriteToString(char** out) const {
  CStream* s = DS_BeginText(kQueueTag);
  s->WriteInteger(tail);
  s->WriteInteger(head);
  s->WriteInteger(capacity);
  for (int32_t i = 0; i < capacity; ++i) WriteValue(s, &items[i]);
  *out = DS_EndText(s);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
  DsTextReader r(text);
  if (r.tag < 201 || r.tag > 203) return false;
  r.SelectVersion(legacy);
  const uint32_t newTail = r.ReadU32();
  const uint32_t newHead = r.ReadU32();
  const uint32_t newCapacity = r.ReadU32();
  // Head and tail must lie within the slots the text holds.
  if (newHead > newTail || newTail > newCapacity || !r.Take(newCapacity)) return false;
  // Header damage has been ruled out, so the old contents can go. From here on a failure leaves
  // the queue empty or cleared of its old values.
  Clear();
  int32_t size = allocated_;
  if (!DS_ResizeValues(&items, &size, int32_t(newCapacity))) return false;
  allocated_ = size;
  capacity = int32_t(newCapacity);
  if (!r.ReadValues(items, newCapacity, nullptr, &gcProxy, DS_KIND_QUEUE, this)) {
    Clear();
    return false;
  }
  // Head and tail are set only once every slot has been read.
  tail = int32_t(newTail);
  head = int32_t(newHead);
  return true;
}
