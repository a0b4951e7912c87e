// Destroying data structures: one structure by index, the cascade through the
// nested lists and maps that marked values own, and every structure and buffer
// at shutdown.
#pragma once

#include <cstdint>

#include "runtime/data/ds_tables.h"
#include "runtime/value/rvalue.h"

// Empties a slot, then destroys its structure; an empty slot or an index outside
// the table is ignored.
template <class T>
void DS_DestroyIn(DsTable<T>& table, int32_t index) {
  T* s = table.Get(index);
  if (s == nullptr) return;
  table.slots[index] = nullptr;
  delete s;
}

// The same for each kind (lists and maps holding "DsMutex").
void DS_DestroyList(int32_t index);
void DS_DestroyMap(int32_t index);
void DS_DestroyGrid(int32_t index);
void DS_DestroyQueue(int32_t index);
void DS_DestroyStack(int32_t index);
void DS_DestroyPriority(int32_t index);

// The cascade step for one value of a list or map being cleared (the caller holds
// "DsMutex"): a value marked as a nested map (bit 31, also with bit 30) or list
// (bit 30) whose index names a live structure of that kind not yet stamped by
// this cascade destroys it. Unmarked values and stale indices are skipped.
void DS_CascadeMarkedValue(const RValue* value);

// Guards a list or map whose clear is in progress: the cascade never reaches it.
class DsClearGuard {
 public:
  explicit DsClearGuard(uint32_t* destroySerial) : m_serial(destroySerial), m_saved(*destroySerial) {
    *m_serial = UINT32_MAX;
  }
  ~DsClearGuard() { *m_serial = m_saved; }
  DsClearGuard(const DsClearGuard&) = delete;
  DsClearGuard& operator=(const DsClearGuard&) = delete;

 private:
  uint32_t* m_serial;
  uint32_t m_saved;
};

// Shutdown: every map and list (in index order), then every stack, queue, grid
// and priority queue; async_load then reads -1.
void DS_DestroyAll();

// Names the shutdown sequence calls.
void DS_FreeAll();
void Buffer_FreeAll();
