/*
 * Checks the allocator behind MemoryManager, the global new and delete operators and the C-style
 * functions. Requests of up to 512 bytes, and of exactly 16384, come from size-class pools; the
 * rest become heap blocks with a 32-byte header in front of the returned pointer. Usage counters
 * are shared by the whole process, so tests take a reading first and compare differences, after
 * the fixture has warmed the pools. Errors are checked through captured console text, and those
 * that end the process through death tests.
 */
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/sanitizer.h"

#include <gtest/gtest.h>

#include "support/capture_console.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/bucket.h"
#include "runtime/platform/console.h"
#include "runtime/script/code_error.h"

namespace {

// The order matters: the concurrency test uses these positions as indices into its eight-entry
// snapshots. The step from 512 to 16384 is a real gap, and sizes between them go to the heap.
const size_t kClasses[] = {8, 16, 32, 64, 128, 256, 512, 16384};


// Reads a 32-bit word of the header that ends at p, with the offset counted from the block's
// start: offset 8 is read at p - 24. This holds for plain heap blocks only, since pool elements
// have no header. The copy avoids aliasing trouble.
uint32_t HeaderWord(const void* p, int offsetFromBlockStart) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) - 32 + offsetFromBlockStart, 4);
  return v;
}

class MemoryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before every test, so Init has to stand being called again.
    MemoryManager::Init();
    // Give every size class its first block now, so byte counts compared within a
    // test are not moved by a pool growing underneath it.
    for (size_t size : {8, 16, 32, 64, 128, 256, 512, 16384}) {
      std::vector<void*> warm;
      // All 64 are held before any is freed. Freeing inside the loop could hand out the same
      // element each time and warm nothing more.
      for (int i = 0; i < 64; ++i) warm.push_back(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
      for (void* p : warm) MemoryManager::Free(p);
    }
  }
};

TEST_F(MemoryManagerTest, SizeSelectsClassOrHeapPath) {
  // Each class is tested at its upper edge and one past it: 32 stays in the 32-byte class and 33
  // moves to 64. The 16384 class takes only its exact size, so 16383 and 16385 both go to the
  // heap.
  const struct {
    size_t request;
    size_t elementSize;  // 0: heap path
  } cases[] = {
      {1, 8},     {8, 8},     {9, 16},     {16, 16},    {17, 32},    {32, 32},   {33, 64},
      {64, 64},   {65, 128},  {128, 128},  {129, 256},  {256, 256},  {257, 512}, {512, 512},
      {513, 0},   {4096, 0},  {16383, 0},  {16384, 16384}, {16385, 0}, {100000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(MemoryManager::SizeClassFor(c.request), c.elementSize);
    void* p = MemoryManager::Alloc(c.request, __FILE__, __LINE__, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::GetBucketElementSize(p), c.elementSize);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    if (c.elementSize) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.elementSize, 0u) << "elements align to their size";
      EXPECT_EQ(MemoryManager::FindBucket(p), MemoryManager::GetSizeClassBucket(c.elementSize));
    } else {
      // The header keeps the size as requested, without rounding; 513 is stored as 513.
      EXPECT_EQ(HeaderWord(p, 8), uint32_t(c.request));
    }
    std::memset(p, 0xAB, c.request);  // the whole request is usable
    MemoryManager::Free(p);
  }
}

TEST_F(MemoryManagerTest, ZeroSizeAllocGivesNullButOperatorNewDoesNot) {
  EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, true), nullptr);
  EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__), nullptr);
  // The language requires distinct non-null results from operator new(0).
  void* a = ::operator new(0);
  void* b = ::operator new[](0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(a, b);
  ::operator delete(a);
  ::operator delete[](b);
}

