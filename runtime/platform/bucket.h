// Fixed-size element pools. A bucket carves large blocks (each one heap-path
// allocation) into equal elements threaded onto a free list. The memory manager
// keeps one per size class; other areas make their own instances.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/platform/rwlock.h"
#include "runtime/platform/sanitizer.h"

// Under AddressSanitizer free elements and block slack are poisoned so that
// use-after-free and overflows into pooled memory are still caught.
#if defined(ORV_ASAN)
#include <sanitizer/asan_interface.h>
inline void Pool_Poison(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
inline void Pool_Unpoison(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
inline bool Pool_IsPoisoned(const void* p, size_t n) { return __asan_region_is_poisoned(const_cast<void*>(p), n) != nullptr; }
#else
inline void Pool_Poison(const void*, size_t) {}
inline void Pool_Unpoison(const void*, size_t) {}
inline bool Pool_IsPoisoned(const void*, size_t) { return false; }
#endif

// The first 16 bytes of every pool block.
struct PoolBlockHeader {
  PoolBlockHeader* next;  // next block of the same bucket
  class CBucketBase* owner;
};

class CBucketBase {
 public:
  // blockBytes 0: elementsPerBlock x elementSize + 16 + elementSize (the last term is
  // alignment slack, elements being aligned to their size). registered: blocks go
  // into the memory manager's block registry, so MemoryManager::Free finds them.
  constexpr CBucketBase(uint32_t elementSize, uint32_t elementsPerBlock, uint32_t blockBytes,
                        bool registered)
      : m_elementSize(elementSize),
        m_elementsPerBlock(elementsPerBlock),
        m_blockBytes(blockBytes ? blockBytes : elementsPerBlock * elementSize + 16 + elementSize),
        m_alignment(elementSize),
        m_registered(registered) {}
  CBucketBase(const CBucketBase&) = delete;
  CBucketBase& operator=(const CBucketBase&) = delete;

  // Checks that every free element lies in one of this bucket's blocks; on a corrupt
  // list reports it (MemoryManager::ReportBucketCorruption) and stops the process.
  virtual bool ValidateFreeList();
  virtual size_t GetElementSize() const { return m_elementSize; }
  // Puts an element back; false when it is not an element of this bucket.
  virtual bool Free(void* element);

  // Pops an element (adding a block when the list is empty); null when a new block
  // cannot be allocated. Clears the whole element when asked.
  void* Alloc(bool clear);

  // Free with the containing block already known (the memory manager's fast path).
  bool FreeInBlock(void* element, const void* blockStart);

  uint32_t InUseCount() const { return m_inUse.load(std::memory_order_relaxed); }
  uint32_t FreeCount() const { return m_free.load(std::memory_order_relaxed); }
  uint32_t BlockCount() const { return m_blockCount.load(std::memory_order_relaxed); }
  size_t BlockBytes() const { return m_blockBytes; }
  uint32_t ElementsPerBlock() const { return m_elementsPerBlock; }
  // Whether p is the start of an element of the block at blockStart.
  bool IsElementOf(const void* p, const void* blockStart) const;

 protected:
  bool AddBlock();  // under m_lock
  uint8_t* FirstElement(const void* blockStart) const;
  const void* FindOwnBlock(const void* p) const;  // under m_lock
  void PushFree(void* element);                   // under m_lock

  PoolBlockHeader* m_blocks = nullptr;
  void* m_freeList = nullptr;
  std::atomic<uint32_t> m_inUse{0};
  std::atomic<uint32_t> m_free{0};
  std::atomic<uint32_t> m_blockCount{0};
  RWLock m_lock;
  uint32_t m_elementSize;
  uint32_t m_elementsPerBlock;
  uint32_t m_blockBytes;
  uint32_t m_alignment;
  bool m_registered;
};

// A pool of ElementSize-byte elements, ChunkBytes / ElementSize of them per block.
template <uint32_t ElementSize, uint32_t ChunkBytes, bool Registered = true>
class CBucket : public CBucketBase {
 public:
  constexpr CBucket() : CBucketBase(ElementSize, ChunkBytes / ElementSize, 0, Registered) {}
};

// The block registry: (first byte, last byte) of every registered pool block, in
// address order, under its own lock.
void PoolRegistry_Add(const void* first, const void* last);
// Block start and owner of the registered block holding p; false when none.
bool PoolRegistry_Find(const void* p, const void** blockStart, CBucketBase** owner);
size_t PoolRegistry_Count();
