// Held buffer blocks: every way a buffer gives up its memory (a resize, a grow
// buffer's growth by a write, a block write, a copy or a base64 decode into it,
// its deletion) leaves a held block readable until the last holder lets go; the
// address checker reports a read of a block freed too early and a block never freed.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "data_test_support.h"
#include "runtime/data/buffer_hold.h"

using namespace datatest;

namespace {

class BufferHold : public DataTest {};

constexpr int32_t kSize = 64;

struct GiveUp {
  const char* name;
  uint32_t kind;
  // Makes the buffer give its block up (deleting it sets the pointer to null).
  std::function<void(std::unique_ptr<IBuffer>& b)> apply;
};

const GiveUp kGiveUps[] = {
    {"resize larger", BUFFER_FIXED, [](std::unique_ptr<IBuffer>& b) { b->Resize(kSize * 4); }},
    {"resize smaller", BUFFER_WRAP, [](std::unique_ptr<IBuffer>& b) { b->Resize(8); }},
    {"resize of a fast buffer", BUFFER_FAST, [](std::unique_ptr<IBuffer>& b) { b->Resize(kSize * 2); }},
    {"typed write past the end", BUFFER_GROW,
     [](std::unique_ptr<IBuffer>& b) {
       b->Seek(BUFFER_SEEK_START, kSize);
       RValue v = Real(1);
       EXPECT_EQ(b->Write(BUFFER_U32, &v), kBufferOk);
     }},
    {"block write past the end", BUFFER_GROW,
     [](std::unique_ptr<IBuffer>& b) {
       const uint8_t bytes[kSize] = {};
       b->Seek(BUFFER_SEEK_START, kSize - 1);
       EXPECT_EQ(b->WriteBlock(1, bytes, kSize), kBufferOk);
     }},
    {"raw bytes past the end", BUFFER_GROW,
     [](std::unique_ptr<IBuffer>& b) {
       const uint8_t bytes[4] = {};
       b->Seek(BUFFER_SEEK_START, kSize);
       EXPECT_EQ(b->WriteBytes(bytes, 4, 1), 4);
     }},
    {"copy into it past the end", BUFFER_GROW,
     [](std::unique_ptr<IBuffer>& b) {
       std::unique_ptr<IBuffer> source(Buffer_NewObject(kSize, BUFFER_FIXED, 1));
       source->CopyTo(0, kSize, b.get(), kSize, false);
     }},
    {"strided copy into it past the end", BUFFER_GROW,
     [](std::unique_ptr<IBuffer>& b) {
       std::unique_ptr<IBuffer> source(Buffer_NewObject(kSize, BUFFER_FIXED, 1));
       Buffer_CopyStride(source.get(), 0, 1, 1, 8, b.get(), kSize, 16);
     }},
    {"base64 decoded into it past the end", BUFFER_GROW,
     [](std::unique_ptr<IBuffer>& b) { EXPECT_TRUE(b->Base64Decode("AAAAAAAAAAAAAAAA", kSize, -1)); }},
    {"deleted", BUFFER_FIXED, [](std::unique_ptr<IBuffer>& b) { b.reset(); }},
};

TEST_F(BufferHold, AHeldBlockOutlivesEveryWayItsBufferGivesItUp) {
  for (const GiveUp& g : kGiveUps) {
    SCOPED_TRACE(g.name);
    std::unique_ptr<IBuffer> b(Buffer_NewObject(kSize, g.kind, 1));
    std::memset(b->data, 0x5A, kSize);
    const uint8_t* played = b->data;
    uint8_t* held = Buffer_HoldBlock(b.get());
    ASSERT_EQ(held, b->block);
    g.apply(b);
    if (b) {
      EXPECT_NE(b->data, played) << "the buffer kept its block: nothing was given up";
    }
    EXPECT_EQ(Buffer_GivenUpBlockCount(), 1);
    EXPECT_EQ(std::count(played, played + kSize, 0x5A), kSize);
    Buffer_ReleaseBlock(held);
    EXPECT_EQ(Buffer_HeldBlockCount(), 0);
  }
}

TEST_F(BufferHold, HoldsAreCountedAndABlockStillOwnedStaysWithItsBuffer) {
  std::unique_ptr<IBuffer> b(Buffer_NewObject(kSize, BUFFER_FIXED, 1));
  uint8_t* first = Buffer_HoldBlock(b.get());
  uint8_t* second = Buffer_HoldBlock(b.get());
  EXPECT_EQ(first, second);
  EXPECT_EQ(Buffer_HeldBlockCount(), 1);
  Buffer_ReleaseBlock(first);
  EXPECT_EQ(Buffer_HeldBlockCount(), 1);
  Buffer_ReleaseBlock(second);
  EXPECT_EQ(Buffer_HeldBlockCount(), 0);
  b->data[0] = 1;  // still the buffer's own
  Buffer_ReleaseBlock(second);  // one release too many: nothing left to free
  Buffer_ReleaseBlock(nullptr);
  EXPECT_EQ(b->data[0], 1);

  // A view of memory the buffer does not own cannot be held.
  static uint8_t memory[16];
  std::unique_ptr<IBuffer> view(Buffer_NewObject(0, BUFFER_FIXED, 1));
  view->InitFromMemory(memory, sizeof memory, BUFFER_FIXED, 1, false);
  EXPECT_EQ(Buffer_HoldBlock(view.get()), nullptr);
  EXPECT_EQ(Buffer_HoldBlock(nullptr), nullptr);
  EXPECT_EQ(Buffer_HeldBlockCount(), 0);
}

}  // namespace
