// The engine heap. Every engine allocation and the program's global operator new and
// delete come here: requests up to 512 bytes and of exactly 16384 bytes are served
// from size-class pools (CBucket, see bucket.h); everything else comes from the C
// heap behind a 32-byte header that marks the block as ours and records its size.
// Allocation failure is reported (usage report + Code_Error) and gives null; it is
// never thrown, except by the throwing forms of operator new, which the language
// requires to either succeed or throw.
#pragma once

#include <cstddef>
#include <cstdint>

class CBucketBase;

// Receives (user data, key, value) for "totalUsed", "free" and "peakUsage".
using MemoryReportCallback = void (*)(void* user, const char* key, int64_t value);

class MemoryManager {
 public:
  // Heap-block header layout (caller pointer = block start + 32).
  static constexpr size_t kHeaderSize = 32;
  static constexpr uint32_t kMagic1 = 0xDEADC0DEu;   // header bytes 12..15
  static constexpr uint32_t kMagic2 = 0xBAADB00Bu;   // header bytes 16..19
  static constexpr uint32_t kAlignedMagic = 0x1234ABCDu;  // word 8 bytes before a shifted aligned pointer
  static constexpr size_t kLargestPooledSize = 512;
  static constexpr size_t kPagePoolSize = 16384;

  // Switches the pools on (every pass of the restart loop); creates the global
  // lock state once per process.
  static void Init();
  static bool PoolsOn();

  // Tagged allocation: null for size 0; on failure the out-of-memory path and null.
  static void* Alloc(size_t size, const char* file, int line, bool clear);
  // For tests of what a failed allocation leaves: the tagged allocation (or
  // reallocation) after `after` more of them fails as an exhausted heap would
  // (reported, null).
  // Negative: none fails.
  static void FailAllocation(int32_t after);
  // Pooled element or heap block; null when the C heap fails (nothing reported).
  static void* AllocBlock(size_t size, bool clear);
  // Element of the size class, or null when pools are off or the size has no class.
  static void* AllocFromBucket(size_t size, bool clear);
  // The heap path alone: size + 32 bytes from the C heap with the header written.
  static void* AllocFromHeap(size_t size, bool clear);

  // Null is ignored. skipStripe: the caller already serialises (ReAlloc).
  static void Free(void* p, bool skipStripe = false);

  // Resizes keeping min(old, new) bytes; a grown tail is zeroed when clear is set.
  // Null p allocates; size 0 frees and gives null; on failure the old block stays.
  static void* ReAlloc(void* p, size_t size, const char* file, int line, bool clear);
  // ReAlloc with clearing through the pointer's address; stores and returns the result.
  static void* ReAllocPtr(void** pp, size_t size, const char* file, int line);
  template <class T>
  static T* ReAllocPtr(T** pp, size_t size, const char* file, int line) {
    void* p = *pp;
    T* result = static_cast<T*>(ReAllocPtr(&p, size, file, line));
    *pp = static_cast<T*>(p);
    return result;
  }

  // size bytes aligned to `alignment` (rounded up to a power of two); always a heap
  // block, never pooled. Null for size 0. Freed with Free.
  static void* AllocAligned(size_t size, size_t alignment, const char* file, int line,
                            bool clear = false);

  // Whether p is a block this allocator handed out: a heap header (plain or aligned
  // form) or the start of a pool element.
  static bool IsAllocated(const void* p);

  // Element size of the pool block that holds p, or 0.
  static size_t GetBucketElementSize(const void* p);
  // Returns p to its pool; false when it is not pooled.
  static bool FreeToBucket(void* p);
  // Owning pool of an address inside a registered pool block, or null.
  static CBucketBase* FindBucket(const void* p);
  // Free bytes held by the pools (size classes and the interpreter's stack-block pool).
  static int64_t GetBucketFreeBytes();
  // The interpreter registers its 32768-byte stack-block pool here for the report.
  static void SetStackBlockPool(CBucketBase* pool);

  static void ReportUsage(MemoryReportCallback callback, void* user, bool quiet);
  // Validates every size class's free list (debugging aid).
  static void ValidateBuckets();
  // Hook other pools call before adding a block (empty).
  static void NoteBlockAllocation(size_t blockBytes);
  static void ReportBucketCorruption(const void* p, size_t blockBytes, size_t elementSize);
  static bool BucketCorruptionReported();
  static void InitStripeLocks();

  // Prints the usage report and raises "Memory allocation failed: ..." for `size`.
  static void OutOfMemory(size_t size);

  // Counters (bytes of live heap blocks, pool blocks included).
  static int64_t GetBytesInUse();
  static int64_t GetPeakBytesInUse();
  static int64_t GetLiveHeapBlocks();
  static int64_t GetRunningTotalA();  // the debug overlay's memory graph totals
  static int64_t GetRunningTotalB();
  // Frames counted by the run loop, one at each frame's start.
  static void NextFrame();
  static int64_t GetFrameCount();

  // The size class a request would take (element size), or 0 for the heap path.
  static size_t SizeClassFor(size_t size);
  // The pool of a size class by its element size (8 .. 512, 16384), or null.
  static CBucketBase* GetSizeClassBucket(size_t elementSize);
};

// Thin wrappers that compiled code and the runtime call.
void* Memory_Alloc(int size);                  // not cleared, tagged "Files/Code/Code_Main"
void* Memory_Realloc(void* block, int size);   // same tag
void Memory_Free(void* block);

// C-style allocator handed to the JSON library.
void* MemoryManager_malloc(size_t size);
void* MemoryManager_calloc(size_t count, size_t size);
void MemoryManager_free(void* p);
char* MemoryManager_strdup(const char* text);
void* MemoryManager_realloc(void* p, size_t size);