TEST_F(MemoryManagerTest, HeapBlockHeaderAndCounters) {
  int64_t before = MemoryManager::GetBytesInUse();
  int64_t blocksBefore = MemoryManager::GetLiveHeapBlocks();
  int64_t overlayBefore = MemoryManager::GetRunningTotalA();
  void* p = MemoryManager::Alloc(1000, __FILE__, __LINE__, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeaderWord(p, 0), 0u);
  EXPECT_EQ(HeaderWord(p, 4), 0u);
  // The size lies between two zero words and two fixed marks. The aligned-block test finds its way
  // back to the first mark, at offset 12.
  EXPECT_EQ(HeaderWord(p, 8), 1000u);
  EXPECT_EQ(HeaderWord(p, 12), 0xDEADC0DEu);
  EXPECT_EQ(HeaderWord(p, 16), 0xBAADB00Bu);
  EXPECT_EQ(HeaderWord(p, 20), 0u);
  EXPECT_EQ(HeaderWord(p, 24), 0u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<uint8_t*>(p)[i], 0) << "cleared at " << i;
  // Only the requested bytes are counted; the 32-byte header is left out.
  EXPECT_EQ(MemoryManager::GetBytesInUse() - before, 1000);
  EXPECT_EQ(MemoryManager::GetLiveHeapBlocks() - blocksBefore, 1);
  EXPECT_GE(MemoryManager::GetPeakBytesInUse(), MemoryManager::GetBytesInUse());
  MemoryManager::Free(p);
  // The in-use totals drop by exactly the freed block's size.
  EXPECT_EQ(MemoryManager::GetBytesInUse(), before);
  EXPECT_EQ(MemoryManager::GetRunningTotalA(), overlayBefore);
  EXPECT_EQ(MemoryManager::GetLiveHeapBlocks(), blocksBefore);
}

TEST_F(MemoryManagerTest, AlignedBlocksCarryTheMarkerAndFreeCleanly) {
  const struct {
    // Includes sizes that would fit a pool, such as 8 at alignment 64, to show that alignment
    // alone sends a request to the heap path.
    size_t size, alignment;
  } cases[] = {{8, 64}, {100, 16}, {100, 32}, {700, 128}, {40, 256}, {5000, 4096}, {1, 16384}};
  int64_t before = MemoryManager::GetBytesInUse();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " @ " << c.alignment);
    // Allocate a few so that both shifted and unshifted results are exercised.
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) {
      auto* p = static_cast<uint8_t*>(MemoryManager::AllocAligned(c.size, c.alignment, __FILE__, __LINE__, true));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
      EXPECT_EQ(MemoryManager::GetBucketElementSize(p), 0u) << "aligned blocks stay out of the pools";
      EXPECT_TRUE(MemoryManager::IsAllocated(p));
      for (size_t k = 0; k < c.size; ++k) ASSERT_EQ(p[k], 0);
      // The last eight bytes before the pointer tell the two layouts apart. In a plain header they
      // are the words at 24 and 28, and the word at 24 is zero, so it cannot be taken for the
      // marker.
      uint32_t mark, distance;
      std::memcpy(&mark, p - 8, 4);
      std::memcpy(&distance, p - 4, 4);
      // A shifted block stores how far it moved from the plain user pointer, with the top bit set
      // as a flag. For a block at 0x1000 the plain pointer is 0x1020; alignment 64 moves it to
      // 0x1040, a distance of 32. Going back 32 and then 20 reaches 0x100C, which is the mark at
      // offset 12.
      if (mark == 0x1234ABCDu) {
        EXPECT_NE(distance & 0x80000000u, 0u);
        uint32_t magic;
        std::memcpy(&magic, p - (distance & 0x7fffffffu) - 20, 4);
        EXPECT_EQ(magic, 0xDEADC0DEu);
      } else {
        EXPECT_EQ(HeaderWord(p, 12), 0xDEADC0DEu) << "unshifted: a plain header";
      }
      std::memset(p, 0x5A, c.size);
      blocks.push_back(p);
    }
    for (void* p : blocks) MemoryManager::Free(p);
  }
  EXPECT_EQ(MemoryManager::GetBytesInUse(), before);
}

