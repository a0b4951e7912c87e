// CDS_Queue: the first-in-first-out array of values behind ds_queue handles.
// The queue holds slots head .. tail - 1; a dequeue moves head on, and the array
// is compacted to the front once the dead part is large (old head at least 16
// and at least tail / 2).
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

class CDS_Queue {
 public:
  CDS_Queue() = default;
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue* value);
  // Moves the head value into *out (released first); its slot becomes the number
  // 0. False (out untouched) when empty.
  bool Dequeue(RValue* out);
  RValue* Head() const { return head < tail ? &items[head] : nullptr; }
  RValue* Tail() const { return head < tail ? &items[tail - 1] : nullptr; }
  // Head and tail 0, every slot freed, capacity 0 (the array is kept).
  void Clear();
  void CopyFrom(const CDS_Queue* source);
  // Every slot of the array is written, with head and tail.
  void WriteToString(char** out) const;
  // False (queue unchanged) for a foreign tag or damaged header fields.
  bool ReadFromString(const char* text, bool legacy);

  int32_t Size() const { return tail - head; }

  int32_t tail = 0;
  int32_t head = 0;
  int32_t capacity = 0;
  RValue* items = nullptr;
  DS_GCProxy* gcProxy = nullptr;

 private:
  int32_t allocated_ = 0;  // slots of the array (a clear keeps them)
};
