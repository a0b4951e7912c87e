// Delta coding of inputs: the form chosen (bit list, byte list, raw) and its
// bits, index widths by input size, runs decoded back, and streams that end
// early or name bits and bytes beyond the input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/rollback/lib/bit_coding.h"
#include "runtime/rollback/lib/game_input.h"

namespace Rollback {
namespace {

// The number of bytes becomes the input's size, which sets how wide the bit and byte numbers are
// in the coded form.
GameInput DeltaInput(std::vector<uint8_t> bytes) {
  GameInput input;
  input.Init(bytes.data(), int32_t(bytes.size()));
  return input;
}

// The buffer is fixed at 4096 zeroed bytes, or 32768 bits, and does not grow with the run; bits is
// how many of them were written.
struct Coded {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4096, 0);
  int32_t bits = 0;
};

// Codes each input against the one before it, and the first against the given reference. A reader
// has to step its own reference in the same way.
Coded Code(const std::vector<GameInput>& run, GameInput reference) {
  Coded coded;
  BitWriter writer{coded.bytes.data(), int64_t(coded.bytes.size()) * 8, 0};
  for (const GameInput& input : run) {
    GameInput::WriteDelta(input, reference, &writer);
    reference = input;
  }
  coded.bits = writer._offset;
  return coded;
}

TEST(InputDelta, TwoChangedBitsOfATwoByteInputAreABitList) {
  const Coded coded = Code({DeltaInput({0x05, 0x00})}, DeltaInput({0x00, 0x00}));
  // 1 | 00 | 1,0000,1 | 1,0100,1 | 0
  ASSERT_EQ(coded.bits, 16);
  // Bits fill each byte from the lowest up, and so do the bits of a number. The first eight, 1 00
  // 1 0000, set bits 0 and 3: 0x09. The next eight, 1 1 0100 1 0, set bits 0, 1, 3 and 6: 0x4B.
  EXPECT_EQ(coded.bytes[0], 0x09);
  EXPECT_EQ(coded.bytes[1], 0x4B);
}

TEST(InputDelta, TheFormAndItsLengthFollowTheCosts) {
  // An entry costs a leading 1, its number and its value, and a 0 ends the list. In the last case
  // the byte entry takes 13 bits, while eight single bits out of 128 would need numbers of at
  // least 7 bits each, 72 bits or more.
  struct Case {
    std::vector<uint8_t> reference, input;
    int32_t bits;
  } cases[] = {
      {{0x00, 0x00}, {0x00, 0x00}, 1},                  // unchanged: one bit
      {{0x00, 0x00}, {0xFF, 0xFF}, 1 + 2 + 16},          // every bit: raw
      {std::vector<uint8_t>(20, 0), [] { std::vector<uint8_t> v(20, 0); v[19] = 1; return v; }(),
       1 + 2 + (1 + 8 + 1) + 1},                          // size 20: 8-bit bit numbers
      {std::vector<uint8_t>(16, 0), [] { std::vector<uint8_t> v(16, 0); v[3] = 0xFF; return v; }(),
       1 + 2 + (1 + 4 + 8) + 1},                          // size 16: byte list, 4-bit byte numbers
  };
  for (const Case& c : cases) {
    const Coded coded = Code({DeltaInput(c.input)}, DeltaInput(c.reference));
    EXPECT_EQ(coded.bits, c.bits) << c.input.size();
    // Decoding starts from the same reference as coding, since the stream holds only what changed.
    GameInput decoded = DeltaInput(c.reference);
    BitReader reader{coded.bytes.data(), coded.bits, 0};
    ASSERT_TRUE(GameInput::ReadDelta(&decoded, &reader, true));
    EXPECT_EQ(reader._offset, coded.bits);
    EXPECT_EQ(memcmp(decoded.bits, c.input.data(), c.input.size()), 0);
  }
}

TEST(InputDelta, ARunDecodesBackInputByInput) {
  std::vector<GameInput> run;
  // A fixed seed and unsigned wraparound give the same 40 inputs on each run. The second byte
  // varies in one bit at most, except in every third input, so small and large changes mix.
  uint32_t x = 7;
  for (int i = 0; i < 40; i++) {
    x = x * 1103515245u + 12345u;
    run.push_back(DeltaInput({uint8_t(x >> 16), uint8_t((x >> 24) & (i % 3 == 0 ? 0xFF : 0x01)), 0}));
  }
  const Coded coded = Code(run, DeltaInput({0, 0, 0}));
  GameInput decoded = DeltaInput({0, 0, 0});
  BitReader reader{coded.bytes.data(), coded.bits, 0};
  for (const GameInput& expected : run) {
    // ReadDelta updates decoded in place, which makes it the reference for the next input.
    ASSERT_TRUE(GameInput::ReadDelta(&decoded, &reader, true));
    EXPECT_EQ(memcmp(decoded.bits, expected.bits, 3), 0);
  }
  EXPECT_EQ(reader._offset, coded.bits);
  // Consumed without applying, the reference stays.
  GameInput untouched = DeltaInput({9, 9, 9});
  BitReader again{coded.bytes.data(), coded.bits, 0};
  // The size must still be 3, as in the coded run, because the number widths depend on it even
  // when nothing is applied.
  for (size_t i = 0; i < run.size(); i++) ASSERT_TRUE(GameInput::ReadDelta(&untouched, &again, false));
  EXPECT_EQ(untouched.bits[0], 9);
}

TEST(InputDelta, StreamsThatEndEarlyOrNameWhatTheInputLacksAreRefused) {
  const Coded coded = Code({DeltaInput({0x05, 0x00})}, DeltaInput({0, 0}));
  GameInput decoded = DeltaInput({0, 0});
  // Just the closing 0 of the list is cut off; both changed bits can still be read, yet the input
  // is refused.
  BitReader shortReader{coded.bytes.data(), coded.bits - 1, 0};
  EXPECT_FALSE(GameInput::ReadDelta(&decoded, &shortReader, true));

  // A byte list (size 20, 8-bit numbers) naming byte 200.
  uint8_t bytes[8] = {};
  BitWriter writer{bytes, 64, 0};
  // Changed, form 1 (byte list), one entry, byte 200 with value 0xAA, end of list. The stream is
  // well formed, but a 20-byte input ends at byte 19.
  writer.Write(1, 1);
  writer.Write(1, 2);
  writer.Write(1, 1);
  writer.Write(200, 8);
  writer.Write(0xAA, 8);
  writer.Write(0, 1);
  GameInput wide = DeltaInput(std::vector<uint8_t>(20, 0));
  BitReader reader{bytes, writer._offset, 0};
  EXPECT_FALSE(GameInput::ReadDelta(&wide, &reader, true));
  // A bit list of a one-byte input naming bit 12.
  uint8_t bits[4] = {};
  BitWriter w2{bits, 32, 0};
  w2.Write(1, 1);
  w2.Write(0, 2);
  w2.Write(1, 1);
  // Bit numbers take 4 bits here and reach 15, while a one-byte input ends at bit 7, so the width
  // alone does not keep a number in range.
  w2.Write(12, 4);
  w2.Write(1, 1);
  w2.Write(0, 1);
  GameInput narrow = DeltaInput({0});
  BitReader r2{bits, w2._offset, 0};
  EXPECT_FALSE(GameInput::ReadDelta(&narrow, &r2, true));
  EXPECT_EQ(narrow.bits[0], 0);
}

}  // namespace
}  // namespace Rollback
