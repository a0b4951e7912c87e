// The texture chunks read from damaged data: group records and page entries that
// many offsets name, and the texture table that the pages fill.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"

namespace {

// A hand-made chunk whose block starts at the chunk: offsets are offsets into it.
struct Chunk {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  uint32_t Here() const { return uint32_t(bytes.size()); }
};

class TextureChunks : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryManager::Init();
    Clear();
  }
  void TearDown() override { Clear(); }
  static void Clear() {
    GameData_ForgetTables();
    TextureGroup_FreeAll();
    TextureChunks_Free();
    GR_Texture_FreeAll();
  }
};

TEST_F(TextureChunks, GroupsAndPageListsNamedManyTimesAreNotMultiplied) {
  // N group offsets name one group record whose page list has P pages: read as
  // trusted counts, a few kilobytes copy N x P page numbers.
  constexpr uint32_t N = 2048, P = 2048;
  Chunk c;
  c.U32(1);  // version
  c.U32(N);
  const uint32_t group = 8 + 4 * N, list = group + 32;
  for (uint32_t i = 0; i < N; ++i) c.U32(group);
  for (uint32_t v : {0u, 0u, 0u, 0u, list, 0u, 0u, 0u}) c.U32(v);
  c.U32(P);
  for (uint32_t i = 0; i < P; ++i) c.U32(i);
  const int64_t before = MemoryManager::GetBytesInUse();
  ASSERT_TRUE(TGIN_Load(c.bytes.data(), uint32_t(c.bytes.size()), c.bytes.data()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int64_t pages = 0;
  for (int32_t g = 0; g < TextureGroup_Count(); ++g) {
    if (const TextureGroup* read = TextureGroup_Get(g)) pages += read->pageCount;
  }
  ASSERT_NE(TextureGroup_Get(0), nullptr);
  EXPECT_EQ(TextureGroup_Get(0)->pageCount, int32_t(P));
  // The chunk pays for twice its own size of page numbers at most.
  EXPECT_LE(pages, 2 * int64_t(c.bytes.size()) / 4);
  EXPECT_LT(used, int64_t(64) * int64_t(c.bytes.size()));
}

TEST_F(TextureChunks, PageEntriesNamedManyTimesMakeNoMorePagesThanTheChunkHolds) {
  // Every slot of the table names one entry of an external page (no data):
  // read as trusted, the chunk makes a page for each of its words.
  constexpr uint32_t N = 16384;
  Chunk c;
  c.U32(N);
  const uint32_t entry = 4 + 4 * N;
  for (uint32_t i = 0; i < N; ++i) c.U32(entry);
  for (uint32_t v : {0u, 0u, 0u, 64u, 64u, 0u, 0u}) c.U32(v);
  ASSERT_TRUE(TXTR_Load(c.bytes.data(), uint32_t(c.bytes.size()), c.bytes.data(), c.bytes.size()));
  EXPECT_GE(TXTR_TextureId(0), 0);
  EXPECT_EQ(TXTR_TextureId(int32_t(N) - 1), -1);
  // Each page pays for its 28-byte entry from twice the chunk's size.
  EXPECT_LE(GR_Texture_Count(), 2 * int64_t(c.bytes.size()) / 28);
}

TEST_F(TextureChunks, FreedRecordsAreReusedLowestFirst) {
  int32_t ids[6];
  for (int32_t& id : ids) id = GR_Texture_CreateFromTXTR(nullptr, 0, 0, false);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ids[i], i);
  GR_Texture_Free(4);
  GR_Texture_Free(1);
  for (int32_t expected : {1, 4, 6, 7}) EXPECT_EQ(GR_Texture_CreateFromTXTR(nullptr, 0, 0, false), expected);
  EXPECT_EQ(GR_Texture_Count(), 8);
}

}  // namespace