TEST_F(MemoryManagerTest, ReAllocKeepsBytesAcrossClasses) {
  const struct {
    size_t from, to;
    // The pointer stays when the new size maps to the same class or equals the same heap size. A
    // change of class moves the data, also when shrinking.
    bool samePointer;
  } cases[] = {
      {20, 32, true},      // the element is already 32 bytes
      {20, 40, false},     // 32 -> 64 class
      {40, 20, false},     // shrink into a smaller class
      {300, 600, false},   // pool -> heap
      {600, 100, false},   // heap -> pool
      {1000, 1000, true},  // same heap size
      {1000, 70000, false},
      {512, 16384, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto* p = static_cast<uint8_t*>(MemoryManager::Alloc(c.from, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so a copy that is
    // shifted or cut short shows up.
    for (size_t i = 0; i < c.from; ++i) p[i] = uint8_t(i * 7 + 1);
    auto* q = static_cast<uint8_t*>(MemoryManager::ReAlloc(p, c.to, __FILE__, __LINE__, true));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q == p, c.samePointer);
    // Only the smaller of the two sizes is sure to survive: 300 to 600 keeps 300 bytes, 600 to 100
    // keeps 100.
    size_t kept = std::min(c.from, c.to);
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], uint8_t(i * 7 + 1)) << "byte " << i;
    if (!c.samePointer && c.to > c.from && MemoryManager::GetBucketElementSize(p) == 0) {
      // A grown heap block's tail is cleared.
      for (size_t i = c.from; i < c.to; ++i) ASSERT_EQ(q[i], 0) << "tail byte " << i;
    }
    MemoryManager::Free(q);
  }
}

TEST_F(MemoryManagerTest, ReAllocNullZeroAndThroughPointer) {
  EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__, true), nullptr);
  // A null block makes this a plain allocation, so 24 bytes land in the 32-byte class.
  void* p = MemoryManager::ReAlloc(nullptr, 24, __FILE__, __LINE__, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemoryManager::GetBucketElementSize(p), 32u);
  EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__, true), nullptr);  // frees it

  int* items = nullptr;
  // The counts 1, 3, 9, 27, 81 and 243 ask for 4, 12, 36, 108, 324 and 972 bytes. The array thus
  // climbs through several pool classes and ends on the heap.
  for (size_t n = 1; n <= 300; n *= 3) {
    // The new address is written back through the first argument as well as returned, so items is
    // current after each call.
    int* result = MemoryManager::ReAllocPtr(&items, n * sizeof(int), __FILE__, __LINE__);
    ASSERT_EQ(result, items);
    // Growth zeroes the new elements (growable arrays rely on it).
    for (size_t i = n / 3; i < n; ++i) ASSERT_EQ(items[i], 0);
    for (size_t i = 0; i < n; ++i) items[i] = int(i);
  }
  MemoryManager::Free(items);
}

