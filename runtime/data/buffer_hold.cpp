/*
 * Keeps memory blocks alive while something outside their buffer reads them, with one table of
 * hold counts keyed by block address and guarded by one mutex. Giving up a held block only marks
 * it, and the release that brings its count to zero then frees it; an unheld block is freed at
 * once. Each successful hold needs one release with the pointer it returned, because the buffer
 * may own a different block by then.
 */
#include "runtime/data/buffer_hold.h"

#include <mutex>
#include <unordered_map>

#include "runtime/data/buffer.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct Hold {
  int32_t count = 0;
  bool givenUp = false;  // its buffer no longer owns it: the last holder frees it
};

// Never destroyed: buffers may free blocks during static destruction.
std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_map<const uint8_t*, Hold>& Holds() {
  static auto* holds = new std::unordered_map<const uint8_t*, Hold>;
  return *holds;
}

}  // namespace

uint8_t* Buffer_HoldBlock(const IBuffer* buffer) {
  if (buffer == nullptr || !buffer->ownsBlock || buffer->block == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  ++Holds()[buffer->block].count;
  return buffer->block;
}

void Buffer_ReleaseBlock(uint8_t* block) {
  if (block == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Holds().find(block);
    if (it == Holds().end() || --it->second.count > 0) return;
    const bool givenUp = it->second.givenUp;
    // The entry must go before the memory does: a later allocation may get the same address and
    // would otherwise inherit this hold.
    Holds().erase(it);
    if (!givenUp) return;
  }
  MemoryManager::Free(block);
}

void Buffer_FreeBlock(uint8_t* block) {
  if (block == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Holds().find(block);
    if (it != Holds().end()) {
      it->second.givenUp = true;
      return;
    }
  }
  MemoryManager::Free(block);
}

int32_t Buffer_HeldBlockCount() {
  std::lock_guard<std::mutex> guard(Lock());
  return int32_t(Holds().size());
}

int32_t Buffer_GivenUpBlockCount() {
  std::lock_guard<std::mutex> guard(Lock());
  int32_t n = 0;
  for (const auto& [block, hold] : Holds()) n += hold.givenUp ? 1 : 0;
  return n;
}
