#include "runtime/platform/memory_manager.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/bucket.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/rwlock.h"
#include "runtime/platform/platform_hooks.h"

// The value-slot pool's reserve (value area); absent until that area is linked in.
int64_t GCSlots_ReserveBytes() __attribute__((weak));

namespace {

// Everything here is constant-initialised: operator new reaches this file from
// static initialisers that run before any constructor of ours.
constinit std::atomic<bool> g_poolsOn{false};
constinit RWLock g_globalLock;       // heap path counters and the report
constinit RWLock g_stripeLocks[32];  // serialise MemoryManager::Free by address
constinit std::atomic<bool> g_corruptionReported{false};
constinit std::atomic<CBucketBase*> g_stackBlockPool{nullptr};
constinit std::atomic<int32_t> g_failCountdown{0};

constinit std::atomic<int64_t> g_bytesInUse{0};
constinit std::atomic<int64_t> g_peakBytes{0};
constinit std::atomic<int64_t> g_liveHeapBlocks{0};
constinit std::atomic<int64_t> g_runningTotalA{0};
constinit std::atomic<int64_t> g_runningTotalB{0};

// The size classes.
constinit CBucketBase g_bucket8(8, 16384, 0, true);
constinit CBucketBase g_bucket16(16, 16384, 0, true);
constinit CBucketBase g_bucket32(32, 8192, 0, true);
constinit CBucketBase g_bucket64(64, 8192, 0, true);
constinit CBucketBase g_bucket128(128, 4096, 0, true);
constinit CBucketBase g_bucket256(256, 4096, 0, true);
constinit CBucketBase g_bucket512(512, 4096, 0, true);
constinit CBucketBase g_bucket16384(16384, 15, 278544, true);

CBucketBase* const g_buckets[] = {&g_bucket8,   &g_bucket16,  &g_bucket32,  &g_bucket64,
                                  &g_bucket128, &g_bucket256, &g_bucket512, &g_bucket16384};

CBucketBase* BucketFor(size_t size) {
  if (size <= 8) return &g_bucket8;
  if (size <= 16) return &g_bucket16;
  if (size <= 32) return &g_bucket32;
  if (size <= 64) return &g_bucket64;
  if (size <= 128) return &g_bucket128;
  if (size <= 256) return &g_bucket256;
  if (size <= 512) return &g_bucket512;
  if (size == 16384) return &g_bucket16384;
  return nullptr;
}

// Prints through the main console once it exists (allocations start before it).
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_Console) g_Console->Output("%s", text);
  else std::fputs(text, stderr);
}

uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Whether the n bytes before p may be read: under the sanitizer a foreign pointer's
// neighbourhood is usually a poisoned redzone, which also means "not ours".
bool Readable(const uint8_t* p, size_t n) {
  return reinterpret_cast<uintptr_t>(p) >= n + 4096 && !Pool_IsPoisoned(p - n, n);
}

// Caller pointer of the heap block p belongs to (p itself, or the start of the
// shifted aligned block), or null when p carries no header of ours. The second
// magic word is tested first: 16 bytes before a foreign block is still inside its
// C heap chunk header, 20 bytes may not be mapped.
const uint8_t* HeaderOwner(const void* p, bool* shifted) {
  const auto* a = static_cast<const uint8_t*>(p);
  if (shifted) *shifted = false;
  if (!Readable(a, 8)) return nullptr;
  uint32_t mark = LoadU32(a - 8);
  uint32_t distance = LoadU32(a - 4);
  if (mark == MemoryManager::kAlignedMagic && (distance & 0x80000000u)) {
    const uint8_t* caller = a - (distance & 0x7fffffffu);
    if (Readable(caller, 20) && LoadU32(caller - 16) == MemoryManager::kMagic2 &&
        LoadU32(caller - 20) == MemoryManager::kMagic1) {
      if (shifted) *shifted = true;
      return caller;
    }
  }
  if (Readable(a, 20) && LoadU32(a - 16) == MemoryManager::kMagic2 &&
      LoadU32(a - 20) == MemoryManager::kMagic1)
    return a;
  return nullptr;
}

uint64_t HeaderSize(const uint8_t* caller) {
  // Bytes 8..11 hold the low 32 bits; bytes 28..31 the high bits of sizes of 4 GiB
  // and more, so the counters stay right for them.
  return uint64_t(LoadU32(caller - 24)) | (uint64_t(LoadU32(caller - 4)) << 32);
}

