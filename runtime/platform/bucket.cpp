#include "runtime/platform/bucket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/memory_manager.h"

namespace {

// Free-list links live in poisoned memory; the allocator itself reads and writes
// them without tripping the sanitizer.
__attribute__((no_sanitize_address)) void* LoadLink(const void* element) {
  return *static_cast<void* const*>(element);
}
__attribute__((no_sanitize_address)) void StoreLink(void* element, void* next) {
  *static_cast<void**>(element) = next;
}

struct RegistryEntry {
  const uint8_t* first;
  const uint8_t* last;
};

// The registry array comes from the C heap (not the memory manager) and is
// reachable through this global for the life of the process, which also keeps
// every pool block reachable for the leak checker.
constinit RWLock g_registryLock;
constinit RegistryEntry* g_registry = nullptr;
constinit size_t g_registryCount = 0;
constinit size_t g_registryCapacity = 0;

}  // namespace

void PoolRegistry_Add(const void* first, const void* last) {
  RWLockWriteGuard guard(g_registryLock);
  if (g_registryCount == g_registryCapacity) {
    size_t capacity = g_registryCapacity ? g_registryCapacity + g_registryCapacity / 2 : 16;
    auto* grown = static_cast<RegistryEntry*>(std::realloc(g_registry, capacity * sizeof(RegistryEntry)));
    if (!grown) {
      // Without a registry entry the block's elements could never be freed back.
      std::fprintf(stderr, "MemoryManager: cannot grow the pool block registry\n");
      std::abort();
    }
    g_registry = grown;
    g_registryCapacity = capacity;
  }
  const auto* f = static_cast<const uint8_t*>(first);
  size_t i = g_registryCount;
  while (i > 0 && g_registry[i - 1].first > f) --i;
  std::memmove(g_registry + i + 1, g_registry + i, (g_registryCount - i) * sizeof(RegistryEntry));
  g_registry[i] = {f, static_cast<const uint8_t*>(last)};
  ++g_registryCount;
}

bool PoolRegistry_Find(const void* p, const void** blockStart, CBucketBase** owner) {
  const auto* a = static_cast<const uint8_t*>(p);
  RWLockWriteGuard guard(g_registryLock);
  size_t lo = 0, hi = g_registryCount;
  while (lo < hi) {  // first entry whose first byte is above a
    size_t mid = (lo + hi) / 2;
    if (g_registry[mid].first <= a) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return false;
  const RegistryEntry& e = g_registry[lo - 1];
  if (a > e.last) return false;
  if (blockStart) *blockStart = e.first;
  if (owner) *owner = reinterpret_cast<const PoolBlockHeader*>(e.first)->owner;
  return true;
}

size_t PoolRegistry_Count() {
  RWLockWriteGuard guard(g_registryLock);
  return g_registryCount;
}

uint8_t* CBucketBase::FirstElement(const void* blockStart) const {
  auto a = reinterpret_cast<uintptr_t>(blockStart) + sizeof(PoolBlockHeader);
  a = (a + m_alignment - 1) / m_alignment * m_alignment;
  return reinterpret_cast<uint8_t*>(a);
}

bool CBucketBase::IsElementOf(const void* element, const void* blockStart) const {
  const uint8_t* first = FirstElement(blockStart);
  const auto* e = static_cast<const uint8_t*>(element);
  if (e < first) return false;
  size_t offset = size_t(e - first);
  return offset % m_elementSize == 0 && offset / m_elementSize < m_elementsPerBlock;
}

const void* CBucketBase::FindOwnBlock(const void* p) const {
  const auto* a = static_cast<const uint8_t*>(p);
  for (const PoolBlockHeader* b = m_blocks; b; b = b->next) {
    const auto* start = reinterpret_cast<const uint8_t*>(b);
    if (a >= start && a < start + m_blockBytes) return start;
  }
  return nullptr;
}

bool CBucketBase::AddBlock() {
  MemoryManager::NoteBlockAllocation(m_blockBytes);
  auto* block = static_cast<uint8_t*>(MemoryManager::AllocFromHeap(m_blockBytes, true));
  if (!block) return false;
  std::memset(block + sizeof(PoolBlockHeader), 0x78, m_blockBytes - sizeof(PoolBlockHeader));
  auto* header = reinterpret_cast<PoolBlockHeader*>(block);
  header->next = m_blocks;
  header->owner = this;
  m_blocks = header;
  // Thread back to front so the list hands elements out in address order.
  uint8_t* first = FirstElement(block);
  for (uint32_t i = m_elementsPerBlock; i-- > 0;) {
    uint8_t* e = first + size_t(i) * m_elementSize;
    StoreLink(e, m_freeList);
    m_freeList = e;
  }
  Pool_Poison(block + sizeof(PoolBlockHeader), m_blockBytes - sizeof(PoolBlockHeader));
  m_free.fetch_add(m_elementsPerBlock, std::memory_order_relaxed);
  m_blockCount.fetch_add(1, std::memory_order_relaxed);
  if (m_registered) PoolRegistry_Add(block, block + m_blockBytes - 1);
  return true;
}

void* CBucketBase::Alloc(bool clear) {
  void* e;
  {
    RWLockWriteGuard guard(m_lock);
    if (!m_freeList && !AddBlock()) return nullptr;
    e = m_freeList;
    m_freeList = LoadLink(e);
    // The counts change under the bucket lock only; plain stores keep locked
    // instructions off the hot path while readers still get whole values.
    m_free.store(m_free.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    m_inUse.store(m_inUse.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    Pool_Unpoison(e, m_elementSize);
  }
  if (clear) std::memset(e, 0, m_elementSize);
  return e;
}

void CBucketBase::PushFree(void* element) {
#if defined(ORV_ASAN)
  // A plain read of a poisoned (already free) element makes the sanitizer report
  // the double free here instead of letting it corrupt the free list.
  (void)*static_cast<volatile const char*>(element);
#endif
  StoreLink(element, m_freeList);
  m_freeList = element;
  Pool_Poison(element, m_elementSize);
  m_free.store(m_free.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  m_inUse.store(m_inUse.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

bool CBucketBase::FreeInBlock(void* element, const void* blockStart) {
  if (!IsElementOf(element, blockStart)) return false;
  RWLockWriteGuard guard(m_lock);
  PushFree(element);
  return true;
}

bool CBucketBase::Free(void* element) {
  if (!element) return false;
  const void* start = nullptr;
  if (m_registered) {
    CBucketBase* owner = nullptr;
    if (!PoolRegistry_Find(element, &start, &owner) || owner != this) return false;
  } else {
    RWLockWriteGuard guard(m_lock);
    start = FindOwnBlock(element);
  }
  if (!start) return false;
  return FreeInBlock(element, start);
}

bool CBucketBase::ValidateFreeList() {
  RWLockWriteGuard guard(m_lock);
  uint32_t expected = m_free.load(std::memory_order_relaxed);
  uint32_t count = 0;
  for (void* e = m_freeList; e; e = LoadLink(e)) {
    const void* block = FindOwnBlock(e);
    // An entry outside every block, off an element boundary, or more entries than
    // free elements (a cycle) means the list is corrupt.
    if (!block || !IsElementOf(e, block) || count >= expected) {
      MemoryManager::ReportBucketCorruption(e, m_blockBytes, m_elementSize);
      std::abort();
    }
    ++count;
  }
  return true;
}
