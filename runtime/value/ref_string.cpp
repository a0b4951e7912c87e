#include "runtime/value/ref_string.h"

#include <cstdlib>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"

namespace {

// From the C allocator, so that it exists independently of the engine heap.
Mutex* g_StringMutex = nullptr;

}  // namespace

void StringMutex_Create() {
  if (g_StringMutex != nullptr) return;
  auto* m = static_cast<Mutex*>(std::malloc(sizeof(Mutex)));
  if (m == nullptr) return;
  m->Init("MemoryManagerMutex");
  g_StringMutex = m;
}

void StringMutex_Lock() {
  if (g_StringMutex == nullptr) StringMutex_Create();
  if (g_StringMutex != nullptr) g_StringMutex->Lock();
}

void StringMutex_Unlock() {
  if (g_StringMutex != nullptr) g_StringMutex->Unlock();
}

// An atomic decrement serialises releases from any thread as the string mutex would,
// without a lock on the hottest path of value code: only the thread that takes the
// count to zero frees the record.
void RefString_Release(RefString* s) {
  if (__atomic_sub_fetch(&s->refcount, 1, __ATOMIC_ACQ_REL) == 0) {
    if (s->size >= 0) MemoryManager::Free(s->text);
    s->text = nullptr;
    s->size = 0;
    delete s;
  }
}