void CountAlloc(int64_t size) {
  RWLockWriteGuard guard(g_globalLock);
  int64_t now = g_bytesInUse.fetch_add(size, std::memory_order_relaxed) + size;
  g_runningTotalA.fetch_add(size, std::memory_order_relaxed);
  g_runningTotalB.fetch_add(size, std::memory_order_relaxed);
  if (now > g_peakBytes.load(std::memory_order_relaxed)) g_peakBytes.store(now, std::memory_order_relaxed);
  g_liveHeapBlocks.fetch_add(1, std::memory_order_relaxed);
}

void CountFree(int64_t size) {
  RWLockWriteGuard guard(g_globalLock);
  g_bytesInUse.fetch_sub(size, std::memory_order_relaxed);
  g_runningTotalA.fetch_sub(size, std::memory_order_relaxed);
  g_runningTotalB.fetch_sub(size, std::memory_order_relaxed);
  g_liveHeapBlocks.fetch_sub(1, std::memory_order_relaxed);
}

void FreeHeap(void* p) {
  const uint8_t* caller = HeaderOwner(p, nullptr);
  if (!caller) {
    std::free(p);  // not ours: a plain C heap block
    return;
  }
  CountFree(int64_t(HeaderSize(caller)));
  std::free(const_cast<uint8_t*>(caller) - MemoryManager::kHeaderSize);
}

RWLock& StripeFor(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  return g_stripeLocks[((a ^ (a >> 8)) * 7) & 31];
}

}  // namespace

void MemoryManager::Init() {
  // Blocks from 1 MiB up (decode bands, the driver's texture storage) get pages
  // of their own that go back to the system when freed. Left to itself the C
  // heap raises that bound to the largest such block freed so far, after which
  // a room change's texture pages of tens of megabytes are carved from the heap
  // and stay resident as free holes long after they were freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  g_poolsOn.store(true, std::memory_order_release);
}
bool MemoryManager::PoolsOn() { return g_poolsOn.load(std::memory_order_acquire); }
void MemoryManager::InitStripeLocks() {}  // the stripe locks are static

size_t MemoryManager::SizeClassFor(size_t size) {
  CBucketBase* b = BucketFor(size);
  return b ? b->GetElementSize() : 0;
}

CBucketBase* MemoryManager::GetSizeClassBucket(size_t elementSize) {
  for (CBucketBase* b : g_buckets)
    if (b->GetElementSize() == elementSize) return b;
  return nullptr;
}

void* MemoryManager::AllocFromHeap(size_t size, bool clear) {
  // Beyond PTRDIFF_MAX the C heap fails anyway; refusing here also keeps size + 32
  // from wrapping.
  if (size > size_t(PTRDIFF_MAX) - kHeaderSize) return nullptr;
  auto* block = static_cast<uint8_t*>(clear ? std::calloc(1, size + kHeaderSize)
                                            : std::malloc(size + kHeaderSize));
  if (!block) return nullptr;
  std::memset(block, 0, 28);
  StoreU32(block + 8, uint32_t(size));
  StoreU32(block + 12, kMagic1);
  StoreU32(block + 16, kMagic2);
  StoreU32(block + 28, uint32_t(uint64_t(size) >> 32));
  CountAlloc(int64_t(size));
  return block + kHeaderSize;
}

void* MemoryManager::AllocFromBucket(size_t size, bool clear) {
  if (!PoolsOn()) return nullptr;
  CBucketBase* bucket = BucketFor(size);
  return bucket ? bucket->Alloc(clear) : nullptr;
}

void* MemoryManager::AllocBlock(size_t size, bool clear) {
  if (void* p = AllocFromBucket(size, clear)) return p;
  return AllocFromHeap(size, clear);
}

namespace {
// The failure a test asked for is due now (FailAllocation).
bool FailureDue() {
  return g_failCountdown.load(std::memory_order_relaxed) > 0 && g_failCountdown.fetch_sub(1) == 1;
}
}  // namespace

void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
  if (size == 0) return nullptr;
  void* p = FailureDue() ? nullptr : AllocBlock(size, clear);
  if (!p) OutOfMemory(size);
  return p;
}

void MemoryManager::FailAllocation(int32_t after) { g_failCountdown.store(after + 1); }

void MemoryManager::Free(void* p, bool skipStripe) {
  if (!p) return;
  RWLock* stripe = skipStripe ? nullptr : &StripeFor(p);
  if (stripe) stripe->WriteLock();
  const void* blockStart = nullptr;
  CBucketBase* bucket = nullptr;
  if (PoolRegistry_Find(p, &blockStart, &bucket)) {
    // Inside a pool block: either an element goes back, or the pointer is bogus and
    // must not reach the C heap, which would abort on it.
    if (!bucket->FreeInBlock(p, blockStart))
      Print("MemoryManager::Free: %p lies in a pool block but is not an element; ignored\n", p);
  } else {
    FreeHeap(p);
  }
  if (stripe) stripe->Unlock();
}

