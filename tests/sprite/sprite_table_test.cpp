// The sprite table and the SPRT chunk reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"

namespace {

class SpriteTable : public ::testing::Test {
 protected:
  void SetUp() override { Sprite_Init(); }
  void TearDown() override { Sprite_Init(); }
};

TEST_F(SpriteTable, SlotsNamesAndDeletion) {
  EXPECT_EQ(Sprite_Get(-1), nullptr);
  EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
  for (int i = 0; i < 12; ++i) Sprite_New(("spr_" + std::to_string(i)).c_str());
  EXPECT_EQ(Sprite_Get(12), nullptr);
  // Unnamed: "__newsprite" and the index.
  EXPECT_EQ(Sprite_New(nullptr), 12);
  EXPECT_STREQ(Sprite_GetName(12), "__newsprite12");
  EXPECT_EQ(Sprite_Find("__newsprite12"), 12);
  EXPECT_EQ(Sprite_Get(12)->index, 12);
  EXPECT_EQ(Sprite_Find("spr_7"), 7);
  EXPECT_EQ(Sprite_Find("spr_none"), -1);

  // Two sprites with one name: the later is found; deleting either forgets the name.
  const int32_t a = Sprite_New("spr_twin");
  const int32_t b = Sprite_New("spr_twin");
  EXPECT_EQ(Sprite_Find("spr_twin"), b);
  EXPECT_TRUE(Sprite_Delete(a));
  EXPECT_EQ(Sprite_Find("spr_twin"), -1);
  EXPECT_TRUE(Sprite_Exists(b));
  EXPECT_FALSE(Sprite_Exists(a));
  EXPECT_STREQ(Sprite_GetName(a), "<undefined>");
  EXPECT_FALSE(Sprite_Delete(a));
  // Indices are never reused; the other names survive the map's shifting.
  EXPECT_EQ(Sprite_New("spr_after"), b + 1);
  EXPECT_EQ(Sprite_CountUsed(), 15);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Sprite_Find(("spr_" + std::to_string(i)).c_str()), i);
  std::vector<int32_t> listed;
  Sprite_List(&listed);
  EXPECT_EQ(listed.size(), 15u);
  EXPECT_EQ(listed[12], 12);
  EXPECT_EQ(listed[13], b);
}

// The loading sprite stands in by its first frame: its first entry's page, or
// for frames kept as separate textures the first texture id.
TEST_F(SpriteTable, TheFirstFrameTextureOfEitherKind) {
  const int32_t index = Sprite_New("spr_first_frame");
  CSprite* s = Sprite_Get(index);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Sprite_GetFirstFrameTexture(index), -1);  // no frames at all
  TPageEntry entry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 7};
  s->frameCount = 1;
  s->frameEntries = {&entry};
  EXPECT_EQ(Sprite_GetFirstFrameTexture(index), 7);
  s->frameEntries.clear();
  s->frameTextures = {-1};
  EXPECT_EQ(Sprite_GetFirstFrameTexture(index), -1);
  // An id the table never made is only handed on; the sprite must not free it.
  s->frameTextures = {12345};
  EXPECT_EQ(Sprite_GetFirstFrameTexture(index), 12345);
  s->frameTextures.clear();
}

TEST_F(SpriteTable, BoundingRadiusAndFrameWrap) {
  CSprite s;
  s.width = s.height = 32;
  s.originX = s.originY = 16;
  s.ComputeBoundingRadius();
  EXPECT_EQ(s.boundingRadius, 23);
  s.originX = s.originY = 0;
  s.ComputeBoundingRadius();
  EXPECT_EQ(s.boundingRadius, 46);
  // Single precision: 4096^2 + 1 is 4096^2 as a float, so the far corner of a
  // 4096x1 frame lies 4096 away, where doubles would round it up to 4097.
  s.width = 4096, s.height = 1;
  s.ComputeBoundingRadius();
  EXPECT_EQ(s.boundingRadius, 4096);
  // Sizes and origins from a damaged data file saturate instead of overflowing.
  s.width = INT32_MAX;
  s.originX = INT32_MIN;
  s.ComputeBoundingRadius();
  EXPECT_EQ(s.boundingRadius, INT32_MAX);
  TPageEntry* frames[4] = {};
  s.frameEntries.assign(frames, frames + 4);
  s.frameEntries[3] = reinterpret_cast<TPageEntry*>(&s);  // any distinct address
  EXPECT_EQ(s.GetFrameTPE(-1), s.frameEntries[3]);
  EXPECT_EQ(s.GetFrameTPE(7), s.frameEntries[3]);
  s.kind = SPRITE_KIND_SVG;
  EXPECT_EQ(s.GetFrameTPE(3), nullptr);
}

// A hand-made SPRT chunk whose block starts at the chunk, so record offsets are
// offsets into this buffer.
struct Chunk {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void At(size_t offset, uint32_t v) { std::memcpy(&bytes[offset], &v, 4); }
  uint32_t Here() const { return uint32_t(bytes.size()); }
  // The common head of a 10 x 3 sprite with box (0, 0, 9, 2); returns its start.
  uint32_t Head(uint32_t nameOffset, int32_t marker) {
    const uint32_t start = Here();
    for (uint32_t v : {nameOffset, 10u, 3u, 0u, 9u, 2u, 0u, 1u, 0u, 1u, 0u, 1u, 4u, 1u, uint32_t(marker)}) U32(v);
    return start;
  }
};

