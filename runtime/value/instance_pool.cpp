// Instance memory: blocks of consecutive instances, so that instances made one
// after another lie one after another at a fixed stride, which the hardware
// fetches ahead while a walk runs their events, instead of being strewn over
// the heap between the other allocations their creation makes. A freed
// instance is reused first; blocks stay for the life of the process. An
// instance may be torn down on the collector's thread, hence the lock.
#include <cstring>
#include <mutex>
#include <new>

#include "runtime/platform/bucket.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/instance.h"

namespace {

constexpr size_t kInstancesPerBlock = 64;

// A free instance's link sits in its last bytes, so that everything before it,
// the object header included, stays poisoned while it is free.
constexpr size_t kLinkOffset = sizeof(CInstance) - sizeof(void*);
void*& LinkOf(void* instance) { return *reinterpret_cast<void**>(static_cast<char*>(instance) + kLinkOffset); }

std::mutex g_InstancePoolLock;
void* g_FreeInstances = nullptr;
char* g_BlockNext = nullptr;  // unused part of the newest block
size_t g_BlockLeft = 0;

void* Take() {
  std::lock_guard<std::mutex> guard(g_InstancePoolLock);
  if (void* p = g_FreeInstances) {
    Pool_Unpoison(p, sizeof(CInstance));
    g_FreeInstances = LinkOf(p);
    return p;
  }
  if (g_BlockLeft == 0) {
    void* block = MemoryManager::AllocAligned(sizeof(CInstance) * kInstancesPerBlock, alignof(CInstance), __FILE__,
                                              __LINE__, false);
    if (block == nullptr) return nullptr;
    g_BlockNext = static_cast<char*>(block);
    g_BlockLeft = kInstancesPerBlock;
  }
  void* p = g_BlockNext;
  g_BlockNext += sizeof(CInstance);
  --g_BlockLeft;
  return p;
}

}  // namespace

// Cleared, as the program's operator new clears what it gives.
void* CInstance::operator new(size_t size) {
  void* p = size == sizeof(CInstance) ? Take() : nullptr;
  if (p == nullptr) throw std::bad_alloc();
  std::memset(p, 0, sizeof(CInstance));
  return p;
}

void CInstance::operator delete(void* p) {
  if (p == nullptr) return;
  std::lock_guard<std::mutex> guard(g_InstancePoolLock);
  LinkOf(p) = g_FreeInstances;
  g_FreeInstances = p;
  // An instance used after it was freed is still caught.
  Pool_Poison(p, kLinkOffset);
}