void* MemoryManager::ReAlloc(void* p, size_t size, const char* file, int line, bool clear) {
  if (!p) return Alloc(size, file, line, clear);
  size_t current;
  const void* blockStart = nullptr;
  CBucketBase* bucket = nullptr;
  if (PoolRegistry_Find(p, &blockStart, &bucket)) {
    current = bucket->GetElementSize();
  } else {
    bool shifted = false;
    const uint8_t* caller = HeaderOwner(p, &shifted);
    if (!caller || shifted) {
      // No size can be read from it: a foreign pointer, or a shifted aligned block
      // whose alignment a plain reallocation would lose.
      Print("MemoryManager::ReAlloc: %p is not a resizable block of this allocator\n", p);
      return nullptr;
    }
    current = size_t(HeaderSize(caller));
  }
  if (size == current) return p;
  if (size == 0) {
    Free(p, true);
    return nullptr;
  }
  // With clearing, the whole new block starts zeroed: a pooled element's size is
  // its class, so the bytes past the last request are never stale data that a later
  // growth would copy into the "new, zeroed" part.
  auto* fresh = FailureDue() ? nullptr : static_cast<uint8_t*>(AllocBlock(size, clear));
  if (!fresh) {
    OutOfMemory(size);
    return nullptr;
  }
  std::memcpy(fresh, p, std::min(size, current));
  Free(p, true);
  return fresh;
}

void* MemoryManager::ReAllocPtr(void** pp, size_t size, const char* file, int line) {
  void* result = ReAlloc(*pp, size, file, line, true);
  // A failed resize keeps the old block where the caller holds it.
  if (result || size == 0) *pp = result;
  return result;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char*, int, bool clear) {
  if (size == 0) return nullptr;
  size_t align = 8;
  while (align < alignment && align < (size_t(1) << 30)) align <<= 1;
  if (size > size_t(PTRDIFF_MAX) - align) {
    OutOfMemory(size);
    return nullptr;
  }
  size_t total = size + align - 1;
  // Always the heap path: a shifted pointer must never reach a pool's free list.
  auto* base = static_cast<uint8_t*>(AllocFromHeap(total, false));
  if (!base) {
    OutOfMemory(total);
    return nullptr;
  }
  auto a = (reinterpret_cast<uintptr_t>(base) + align - 1) & ~uintptr_t(align - 1);
  auto* aligned = reinterpret_cast<uint8_t*>(a);
  if (aligned != base) {  // the shift is a multiple of 8, so the marker fits before it
    StoreU32(aligned - 8, kAlignedMagic);
    StoreU32(aligned - 4, uint32_t(aligned - base) | 0x80000000u);
  }
  if (clear) std::memset(aligned, 0, size);
  return aligned;
}

bool MemoryManager::IsAllocated(const void* p) {
  if (!p) return false;
  const void* blockStart = nullptr;
  CBucketBase* bucket = nullptr;
  if (PoolRegistry_Find(p, &blockStart, &bucket)) {
    // Short owned copies come from the pools; answering false for them would make
    // ownership checks leak them.
    return bucket->IsElementOf(p, blockStart);
  }
  RWLockWriteGuard guard(g_globalLock);
  return HeaderOwner(p, nullptr) != nullptr;
}

size_t MemoryManager::GetBucketElementSize(const void* p) {
  CBucketBase* bucket = nullptr;
  return PoolRegistry_Find(p, nullptr, &bucket) ? bucket->GetElementSize() : 0;
}

bool MemoryManager::FreeToBucket(void* p) {
  const void* blockStart = nullptr;
  CBucketBase* bucket = nullptr;
  if (!PoolRegistry_Find(p, &blockStart, &bucket)) return false;
  return bucket->FreeInBlock(p, blockStart);
}

CBucketBase* MemoryManager::FindBucket(const void* p) {
  CBucketBase* bucket = nullptr;
  return PoolRegistry_Find(p, nullptr, &bucket) ? bucket : nullptr;
}

void MemoryManager::SetStackBlockPool(CBucketBase* pool) { g_stackBlockPool.store(pool); }

int64_t MemoryManager::GetBucketFreeBytes() {
  int64_t total = 0;
  for (CBucketBase* b : g_buckets) total += int64_t(b->FreeCount()) * int64_t(b->GetElementSize());
  if (CBucketBase* stack = g_stackBlockPool.load()) total += 32768 * int64_t(stack->FreeCount());
  return total;
}

