// Buffer objects: construction, memory, resizing, and the fast kind. A block
// given up goes through Buffer_FreeBlock: the audio mixer may still be reading it.
#include <algorithm>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_hold.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"

namespace {

const char kBufferTag[] = "Files/Buffer/IBuffer";

// The mask works only for a power of two, which Buffer_RoundAlignment provides. With alignment 16,
// address 0x1003 becomes 0x1010.
uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
  const uintptr_t a = uintptr_t(alignment);
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

}  // namespace

std::atomic<uint64_t> g_BufferBytesMoved{0};

// Rounds up to a power of two between 1 and 1024: 0 and negative requests give 1, 5 gives 8, 3000
// gives 1024.
int32_t Buffer_RoundAlignment(int32_t requested) {
  int32_t a = 1;
  while (a < requested && a < 1024) a <<= 1;
  return a;
}

IBuffer::IBuffer(int32_t newSize, uint32_t newType, int32_t requestedAlignment) {
  RValue_SetReal(&scratch, 0);
  alignment = Buffer_RoundAlignment(requestedAlignment);
  type = newType;
  if (newSize < 0) newSize = 0;
  // Aligning the start can skip up to alignment - 1 bytes, so the block is that much longer and
  // the full size still fits behind `data`.
  const size_t bytes = size_t(newSize) + size_t(alignment);
  block = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, kBufferTag, __LINE__, true));
  if (block != nullptr) {
    blockSize = uint32_t(bytes);
    data = AlignUp(block, alignment);
    size = uint32_t(newSize);
  }
}

IBuffer::~IBuffer() {
  if (ownsBlock) Buffer_FreeBlock(block);
  RValue_Free(&scratch);
  block = nullptr;
  data = nullptr;
  size = 0;
  blockSize = 0;
}

void IBuffer::InitFromMemory(void* memory, int32_t newSize, uint32_t newType, int32_t requestedAlignment, bool owns) {
  if (ownsBlock) Buffer_FreeBlock(block);
  alignment = Buffer_RoundAlignment(requestedAlignment);
  type = newType;
  block = static_cast<uint8_t*>(memory);
  // The memory is used where it lies, without moving the start to an aligned address.
  data = block;
  size = memory != nullptr && newSize > 0 ? uint32_t(newSize) : 0;
  blockSize = size + uint32_t(alignment);
  ownsBlock = owns;
  position = 0;
  // The used part starts out empty, so saving, base64 encoding and compression see no bytes until
  // it is raised.
  usedSize = 0;
  wrapOffset = 0;
}

void IBuffer::Resize(int32_t newSize) { Reallocate(newSize, newSize); }

void IBuffer::GrowTo(int32_t end) {
  if (end <= 0 || uint32_t(end) <= size) return;
  // The bytes from `data` to the block's end. Memory the buffer doesn't own offers no room, so
  // growing it moves the contents to a block of the buffer's own.
  const size_t room = ownsBlock && data != nullptr ? blockSize - size_t(data - block) : 0;
  if (size_t(end) <= room) {
    // Reallocate clears only the bytes that belong to the buffer, so spare ones are zeroed when
    // they join it.
    std::memset(data + size, 0, size_t(end) - size);
    size = uint32_t(end);
    usedSize = std::min(std::max(usedSize, position), size);
    return;
  }
  // Asking for twice the size keeps repeated small writes from copying each time: growing from 100
  // to 101 bytes reserves 200, and later growth up to 200 happens in place.
  Reallocate(end, int32_t(std::min<int64_t>(std::max<int64_t>(end, int64_t(size) * 2), INT32_MAX)));
}

// A new block holding `capacity` bytes (at least newSize) of which the first
// newSize are the buffer; what fits of the old bytes is kept, the rest zeroed.
void IBuffer::Reallocate(int32_t newSize, int32_t capacity) {
  if (newSize < 0) return;
  const size_t bytes = size_t(std::max(newSize, capacity)) + size_t(alignment);
  auto* grown = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, kBufferTag, __LINE__, false));
  if (grown == nullptr && bytes > size_t(newSize) + size_t(alignment)) {
    return Reallocate(newSize, newSize);  // the spare room refused: the exact size may still fit
  }
  // A failed allocation leaves the buffer as it was. Callers learn of it from the unchanged size.
  if (grown == nullptr) return;
  uint8_t* aligned = AlignUp(grown, alignment);
  const uint32_t kept = std::min(size, uint32_t(newSize));
  if (kept > 0) {
    std::memcpy(aligned, data, kept);
    g_BufferBytesMoved.fetch_add(kept, std::memory_order_relaxed);
  }
  std::memset(aligned + kept, 0, size_t(newSize) - kept);
  // The old block is given up only after its bytes are copied, since it may be freed right here. A
  // view's memory is left to its creator, and the buffer owns its block from now on.
  if (ownsBlock) Buffer_FreeBlock(block);
  block = grown;
  blockSize = uint32_t(bytes);
  data = aligned;
  size = uint32_t(newSize);
  ownsBlock = true;
  // A position that the new size no longer contains goes back to the start.
  if (position >= size) {
    position = 0;
    wrapOffset = 0;
  }
  // The used part covers the position but never passes the size: shrinking to 4 bytes with 8 used
  // and position 2 gives min(max(8, 2), 4) = 4.
  usedSize = std::min(std::max(usedSize, position), size);
}

IBuffer* Buffer_NewObject(int32_t size, uint32_t type, int32_t alignment) {
  if (type == BUFFER_FAST) return new Buffer_Fast(size, type, alignment);
  return new Buffer_Standard(size, type, alignment);
}

IBuffer* Buffer_NewEmpty() { return new Buffer_Standard(0, BUFFER_GROW, 1); }

// ---- Fast buffers ----------------------------------------------------------

int32_t Buffer_Fast::Write(int32_t t, const RValue* value) {
  if (t != BUFFER_U8) return kBufferRefused;
  if (position >= size) return kBufferNoFit;
  if (position >= usedSize) usedSize = position + 1;
  // The cast keeps the low eight bits, so 300 is stored as 44.
  data[position++] = uint8_t(QkGetInt32(value, 0));
  return kBufferOk;
}

int32_t Buffer_Fast::Read(int32_t t, RValue* out) {
  RValue_Free(out);
  // Set before the checks, so a refused or failed read still leaves a real 0 in `out`.
  RValue_SetReal(out, 0);
  if (t != BUFFER_U8) return kBufferRefused;
  if (position >= size) return kBufferNoFit;
  RValue_SetReal(out, data[position++]);
  return kBufferOk;
}

void Buffer_Fast::Peek(int32_t offset, int32_t t, RValue* out) {
  RValue_Free(out);
  RValue_SetReal(out, 0);
  if (t == BUFFER_U8 && offset >= 0 && uint32_t(offset) < size) RValue_SetReal(out, data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t t, const RValue* value) {
  // The sign is tested before the cast, which would turn a negative offset into a large unsigned
  // one. Like Peek, this leaves the position alone.
  if (t != BUFFER_U8 || offset < 0 || uint32_t(offset) >= size) return;
  data[offset] = uint8_t(QkGetInt32(value, 0));
  usedSize = std::max(usedSize, uint32_t(offset) + 1);
}