TEST_F(MemoryManagerTest, ReAllocRefusesBlocksItCannotSize) {
  CaptureConsole console;
  auto* aligned = static_cast<uint8_t*>(MemoryManager::AllocAligned(64, 4096, __FILE__, __LINE__));
  ASSERT_NE(aligned, nullptr);
  uint32_t mark;
  std::memcpy(&mark, aligned - 8, 4);
  if (mark == 0x1234ABCDu) {  // only a shifted block is unresizable
    aligned[0] = 42;
    // As with the C realloc, a null result leaves the old block with its owner, who still has to
    // free it.
    EXPECT_EQ(MemoryManager::ReAlloc(aligned, 128, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(aligned[0], 42) << "the old block stays valid";
    EXPECT_NE(console.text.find("not a resizable block"), std::string::npos);
  }
  MemoryManager::Free(aligned);

  char* foreign = static_cast<char*>(std::malloc(64));
  // Without this the search below could match the message from the aligned block.
  console.text.clear();
  EXPECT_EQ(MemoryManager::ReAlloc(foreign, 128, __FILE__, __LINE__, false), nullptr);
  EXPECT_NE(console.text.find("not a resizable block"), std::string::npos);
  std::free(foreign);
}

TEST_F(MemoryManagerTest, ImpossibleSizeReportsAndGivesNull) {
  // Too large for any allocator to serve, yet small enough that adding a header does not wrap
  // size_t. The request therefore fails for its size and cannot turn into a tiny one.
  const size_t huge = size_t(PTRDIFF_MAX);
  const std::string expected =
      "Memory allocation failed: Attempting to allocate " + std::to_string(huge) + " bytes\n";
  // The lambdas capture nothing, so they convert to plain function pointers and one table can
  // drive every entry point that reports failure with null.
  struct Case {
    const char* what;
    void* (*call)(size_t);
  } cases[] = {
      {"Alloc", [](size_t n) { return MemoryManager::Alloc(n, __FILE__, __LINE__, false); }},
      {"ReAlloc", [](size_t n) {
         void* p = MemoryManager::Alloc(16, __FILE__, __LINE__, false);
         void* q = MemoryManager::ReAlloc(p, n, __FILE__, __LINE__, false);
         MemoryManager::Free(p);  // still valid after the failure
         return q;
       }},
      {"nothrow new", [](size_t n) { return ::operator new(n, std::nothrow); }},
      {"nothrow new[]", [](size_t n) { return ::operator new[](n, std::nothrow); }},
      {"malloc", [](size_t n) { return MemoryManager_malloc(n); }},
      {"realloc", [](size_t n) {
         void* p = MemoryManager_malloc(8);
         void* q = MemoryManager_realloc(p, n);
         MemoryManager_free(p);
         return q;
       }},
  };
  // Outside a running game the error is shown on the console rather than raised.
  auto expectReported = [&](const std::string& text) {
    EXPECT_NE(text.find("Total memory used = "), std::string::npos) << "the usage report comes first\n" << text;
    // The trailing newline is cut from the expected text, so the match does not depend on what
    // follows the number.
    EXPECT_NE(text.find(expected.substr(0, expected.size() - 1)), std::string::npos) << text;
  };
  Code_SetVariableTablesReady(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_CodeErrorAbort = false;
    CaptureConsole console;
    void* p = c.call(huge);
    EXPECT_EQ(p, nullptr);
    expectReported(console.text);
  }
  {
    g_CodeErrorAbort = false;
    CaptureConsole console;
    // The plain form may not return null, so after the same report it has to throw.
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    expectReported(console.text);
  }
  {
    g_CodeErrorAbort = false;
    CaptureConsole console;
    // With a 64-bit size_t the product is 2^65 - 4, which wraps to 2^64 - 4. Adding a 32-byte
    // header to that would wrap again, to 28, so the overflow must be noticed before a small block
    // is handed out.
    EXPECT_EQ(MemoryManager_calloc(SIZE_MAX / 2, 4), nullptr) << "count x size overflow";
    EXPECT_NE(console.text.find("Memory allocation failed"), std::string::npos) << console.text;
  }
  g_CodeErrorAbort = false;
}

TEST_F(MemoryManagerTest, ReportUsageCallbackAndText) {
  std::map<std::string, int64_t> seen;
  CaptureConsole console;
  // The user pointer carries the map into the callback, which as a plain function pointer cannot
  // capture it. The final true keeps the console silent.
  MemoryManager::ReportUsage(
      [](void* user, const char* key, int64_t value) { (*static_cast<std::map<std::string, int64_t>*>(user))[key] = value; },
      &seen, true);
  EXPECT_TRUE(console.text.empty()) << "quiet prints nothing";
  // Figures that are zero are not reported, so a key may be missing. That is why the checks below
  // ask whether it was seen.
  for (const auto& [key, value] : seen) {
    EXPECT_TRUE(key == "totalUsed" || key == "free" || key == "peakUsage") << key;
    EXPECT_NE(value, 0) << key;
  }
  if (seen.count("totalUsed") && seen.count("peakUsage")) {
    EXPECT_GE(seen["peakUsage"], seen["totalUsed"]);
  }
  MemoryManager::ReportUsage(nullptr, nullptr, false);
  if (seen.count("peakUsage")) {
    // The capture itself allocates, so the peak may move after the report: read the
    // printed figure back and check it against the bounds around the call.
    size_t at = console.text.find("Peak memory used = ");
    ASSERT_NE(at, std::string::npos) << console.text;
    long long printed = std::atoll(console.text.c_str() + at + std::strlen("Peak memory used = "));
    // The peak never falls, so the printed value must lie between the one reported earlier and the
    // one read now.
    EXPECT_GE(printed, seen["peakUsage"]);
    EXPECT_LE(printed, MemoryManager::GetPeakBytesInUse());
  }
  EXPECT_GT(MemoryManager::GetBucketFreeBytes(), 0);
}

TEST_F(MemoryManagerTest, UsedMemoryCountsTheEnginesOwnBlocks) {
  // Picks one figure out of the report. It stays 0 when the callback never receives that key.
  const auto usedNow = [] {
    int64_t used = 0;
    MemoryManager::ReportUsage(
        [](void* user, const char* key, int64_t value) {
          if (std::string(key) == "totalUsed") *static_cast<int64_t*>(user) = value;
        },
        &used, true);
    return used;
  };
  const int64_t before = usedNow();
  EXPECT_GT(before, 0);
  constexpr int64_t kBig = 64 << 20;
  void* block = MemoryManager::Alloc(size_t(kBig), __FILE__, __LINE__, false);
  ASSERT_NE(block, nullptr);
  // The block is 64 MiB. One MiB of slack allows for other memory that comes or goes between the
  // two readings.
  EXPECT_GE(usedNow(), before + kBig - (1 << 20));
  MemoryManager::Free(block);
}

TEST_F(MemoryManagerTest, OperatorNewAndDeleteGoThroughTheManager) {
  auto* small = new int(5);
  EXPECT_EQ(MemoryManager::GetBucketElementSize(small), 8u);
  delete small;
  // The empty parentheses value-initialise the array, so the zeros checked below are promised by
  // the language, whatever the allocator does. At 2000 bytes the object is past the pool classes.
  auto* big = new std::array<char, 2000>();
  EXPECT_EQ(MemoryManager::GetBucketElementSize(big), 0u);
  EXPECT_TRUE(MemoryManager::IsAllocated(big));
  for (char ch : *big) ASSERT_EQ(ch, 0);
  delete big;
  // An alignment above the default for new makes the compiler call the aligned forms of new and
  // delete, which the narrower types above do not reach.
  struct alignas(128) Wide {
    char bytes[24];
  };
  auto* wide = new Wide();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
  EXPECT_TRUE(MemoryManager::IsAllocated(wide));
  delete wide;
  auto* wides = new Wide[3];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wides) % 128, 0u);
  delete[] wides;
  // Forty characters do not fit in the usual in-object string buffer, so each string allocates.
  // The container memory therefore comes from the pools too.
  std::vector<std::string> strings(100, std::string(40, 'x'));
  EXPECT_NE(MemoryManager::GetBucketElementSize(strings[7].data()), 0u);
}