TEST_F(SpriteTable, ChunkLayouts) {
  Chunk c;
  c.U32(7);
  for (int i = 0; i < 7; ++i) c.U32(0);
  const uint32_t name = c.Here();
  for (const char* n : {"spr_v1\0\0", "spr_v2\0\0", "spr_v3\0\0", "spr_l3\0\0", "spr_l0\0\0", "spr_cut\0"}) {
    c.bytes.insert(c.bytes.end(), n, n + 8);
  }
  auto versioned = [&](int slot, int version, int payloadAt) {
    c.At(4 + 4 * size_t(slot), c.Head(name + 8 * uint32_t(slot), -1));
    c.U32(uint32_t(version));
    c.U32(SPRITE_KIND_BITMAP);
    c.U32(0x3F800000u);  // speed 1.0
    c.U32(1);
    for (int extra = 76; extra < payloadAt; extra += 4) c.U32(0);
    c.U32(2);  // frames, null entries
    c.U32(0);
    c.U32(0);
    c.U32(1);  // one stored mask of 2 x 3 bytes
    for (uint32_t v : {0x00800000u, 0x0000u}) c.U32(v);
  };
  versioned(0, 1, 76);
  versioned(1, 2, 80);
  versioned(2, 3, 84);
  // Legacy: marker 3 is the frame count with entries from offset 60.
  c.At(4 + 4 * 3, c.Head(name + 24, 3));
  for (int i = 0; i < 3; ++i) c.U32(0);
  c.U32(0);  // no masks
  // Legacy: marker 0, frame count at 60, entries from 64.
  c.At(4 + 4 * 4, c.Head(name + 32, 0));
  c.U32(1);
  c.U32(0);
  c.U32(0);
  // Slot 5 stays empty; slot 6 claims more frames than the file holds.
  c.At(4 + 4 * 6, c.Head(name + 40, 1000000));

  ASSERT_TRUE(SPRT_Load(c.bytes.data(), uint32_t(c.bytes.size()), c.bytes.data()));
  EXPECT_EQ(Sprite_Count(), 7);
  EXPECT_EQ(Sprite_LoadedCount(), 7);
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const CSprite* s = Sprite_Get(slot);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->playbackSpeed, 1.0f);
    EXPECT_EQ(s->playbackSpeedType, 1);
    EXPECT_EQ(s->originX, 4);
    EXPECT_EQ(s->bboxRight, 9);
    EXPECT_EQ(s->bboxBottom, 2);
    EXPECT_TRUE(s->fromGameData);
    // One mask for two frames: both frames test against it.
    EXPECT_FALSE(s->separateMasks);
    EXPECT_EQ(s->GetMaskData(1), s->GetMaskData(0));
    EXPECT_TRUE(s->TestMaskPixel(s->GetMaskData(1), false, 0, 1));
    EXPECT_FALSE(s->TestMaskPixel(s->GetMaskData(1), false, 1, 1));
  }
  EXPECT_STREQ(Sprite_GetName(1), "spr_v2");
  EXPECT_EQ(Sprite_Find("spr_v3"), 2);
  EXPECT_EQ(Sprite_Get(3)->frameCount, 3);
  EXPECT_EQ(Sprite_Get(3)->GetMaskData(0), nullptr);
  EXPECT_EQ(Sprite_Get(4)->frameCount, 1);
  EXPECT_FALSE(Sprite_Exists(5));
  EXPECT_STREQ(Sprite_GetName(5), "<undefined>");
  EXPECT_FALSE(Sprite_Exists(6));
}

TEST_F(SpriteTable, RecordsAndNamesSharedByManySlotsAreNotMultiplied) {
  // Read as trusted, a few kilobytes of chunk become N x F frame entries (every
  // slot naming one record of F frames) or N copies of one long name.
  constexpr uint32_t N = 2048, F = 2048, kLongName = 64 * 1024;
  const struct {
    const char* name;
    bool shareRecord;
  } cases[] = {{"one record named by every slot", true}, {"one long name shared by every record", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Sprite_Init();
    Chunk c;
    c.U32(N);
    for (uint32_t i = 0; i < N; ++i) c.U32(0);
    const uint32_t name = c.Here();
    c.bytes.resize(c.bytes.size() + (k.shareRecord ? 8 : kLongName + 4), 'a');
    c.bytes.back() = 0;
    uint32_t shared = 0;
    for (uint32_t i = 0; i < N; ++i) {
      if (shared != 0) {
        c.At(4 + 4 * i, shared);
        continue;
      }
      const uint32_t record = c.Head(name, int32_t(k.shareRecord ? F : 1));
      for (uint32_t f = 0; f < (k.shareRecord ? F : 1); ++f) c.U32(0);
      c.U32(0);  // no masks
      c.At(4 + 4 * i, record);
      if (k.shareRecord) shared = record;
    }
    const int64_t before = MemoryManager::GetBytesInUse();
    ASSERT_TRUE(SPRT_Load(c.bytes.data(), uint32_t(c.bytes.size()), c.bytes.data()));
    const int64_t used = MemoryManager::GetBytesInUse() - before;
    int64_t frames = 0;
    for (int32_t i = 0; i < Sprite_Count(); ++i) frames += Sprite_Exists(i) ? Sprite_Get(i)->frameCount : 0;
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_FALSE(Sprite_Exists(int32_t(N) - 1));
    // The chunk pays for twice its own size of frame entries at most.
    EXPECT_LE(frames, 2 * int64_t(c.bytes.size()) / 4);
    EXPECT_LT(used, int64_t(64) * int64_t(c.bytes.size()));
  }
}

}  // namespace
