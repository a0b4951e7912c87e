/*
 * Fills, clears, prints and compares the fixed-size input record. The size set by Init decides how
 * many bytes count, and Describe and Equal assert that it is not zero, so Init or an equivalent
 * copy comes first.
 */
#include "runtime/rollback/lib/game_input.h"

#include <cstdio>
#include <cstring>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

void GameInput::Init(const uint8_t* data, int32_t inputSize) {
  ROLLBACK_ASSERT(inputSize >= 1 && inputSize <= kGameInputBytes);
  generation = -1;
  frame = NullFrame;
  size = inputSize;
  // Clears the whole array, not just inputSize bytes, so null data gives a blank input and no old
  // bytes remain past the size.
  memset(bits, 0, sizeof bits);
  if (data != nullptr) memcpy(bits, data, static_cast<size_t>(inputSize));
}

// Size, generation and frame stay, so an erased record is still a usable blank input.
void GameInput::Erase() { memset(bits, 0, sizeof bits); }

size_t GameInput::Describe(char* buffer, size_t capacity, bool showFrame) const {
  ROLLBACK_ASSERT(buffer != nullptr && size != 0);
  size_t used = 0;
  auto put = [&](const char* text) {
    int n = snprintf(buffer + used, capacity - used, "%s", text);
    // snprintf returns the length it wanted, not what fitted. With 4 bytes left and a text of 8,
    // it stores 3 characters and a zero byte, so used grows by 3 and stays below capacity.
    if (n > 0) used += static_cast<size_t>(n) < capacity - used ? static_cast<size_t>(n) : capacity - used - 1;
  };
  char head[80];
  if (showFrame) {
    snprintf(head, sizeof head, "(gen: %d, frame: %d, size: %d, bits:", generation, frame, size);
  } else {
    snprintf(head, sizeof head, "(size:%d, bits:", size);
  }
  // Must precede the first put, whose capacity - used - 1 would wrap around at capacity 0.
  if (capacity == 0) return 0;
  put(head);
  for (int32_t i = 0; i < size * 8; i++) {
    if (i % 8 == 0) put(" ");
    put((bits[i / 8] & (1u << (i % 8))) ? "1" : "0");
  }
  put(")");
  return capacity - used;
}

bool GameInput::Equal(const GameInput& other, bool bitsOnly) const {
  ROLLBACK_ASSERT(size != 0 && other.size != 0);
  // Collected in a flag instead of returning early, so the log names each mismatch.
  bool equal = true;
  if (!bitsOnly) {
    if (generation != other.generation) {
      RollbackLog("generations don't match: %d, %d\n", generation, other.generation);
      equal = false;
    }
    if (frame != other.frame) {
      RollbackLog("frames don't match: %d, %d\n", frame, other.frame);
      equal = false;
    }
  }
  if (size != other.size) {
    RollbackLog("sizes don't match: %d, %d\n", size, other.size);
    equal = false;
  }
  if (memcmp(bits, other.bits, static_cast<size_t>(size)) != 0) {
    RollbackLog("bits don't match\n");
    equal = false;
  }
  return equal;
}

}  // namespace Rollback