TEST_F(MemoryManagerTest, RecognisesOwnPointersOnly) {
  // 48 bytes take a 64-byte element, so the address 8 bytes further on is inside it but is not the
  // start of any element.
  void* pooled = MemoryManager::Alloc(48, __FILE__, __LINE__, false);
  void* heap = MemoryManager::Alloc(4000, __FILE__, __LINE__, false);
  void* foreign = std::malloc(4000);
  EXPECT_TRUE(MemoryManager::IsAllocated(pooled));
  EXPECT_FALSE(MemoryManager::IsAllocated(static_cast<char*>(pooled) + 8)) << "interior of an element";
  EXPECT_TRUE(MemoryManager::IsAllocated(heap));
  EXPECT_FALSE(MemoryManager::IsAllocated(foreign));
  EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
  // The result tells whether a pool took the pointer. False leaves the heap block live, so it is
  // freed separately below, while the pooled element is gone after the next call.
  EXPECT_FALSE(MemoryManager::FreeToBucket(heap));
  EXPECT_TRUE(MemoryManager::FreeToBucket(pooled));
  MemoryManager::Free(heap);
  MemoryManager::Free(foreign);  // not ours: handed to the C heap as it is
  MemoryManager_free(nullptr);
}

TEST_F(MemoryManagerTest, BogusPoolPointerIsIgnoredNotPassedToTheCHeap) {
  auto* p = static_cast<char*>(MemoryManager::Alloc(64, __FILE__, __LINE__, false));
  CBucketBase* bucket = MemoryManager::FindBucket(p);
  ASSERT_NE(bucket, nullptr);
  uint32_t inUse = bucket->InUseCount();
  CaptureConsole console;
  // The address lies in a pool's block, so a bucket is found, but it is not where an element
  // starts. The free must stop there with a message and leave the in-use count alone.
  MemoryManager::Free(p + 8);
  EXPECT_NE(console.text.find("not an element"), std::string::npos);
  EXPECT_EQ(bucket->InUseCount(), inUse);
  // The true start still works afterwards, and lowers the count by exactly one.
  MemoryManager::Free(p);
  EXPECT_EQ(bucket->InUseCount(), inUse - 1);
}

