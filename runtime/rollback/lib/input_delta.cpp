// Each input of a run is coded as its difference from the one before it: one
// bit when nothing changed, else a mode (2 bits) and the cheapest of a list of
// changed bits, a list of changed bytes or the raw bytes.
#include <cstdint>

#include "runtime/rollback/lib/bit_coding.h"
#include "runtime/rollback/lib/game_input.h"

namespace Rollback {

namespace {

// These values go into the stream as 2 bits, so writer and reader must agree on them.
enum DeltaMode : uint32_t { kModeBits = 0, kModeBytes = 1, kModeRaw = 2 };

// Four bits number the 16 bits of a 2-byte input. Eight reach index 255, enough for the 240 bits
// of the largest record. Both ends derive the width from size, so it is not sent.
int32_t BitIndexWidth(int32_t size) { return size * 8 <= 16 ? 4 : 8; }
int32_t ByteIndexWidth(int32_t size) { return size <= 16 ? 4 : 8; }

bool BitOf(const uint8_t* bytes, int32_t bit) { return (bytes[bit / 8] >> (bit % 8)) & 1; }

// v &= v - 1 removes the lowest set bit, so the loop runs once per set bit: 12 becomes 8, then 0,
// giving 2.
int32_t PopCount(uint32_t v) {
  int32_t n = 0;
  for (; v != 0; v &= v - 1) n++;
  return n;
}

}  // namespace

// Only input.size is consulted, so both records must have that size, and the writer needs room for
// the whole code.
void GameInput::WriteDelta(const GameInput& input, const GameInput& reference, BitWriter* writer) {
  const int32_t size = input.size;
  int32_t diffBits = 0, diffBytes = 0;
  for (int32_t i = 0; i < size; i++) {
    const uint8_t d = static_cast<uint8_t>(input.bits[i] ^ reference.bits[i]);
    if (d != 0) diffBytes++;
    diffBits += PopCount(d);
  }
  writer->Write(diffBytes != 0 ? 1 : 0, 1);
  // An unchanged input ends here, having cost a single bit.
  if (diffBytes == 0) return;
  const int32_t n = size * 8;
  const int32_t bitWidth = BitIndexWidth(size), byteWidth = ByteIndexWidth(size);
  const int32_t bitCost = diffBits * (bitWidth + 1);
  const int32_t byteCost = diffBytes * (size <= 16 ? 12 : 16);
  // With 2 bytes, n is 16. One changed bit gives 5 against 12, so bits are listed. Three changed
  // bits in one byte give 15 against 12, so bytes are listed. Two changed bytes with five changed
  // bits give 25 and 24, so the raw form is used.
  if (bitCost < n && bitCost < byteCost) {
    writer->Write(kModeBits, 2);
    for (int32_t b = 0; b < n; b++) {
      const bool value = BitOf(input.bits, b);
      if (value == BitOf(reference.bits, b)) continue;
      writer->Write(1, 1);
      writer->Write(static_cast<uint32_t>(b), bitWidth);
      writer->Write(value ? 1 : 0, 1);
    }
    // A 0 where the next entry's leading 1 would stand ends the list; the reader has no count to
    // go by.
    writer->Write(0, 1);
  } else if (byteCost < n) {
    writer->Write(kModeBytes, 2);
    for (int32_t j = 0; j < size; j++) {
      if (input.bits[j] == reference.bits[j]) continue;
      writer->Write(1, 1);
      writer->Write(static_cast<uint32_t>(j), byteWidth);
      writer->Write(input.bits[j], 8);
    }
    writer->Write(0, 1);
  } else {
    writer->Write(kModeRaw, 2);
    for (int32_t j = 0; j < size; j++) writer->Write(input.bits[j], 8);
  }
}

// *input must hold the reference on entry, since only differences are read. Without apply the
// reader still moves past the code while *input stays as it is. After a false return with apply
// set, entries read earlier remain applied.
bool GameInput::ReadDelta(GameInput* input, BitReader* reader, bool apply) {
  const int32_t size = input->size;
  if (size < 1 || size > kGameInputBytes || !reader->CanRead(1)) return false;
  if (reader->Read(1) == 0) return true;
  if (!reader->CanRead(2)) return false;
  const uint32_t mode = reader->Read(2);
  if (mode == kModeBits) {
    const int32_t width = BitIndexWidth(size);
    for (;;) {
      if (!reader->CanRead(1)) return false;
      if (reader->Read(1) == 0) return true;
      // Asked before each read because BitReader::Read asserts on running past the end.
      if (!reader->CanRead(width + 1)) return false;
      const int32_t b = reader->Read(width);
      const bool value = reader->Read(1) != 0;
      // An 8-bit index reaches 255 while a 20-byte input has 160 bits. Testing before the apply
      // check makes both kinds of pass reject the same streams.
      if (b >= size * 8) return false;
      if (!apply) continue;
      const uint8_t mask = static_cast<uint8_t>(1u << (b % 8));
      if (value) {
        input->bits[b / 8] |= mask;
      } else {
        input->bits[b / 8] &= static_cast<uint8_t>(~mask);
      }
    }
  }
  if (mode == kModeBytes) {
    const int32_t width = ByteIndexWidth(size);
    for (;;) {
      if (!reader->CanRead(1)) return false;
      if (reader->Read(1) == 0) return true;
      if (!reader->CanRead(width + 8)) return false;
      const int32_t j = reader->Read(width);
      const uint8_t value = reader->Read(8);
      // A 4-bit index can name byte 15 even when the input has 3 bytes.
      if (j >= size) return false;
      if (apply) input->bits[j] = value;
    }
  }
  if (mode == kModeRaw) {
    // The block is checked as a whole, so a short one changes no byte.
    if (!reader->CanRead(8 * size)) return false;
    for (int32_t j = 0; j < size; j++) {
      const uint8_t value = reader->Read(8);
      if (apply) input->bits[j] = value;
    }
  }
  return true;  // mode 3 is never written and carries nothing
}

}  // namespace Rollback
