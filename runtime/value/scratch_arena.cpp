// The frame's scratch arena.
#include "runtime/value/scratch_arena.h"

#include <cstdint>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"

namespace {

// Allocations are rounded to 16 bytes so that values taken from the arena are
// aligned like values anywhere else.
constexpr size_t kAlign = 16;
// Each chained block starts with the link to the previously chained one; the
// link is padded so the bytes after it stay aligned.
constexpr size_t kLinkSize = 16;

// cursor and remaining describe one block: the main one after a reset, or the newest extra block
// once something has been chained. Everything starts at zero, so the first allocation chains a
// block.
struct Arena {
  unsigned char* mainBlock = nullptr;
  size_t mainSize = 0;
  size_t currentSize = 0;
  unsigned char* cursor = nullptr;
  size_t remaining = 0;
  void* last = nullptr;
  unsigned char* extraBlocks = nullptr;  // newest first
};
Arena g_Arena;

// Created on first use and never destroyed, so the lock still works while static objects are torn
// down.
Mutex& NurseryMutex() {
  static Mutex* mutex = new Mutex("NurseryMutex");
  return *mutex;
}

size_t RoundUp(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

}  // namespace

void* GC_NurseryAlloc(size_t bytes) {
  MutexGuard guard(NurseryMutex());
  // A request for 0 bytes still takes 16, so it gets an address of its own.
  bytes = RoundUp(bytes == 0 ? 1 : bytes);
  Arena& a = g_Arena;
  if (a.remaining < bytes) {
    // With currentSize 1024, 100 bytes left and 208 asked, grown is 1536 and wanted 312, so a
    // 1536-byte block is chained. The 100 bytes left in the old block stay unused until the reset.
    size_t grown = a.currentSize * 3 / 2;
    size_t wanted = bytes * 3 / 2;
    a.currentSize = RoundUp(grown > wanted ? grown : wanted);
    auto* block = static_cast<unsigned char*>(
        MemoryManager::Alloc(a.currentSize + kLinkSize, __FILE__, __LINE__, false));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<unsigned char**>(block) = a.extraBlocks;
    a.extraBlocks = block;
    a.cursor = block + kLinkSize;
    a.remaining = a.currentSize;
  }
  void* result = a.cursor;
  a.last = result;
  a.cursor += bytes;
  a.remaining -= bytes;
  return result;
}

void GC_NurseryRelease(void* pointer) {
  MutexGuard guard(NurseryMutex());
  Arena& a = g_Arena;
  if (pointer == nullptr || pointer != a.last) return;
  auto* p = static_cast<unsigned char*>(pointer);
  a.remaining += size_t(a.cursor - p);
  a.cursor = p;
  // Only one step can be undone: releasing the allocation before this one then does nothing.
  a.last = nullptr;
}

void GC_NurseryReset() {
  MutexGuard guard(NurseryMutex());
  Arena& a = g_Arena;
  while (a.extraBlocks != nullptr) {
    unsigned char* previous = *reinterpret_cast<unsigned char**>(a.extraBlocks);
    MemoryManager::Free(a.extraBlocks);
    a.extraBlocks = previous;
  }
  // Differs only after a frame that chained blocks; the main block then takes the last size
  // reached, 1536 in the example above, and an equal frame fits without chaining.
  if (a.mainSize != a.currentSize) {
    MemoryManager::Free(a.mainBlock);
    a.mainBlock = a.currentSize != 0
                      ? static_cast<unsigned char*>(MemoryManager::Alloc(a.currentSize, __FILE__, __LINE__, false))
                      : nullptr;
    a.mainSize = a.mainBlock != nullptr ? a.currentSize : 0;
    // Starting again from 0 lets the next allocation size its block from its own request alone.
    if (a.mainBlock == nullptr) a.currentSize = 0;
  }
  a.cursor = a.mainBlock;
  a.remaining = a.mainSize;
  a.last = nullptr;
}

size_t GC_NurseryCurrentSize() {
  MutexGuard guard(NurseryMutex());
  return g_Arena.currentSize;
}

size_t GC_NurseryRemaining() {
  MutexGuard guard(NurseryMutex());
  return g_Arena.remaining;
}