TEST_F(MemoryManagerTest, CStyleEntryPoints) {
  char* copy = MemoryManager_strdup("orvolith");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "orvolith");
  EXPECT_EQ(MemoryManager_strdup(nullptr), nullptr);
  auto* zeros = static_cast<uint32_t*>(MemoryManager_calloc(300, 4));
  ASSERT_NE(zeros, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(zeros[i], 0u);
  auto* grown = static_cast<char*>(MemoryManager_realloc(copy, 2000));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "orvolith");
  // The text with its terminator is 9 bytes and sits in a 16-byte element. Bytes 9 to 15 belonged
  // to the old element and were never set, so only the part from 16 on is promised to be zero.
  for (int i = 16; i < 2000; ++i) ASSERT_EQ(grown[i], 0) << "realloc clears the tail";
  MemoryManager_free(grown);
  MemoryManager_free(zeros);
  void* block = Memory_Alloc(100);
  ASSERT_NE(block, nullptr);
  block = Memory_Realloc(block, 1000);
  ASSERT_NE(block, nullptr);
  Memory_Free(block);
}

// Several threads allocate, fill, check and free mixed sizes at once. Afterwards
// every pool's in-use count is back where it was, and the heap counters moved only by
// the pool blocks that were added.
TEST_F(MemoryManagerTest, ConcurrentMixedSizesBalance) {
  struct Snapshot {
    // Entry i belongs to kClasses[i], here and in blocks.
    uint32_t inUse[8];
    uint32_t blocks[8];
    int64_t bytes, heapBlocks;
  };
  auto take = [] {
    Snapshot s{};
    for (int i = 0; i < 8; ++i) {
      CBucketBase* b = MemoryManager::GetSizeClassBucket(kClasses[i]);
      s.inUse[i] = b->InUseCount();
      s.blocks[i] = b->BlockCount();
    }
    s.bytes = MemoryManager::GetBytesInUse();
    s.heapBlocks = MemoryManager::GetLiveHeapBlocks();
    return s;
  };
  // Reaches all eight pool classes, and the heap path through 513, 2000 and 40000.
  const size_t sizes[] = {3, 8, 12, 24, 50, 100, 200, 400, 512, 513, 2000, 16384, 40000};
  constexpr int kThreads = 8;
  std::atomic<int> failures{0};
  Snapshot before = take();
  {
    std::thread threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
      threads[t] = std::thread([t, &sizes, &failures] {
        // A fixed seed per thread gives each its own sequence of sizes and slots, and the same one
        // on every run.
        uint32_t seed = 12345u + uint32_t(t);
        void* live[64] = {};
        size_t liveSize[64] = {};
        for (int iter = 0; iter < 20000; ++iter) {
          seed = seed * 1664525u + 1013904223u;
          // The top six bits give 0 to 63, exactly the range of the slot arrays.
          int slot = int(seed >> 26);
          if (live[slot]) {
            auto* p = static_cast<uint8_t*>(live[slot]);
            // Samples every seventh byte against the value the block was filled with. A mismatch
            // means that something else wrote to it while it was live.
            for (size_t k = 0; k < liveSize[slot]; k += 7)
              if (p[k] != uint8_t(slot + t)) failures.fetch_add(1);
            // Both ways of freeing meet blocks from both ways of allocating, so the two pairs have
            // to be interchangeable.
            if (iter % 3 == 0) MemoryManager::Free(p);
            else operator delete(p);
            live[slot] = nullptr;
          } else {
            size_t n = sizes[(seed >> 8) % (sizeof sizes / sizeof sizes[0])];
            void* p = (iter % 2) ? MemoryManager::Alloc(n, __FILE__, __LINE__, false) : operator new(n);
            std::memset(p, slot + t, n);
            live[slot] = p;
            liveSize[slot] = n;
          }
        }
        // Slots that are empty at the end hold null, which Free has to accept.
        for (void* p : live) MemoryManager::Free(p);
      });
    }
    for (auto& th : threads) th.join();
  }
  Snapshot after = take();
  EXPECT_EQ(failures.load(), 0) << "a live block was overwritten";
  int64_t addedBlockBytes = 0, addedBlocks = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kClasses[i]);
    EXPECT_EQ(after.inUse[i], before.inUse[i]);
    CBucketBase* b = MemoryManager::GetSizeClassBucket(kClasses[i]);
    // Each block a pool adds is itself one heap block of BlockBytes. Growth during the run
    // therefore explains the whole change in the heap counters, and anything beyond it would be a
    // leak or a miscount.
    addedBlocks += after.blocks[i] - before.blocks[i];
    addedBlockBytes += int64_t(after.blocks[i] - before.blocks[i]) * int64_t(b->BlockBytes());
    // Every element is either free or in use. An element lost from the free list or entered twice
    // would break this sum.
    EXPECT_EQ(b->FreeCount() + b->InUseCount(), b->BlockCount() * b->ElementsPerBlock());
  }
  EXPECT_EQ(after.bytes - before.bytes, addedBlockBytes);
  EXPECT_EQ(after.heapBlocks - before.heapBlocks, addedBlocks);
  MemoryManager::ValidateBuckets();
}