void MemoryManager::ReportUsage(MemoryReportCallback callback, void* user, bool quiet) {
  int64_t used, freeBytes, peak;
  {
    RWLockWriteGuard guard(g_globalLock);
    struct mallinfo2 info = mallinfo2();
    used = int64_t(info.hblkhd + info.uordblks);
    freeBytes = int64_t(info.fordblks);
    // The main arena's figures miss blocks of other threads' arenas, and a heap
    // that is not glibc's (a sanitiser's) reports none: never count less than the
    // blocks this manager has handed out, the pools' own blocks among them.
    used = std::max(used, g_bytesInUse.load(std::memory_order_relaxed));
  }
  // Pool reserves count as free, not used. Read outside the global lock: the pools
  // take it (through the heap path) while holding their own locks.
  int64_t reserve = GetBucketFreeBytes();
  if (GCSlots_ReserveBytes) reserve += GCSlots_ReserveBytes();
  used -= reserve;
  freeBytes += reserve;
  {
    RWLockWriteGuard guard(g_globalLock);
    peak = std::max(g_peakBytes.load(std::memory_order_relaxed), used);
    g_peakBytes.store(peak, std::memory_order_relaxed);
  }
  const struct {
    const char* key;
    const char* line;
    int64_t value;
  } rows[] = {
      {"totalUsed", "Total memory used = %lld (0x%08llx) bytes %.2fMB\n", used},
      {"free", "Free memory = %lld (0x%08llx) bytes %.2fMB\n", freeBytes},
      {"peakUsage", "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak},
  };
  for (const auto& row : rows) {
    if (row.value == 0) continue;
    if (callback) callback(user, row.key, row.value);
    if (!quiet) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      Print(row.line, (long long)row.value, (unsigned long long)row.value, double(row.value) / 1048576.0);
#pragma GCC diagnostic pop
    }
  }
}

void MemoryManager::ValidateBuckets() {
  for (CBucketBase* b : g_buckets) b->ValidateFreeList();
}

void MemoryManager::NoteBlockAllocation(size_t) {}

void MemoryManager::ReportBucketCorruption(const void* p, size_t blockBytes, size_t elementSize) {
  if (g_corruptionReported.exchange(true)) return;
  std::fprintf(stderr, "MemoryManager: corrupt pool free list entry %p (block %zu bytes, element %zu bytes)\n",
               p, blockBytes, elementSize);
}

bool MemoryManager::BucketCorruptionReported() { return g_corruptionReported.load(); }

void MemoryManager::OutOfMemory(size_t size) {
  ReportUsage(nullptr, nullptr, false);
  Platform_ReportError("Memory allocation failed: Attempting to allocate %llu bytes\n", (unsigned long long)size);
}

int64_t MemoryManager::GetBytesInUse() { return g_bytesInUse.load(std::memory_order_relaxed); }
int64_t MemoryManager::GetPeakBytesInUse() { return g_peakBytes.load(std::memory_order_relaxed); }
int64_t MemoryManager::GetLiveHeapBlocks() { return g_liveHeapBlocks.load(std::memory_order_relaxed); }
int64_t MemoryManager::GetRunningTotalA() { return g_runningTotalA.load(std::memory_order_relaxed); }
int64_t MemoryManager::GetRunningTotalB() { return g_runningTotalB.load(std::memory_order_relaxed); }

namespace {
int64_t s_frameCount = 0;  // main thread only
}  // namespace
void MemoryManager::NextFrame() { ++s_frameCount; }
int64_t MemoryManager::GetFrameCount() { return s_frameCount; }

// ---- thin wrappers ----

void* Memory_Alloc(int size) {
  return MemoryManager::Alloc(size_t(int64_t(size)), "Files/Code/Code_Main", 0, false);
}

void* Memory_Realloc(void* block, int size) {
  return MemoryManager::ReAlloc(block, size_t(int64_t(size)), "Files/Code/Code_Main", 0, false);
}

void Memory_Free(void* block) { MemoryManager::Free(block); }

void* MemoryManager_malloc(size_t size) { return MemoryManager::Alloc(size, "MemoryManager", 0, false); }

void* MemoryManager_calloc(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total)) {
    MemoryManager::OutOfMemory(SIZE_MAX);
    return nullptr;
  }
  return MemoryManager::Alloc(total, "MemoryManager", 0, true);
}

void MemoryManager_free(void* p) { MemoryManager::Free(p); }

char* MemoryManager_strdup(const char* text) { return EngineString_Dup(text, "MemoryManager", 0); }

void* MemoryManager_realloc(void* p, size_t size) {
  return MemoryManager::ReAlloc(p, size, "MemoryManager", 98, true);
}
