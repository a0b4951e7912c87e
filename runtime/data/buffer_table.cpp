/*
 * Maps small integer indices to IBuffer objects through one array of pointers. A slot is free
 * (null), reserved or live. The creating functions build the object first, then pass it to
 * Buffer_Adopt, which reserves a slot and stores the pointer, so a failed reservation has only the
 * object to undo. Storing and looking up take no lock; reserving and deleting do.
 */
#include "runtime/data/buffer_table.h"

#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/code_error.h"

namespace {

IBuffer** s_slots = nullptr;
int32_t s_capacity = 0;

// Between reservation and the store of the new buffer.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t(1));

}  // namespace

Mutex& Buffer_AllocMutex() {
  // Made on the first call and never destroyed, so it stays usable while other statics are torn
  // down at exit.
  static Mutex* mutex = new Mutex("Buffer_Alloc");
  return *mutex;
}

IBuffer* Buffer_Get(int32_t index) {
  if (index < 0 || index >= s_capacity) return nullptr;
  IBuffer* b = s_slots[index];
  return b == kReserved ? nullptr : b;
}

int32_t Buffer_Capacity() { return s_capacity; }
void** Buffer_Slots() { return reinterpret_cast<void**>(s_slots); }

int32_t Buffer_AllocSlot() {
  MutexGuard guard(Buffer_AllocMutex());
  for (int32_t i = 0; i < s_capacity; ++i) {
    if (s_slots[i] == nullptr) {
      s_slots[i] = kReserved;
      return i;
    }
  }
  // A full table of 32 grows to 64 and slot 32 is returned. Later scans read slots 33 to 63 as
  // free, so ReAlloc has to hand the added part back as null pointers.
  const int32_t grown = s_capacity == 0 ? 32 : s_capacity * 2;
  void* block = MemoryManager::ReAlloc(s_slots, sizeof(IBuffer*) * size_t(grown), __FILE__, __LINE__, true);
  if (block == nullptr) return -1;
  s_slots = static_cast<IBuffer**>(block);
  const int32_t first = s_capacity;
  s_capacity = grown;
  s_slots[first] = kReserved;
  return first;
}

void Buffer_StoreSlot(int32_t index, IBuffer* buffer) {
  if (index >= 0 && index < s_capacity) s_slots[index] = buffer;
}

int32_t Buffer_Adopt(IBuffer* buffer) {
  const int32_t index = Buffer_AllocSlot();
  if (index < 0) {
    delete buffer;
    return -1;
  }
  Buffer_StoreSlot(index, buffer);
  return index;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
  if (type < int32_t(BUFFER_FIXED) || type > int32_t(BUFFER_VBUFFER)) {
    Code_Error("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    return -1;
  }
  return Buffer_Adopt(Buffer_NewObject(size, uint32_t(type), alignment));
}

int32_t Buffer_CreateFromMemory(void* data, int32_t size, bool owns, int32_t type, int32_t alignment) {
  IBuffer* b;
  // WriteBlock copies the bytes, so owned memory can be freed at once; the other kinds go on using
  // `data` itself.
  if (type == BUFFER_FAST) {
    b = Buffer_NewObject(size, BUFFER_FAST, alignment);
    b->WriteBlock(1, data, size);
    if (owns) MemoryManager::Free(data);
  } else {
    b = Buffer_NewObject(0, uint32_t(type), alignment);
    b->InitFromMemory(data, size, uint32_t(type), alignment, owns);
  }
  b->usedSize = b->size;
  return Buffer_Adopt(b);
}

void Buffer_Delete(int32_t index) {
  MutexGuard guard(Buffer_AllocMutex());
  IBuffer* b = Buffer_Get(index);
  // Emptied before the delete, so a lookup made during destruction finds null. A merely reserved
  // slot is freed here too.
  if (index >= 0 && index < s_capacity) s_slots[index] = nullptr;
  delete b;
}

void Buffer_DeleteAll() {
  MutexGuard guard(Buffer_AllocMutex());
  for (int32_t i = 0; i < s_capacity; ++i) {
    IBuffer* b = s_slots[i] == kReserved ? nullptr : s_slots[i];
    s_slots[i] = nullptr;
    delete b;
  }
}

int32_t Buffer_CountLive(int32_t* highest, int32_t* capacity) {
  int32_t n = 0;
  int32_t top = -1;
  for (int32_t i = 0; i < s_capacity; ++i) {
    // Reserved slots count as well, although Buffer_Get gives null for them.
    if (s_slots[i] != nullptr) {
      ++n;
      top = i;
    }
  }
  if (highest != nullptr) *highest = top;
  if (capacity != nullptr) *capacity = s_capacity;
  return n;
}

int32_t Buffer_WriteValue(int32_t index, int32_t type, const RValue* value) {
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Code_Error("Illegal Buffer Index %d", index);
    return -1;
  }
  return b->Write(type, value);
}

int32_t Buffer_WriteRaw(int32_t index, const void* bytes, int32_t count) {
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Code_Error("Illegal Buffer Index %d", index);
    return -1;
  }
  return b->WriteBlock(1, bytes, count);
}
