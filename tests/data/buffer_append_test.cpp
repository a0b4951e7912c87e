// Appending raw bytes to a grow buffer: the buffer's size follows the end of
// what was written exactly, while the block beneath is replaced only a
// logarithmic number of times (a copy of everything per write made a megabyte
// of small writes take seconds).
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "data_test_support.h"

using namespace datatest;

namespace {

class BufferAppend : public DataTest {};

TEST_F(BufferAppend, SmallWritesKeepTheSizeExactAndMoveTheBlockRarely) {
  std::unique_ptr<IBuffer> buffer(Buffer_NewObject(16, BUFFER_GROW, 1));
  constexpr int32_t kBytes = 1 << 20;
  int32_t moves = 0;
  const uint8_t* last = buffer->Data();
  for (int32_t i = 0; i < kBytes; i += 3) {
    const uint8_t bytes[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
    ASSERT_EQ(buffer->WriteBytes(bytes, 3, 1), 3);
    ASSERT_EQ(buffer->size, uint32_t(std::max(16, i + 3)));
    if (buffer->Data() != last) moves++, last = buffer->Data();
  }
  EXPECT_LE(moves, 24) << "the block was replaced on " << moves << " writes";
  for (int32_t i = 0; i < kBytes; i += 3 * 4099) {
    ASSERT_EQ(buffer->Data()[i], uint8_t(i)) << i;
    ASSERT_EQ(buffer->Data()[i + 2], uint8_t(i >> 16)) << i;
  }
}

TEST_F(BufferAppend, BytesAGrowthUncoversAreZeroAndAlignmentHolds) {
  std::unique_ptr<IBuffer> buffer(Buffer_NewObject(0, BUFFER_GROW, 8));
  uint8_t ones[64];
  std::memset(ones, 1, sizeof ones);
  for (int i = 0; i < 3; i++) buffer->WriteBytes(ones, 64, 1);
  // Copies past the end, into the block's spare room and beyond it.
  const uint8_t two = 2;
  for (int32_t at : {250, 1000}) {
    ASSERT_EQ(IBuffer::CopyFromMemory(buffer.get(), &two, 1, 0, 1, at, true, false, false), at + 1);
    ASSERT_EQ(buffer->size, uint32_t(at + 1));
  }
  EXPECT_EQ(uintptr_t(buffer->Data()) % 8, 0u);
  for (int i = 0; i < 1001; i++) {
    ASSERT_EQ(buffer->Data()[i], i < 192 ? 1 : i == 250 || i == 1000 ? 2 : 0) << i;
  }
}

}  // namespace