// Death tests here fork while other threads may exist; the safer style is set for
// their duration only.
struct ThreadsafeDeathTests {
  // The old style is copied before the new one is set, so the destructor can restore it however
  // the test ends.
  ThreadsafeDeathTests() : previous(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  ~ThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, previous); }
  std::string previous;
};

// A private, unregistered pool whose blocks stay reachable through this global.
struct TestBucket : CBucketBase {
  // Elements of 64 bytes, 32 to a block. The constexpr constructor lets the global be initialised
  // before any code runs.
  constexpr TestBucket() : CBucketBase(64, 32, 0, false) {}
  // The free list head is not public, so this is the way for a test to plant a bad entry.
  void CorruptFreeList(void* entry) { m_freeList = entry; }
};
TestBucket g_testBucket;

TEST_F(MemoryManagerTest, PrivateBucketFreesOnlyItsOwnElements) {
  void* a = g_testBucket.Alloc(true);
  void* b = g_testBucket.Alloc(false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(a)[63], 0);
  // 32 elements of 64 bytes are 2048, and the further 16 and 64 bytes bring the block to 2128.
  EXPECT_EQ(g_testBucket.BlockBytes(), 32u * 64 + 16 + 64);
  uint64_t outside = 0;
  EXPECT_FALSE(g_testBucket.Free(&outside));
  // Inside the pool's block but 4 bytes past an element's start, so it is refused just like the
  // address outside. Neither attempt may disturb the two frees that follow.
  EXPECT_FALSE(g_testBucket.Free(static_cast<char*>(a) + 4));
  EXPECT_TRUE(g_testBucket.Free(a));
  EXPECT_TRUE(g_testBucket.Free(b));
  EXPECT_TRUE(g_testBucket.ValidateFreeList());
  EXPECT_EQ(g_testBucket.InUseCount(), 0u);
}

TEST_F(MemoryManagerTest, ValidateFreeListStopsOnAnEntryOutsideEveryBlock) {
  ThreadsafeDeathTests style;
  // The statement runs in a child process, so the planted entry does not remain in this process's
  // copy of the bucket.
  EXPECT_DEATH(
      {
        (void)g_testBucket.Alloc(false);
        static uint64_t outside[8] = {};
        g_testBucket.CorruptFreeList(outside);
        g_testBucket.ValidateFreeList();
      },
      "corrupt pool free list entry");
}

#if defined(ORV_ASAN)
TEST_F(MemoryManagerTest, SanitizerSeesUseAfterFreeOfPooledMemory) {
  ThreadsafeDeathTests style;
  // The element stays part of the pool's mapped block after the free, so the sanitizer knows of it
  // only because the pool poisons it. The volatile pointer keeps the compiler from dropping the
  // write.
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(MemoryManager::Alloc(40, __FILE__, __LINE__, false));
        MemoryManager::Free(const_cast<char*>(p));
        p[3] = 1;
      },
      "use-after-poison");
  // A second free of a pooled element is caught the same way, by touching poisoned memory, so the
  // expected text is not the usual double-free message.
  EXPECT_DEATH(
      {
        void* p = MemoryManager::Alloc(100, __FILE__, __LINE__, false);
        MemoryManager::Free(p);
        MemoryManager::Free(p);
      },
      "use-after-poison");
}
#endif

}  // namespace
