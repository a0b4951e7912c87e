// Pooled small allocations against the C heap, measured in the same run.
#include <cstdlib>
#include <thread>
#include <vector>

#include "harness.h"
#include "runtime/platform/memory_manager.h"

namespace {

constexpr int kBatch = 4096;
// MixedBatch and Threaded index this with % 8, so the modulus must follow the number of entries.
const size_t kMixed[] = {8, 16, 24, 40, 64, 100, 200, 500};

struct Pooled {
  static void* alloc(size_t n) { return MemoryManager::Alloc(n, __FILE__, __LINE__, false); }
  static void free(void* p) { MemoryManager::Free(p); }
};
struct CHeap {
  static void* alloc(size_t n) { return std::malloc(n); }
  static void free(void* p) { std::free(p); }
};

template <class A>
double AllocFreePairs(size_t size) {
  return bench::ns_per_op(
      [size] {
        for (int i = 0; i < kBatch; ++i) {
          void* p = A::alloc(size);
          // Using the pointer matters: a compiler may drop a malloc and free pair whose result is
          // never used.
          bench::keep(p);
          A::free(p);
        }
      },
      kBatch);
}

// Many live blocks of mixed sizes, freed in a scattered order.
template <class A>
double MixedBatch() {
  // Static storage keeps the array off the stack and lets the lambda reach it without a capture.
  static void* live[kBatch];
  return bench::ns_per_op(
      [] {
        for (int i = 0; i < kBatch; ++i) live[i] = A::alloc(kMixed[i % 8]);
        // The multiplier is odd and kBatch a power of two, so the product visits each slot exactly
        // once, even after unsigned wraparound: i = 0, 1, 2 free slots 0, 2481, 866.
        for (int i = 0; i < kBatch; ++i) A::free(live[(i * 2654435761u) % kBatch]);
      },
      2 * kBatch, 7);
}

// The timed body includes starting and joining the threads; 4 threads make 4 * 16 * 256 * 2 =
// 32768 operations.
template <class A>
double Threaded(int threads) {
  return bench::ns_per_op(
      [threads] {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
          pool.emplace_back([] {
            void* live[256];
            for (int round = 0; round < 16; ++round) {
              // Adding round shifts the sizes, so slot 0 takes 8 bytes first, then 16.
              for (int i = 0; i < 256; ++i) live[i] = A::alloc(kMixed[(i + round) % 8]);
              // Each thread frees its own blocks, newest first.
              for (int i = 0; i < 256; ++i) A::free(live[255 - i]);
            }
          });
        for (auto& th : pool) th.join();
      },
      long(threads) * 16 * 256 * 2, 5);
}

}  // namespace

int main() {
  MemoryManager::Init();
  std::printf("pooled memory manager vs C heap (malloc/free); ratio < 1 means the pools are faster\n");
  for (size_t size : {8, 32, 128, 512}) {
    char label[64];
    std::snprintf(label, sizeof label, "alloc+free %zu bytes", size);
    bench::report(label, AllocFreePairs<Pooled>(size), "malloc+free", AllocFreePairs<CHeap>(size));
  }
  bench::report("mixed batch of 4096, scattered frees", MixedBatch<Pooled>(), "malloc/free", MixedBatch<CHeap>());
  bench::report("4 threads, mixed sizes", Threaded<Pooled>(4), "malloc/free", Threaded<CHeap>(4));
  return 0;
}
