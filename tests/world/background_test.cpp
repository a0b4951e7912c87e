// The tile-set table read from a hand-made BGND chunk: full and old-format
// records, a record off the word grid, empty and damaged slots, names, and
// slots replaced, put back and deleted at run time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/world/background.h"
#include "support/capture_console.h"
#include "support/live_device.h"

namespace {

// A chunk built at the start of its own block, so every offset is a block offset.
class ChunkBytes {
 public:
  uint32_t Here() const { return uint32_t(m_bytes.size()); }
  void U32(uint32_t v) { Append(&v, 4); }
  void I64(int64_t v) { Append(&v, 8); }
  void Text(const char* s) { Append(s, std::strlen(s) + 1); }
  void Append(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
  }
  void Patch(uint32_t at, uint32_t v) { std::memcpy(&m_bytes[at], &v, 4); }
  std::vector<uint8_t>& bytes() { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

class BackgroundTable : public ::testing::Test {
 protected:
  // Slot 0: a full record on a page entry with three tiles of two frames, lying
  // off the word grid (the names before it have odd lengths).
  // Slot 1: empty. Slot 2: an old-format record without tile fields or entry.
  // Slot 3: a record whose frame table runs past the chunk.
  void SetUp() override {
    ChunkBytes c;
    c.U32(4);
    for (int i = 0; i < 4; ++i) c.U32(0);
    const uint32_t nameA = c.Here();
    c.Text("ts_a");
    const uint32_t nameOld = c.Here();
    c.Text("ts_old");
    const uint32_t entry = c.Here();
    const TPageEntry e{4, 8, 48, 32, 0, 0, 48, 32, 48, 32, 0};
    c.Append(&e, sizeof e);
    const uint32_t full = c.Here();
    for (uint32_t v : {nameA, 1u, 0u, 1u, entry, 2u}) c.U32(v);
    for (int32_t v : {16, 16, 2, 3, 1, 1, 3, 2, 3, 7}) c.U32(uint32_t(v));  // tile fields, sprite 7
    c.I64(250000);
    for (uint32_t v : {0u, 0u, 1u, 2u, 2u, 2u}) c.U32(v);
    const uint32_t old = c.Here();
    for (uint32_t v : {nameOld, 0u, 1u, 0u, 0u, 1u}) c.U32(v);
    const uint32_t broken = c.Here();
    for (uint32_t v : {nameA, 0u, 0u, 0u, 0u, 2u}) c.U32(v);
    for (int32_t v : {16, 16, 0, 0, 0, 0, 1, 4, 1000, -1}) c.U32(uint32_t(v));
    c.I64(0);
    c.Patch(4, full);
    c.Patch(12, old);
    c.Patch(16, broken);
    m_chunk = c.bytes();
    CaptureConsole console;
    ASSERT_TRUE(BGND_Load(m_chunk.data(), uint32_t(m_chunk.size()), m_chunk.data()));
    m_console = console.text;
  }
  void TearDown() override { Background_ResetTable(); }

  std::vector<uint8_t> m_chunk;
  std::string m_console;
};

TEST_F(BackgroundTable, RecordsSlotsAndNames) {
  EXPECT_EQ(Background_Count(), 4);
  EXPECT_EQ(Background_GetLoadedCount(), 4);
  EXPECT_NE(m_console.find("BGND"), std::string::npos) << m_console;
  const bool exists[] = {true, false, true, false};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Background_Exists(i), exists[i]) << i;
  EXPECT_FALSE(Background_Exists(-1));
  EXPECT_FALSE(Background_Exists(4));

  const CBackground* a = Background_Get(0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->transparent);
  EXPECT_FALSE(a->smooth);
  EXPECT_EQ(a->GetWidth(), 48);
  EXPECT_EQ(a->GetHeight(), 32);
  EXPECT_EQ(a->GetTexturePageEntry(), a->entry);
  const int32_t fields[] = {a->tileWidth, a->tileHeight, a->separatorX, a->separatorY, a->borderX, a->borderY,
                            int32_t(a->columns), a->frameCount, a->tileCount, a->spriteIndex};
  const int32_t expected[] = {16, 16, 2, 3, 1, 1, 3, 2, 3, 7};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i;
  EXPECT_EQ(a->frameTimeUs, 250000);
  ASSERT_NE(a->tileFrames, nullptr);
  EXPECT_EQ(a->tileFrames[3], 2u);  // tile 1, frame 1

  // The old format has no tile fields; without an entry the image is 0 x 0 and
  // its texture handle is the (absent) texture id.
  const CBackground* old = Background_Get(2);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->tileCount, 0);
  EXPECT_EQ(old->spriteIndex, -1);
  EXPECT_EQ(old->frameTimeUs, 0);
  EXPECT_EQ(old->GetWidth(), 0);
  EXPECT_EQ(old->GetTexturePageEntry(), reinterpret_cast<const void*>(intptr_t(-1)));

  EXPECT_STREQ(Background_GetName(0), "ts_a");
  EXPECT_STREQ(Background_GetName(1), "<undefined>");
  EXPECT_STREQ(Background_GetName(9), "<undefined>");
  EXPECT_EQ(Background_Find("ts_old"), 2);
  EXPECT_EQ(Background_Find("ts_none"), -1);
  std::vector<int32_t> ids;
  Background_CollectIds(ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
}

TEST_F(BackgroundTable, RunTimeSlotsArePutBackOrDeleted) {
  CBackground* loaded = Background_Get(0);
  CBackground* replacement = Background_Put(0, "ts_group");
  EXPECT_EQ(Background_Get(0), replacement);
  Background_RestoreLoaded(0);
  EXPECT_EQ(Background_Get(0), loaded);

  CBackground* added = Background_Put(6, nullptr);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Background_Count(), 7);
  EXPECT_STREQ(Background_GetName(6), "__newbackground6");
  Background_RestoreLoaded(6);  // beyond the data file's slots: nothing to put back
  EXPECT_EQ(Background_Get(6), added);
  EXPECT_TRUE(Background_Delete(6));
  EXPECT_FALSE(Background_Delete(6));
  EXPECT_FALSE(Background_Exists(6));
  EXPECT_EQ(Background_Find("__newbackground6"), -1);
}

// A background carrying its own image gets a texture of it and an entry over
// the whole image; one on a page of the game data keeps that page's entry.
TEST_F(BackgroundTable, OwnImagesGetATextureAndAWholeImageEntry) {
  if (!testsupport::EnsureLiveDevice("Orvolith World Test", 64, 64)) GTEST_SKIP() << "no X display";
  const std::vector<uint32_t> px = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu, 0xFF000000u, 0x80808080u};
  CBackground* own = Background_Put(5, "ts_own");
  own->preload = true;
  own->SetBitmap(new CBitmap32(px.data(), 3, 2, false, false, true));
  const TPageEntry* fromData = Background_Get(0)->entry;

  for (int pass = 0; pass < 2; ++pass) {  // a second start-up replaces both
    Tileset_InitTextures();
    ASSERT_GE(own->textureId, 0) << pass;
    ASSERT_NE(own->entry, nullptr) << pass;
    const TPageEntry& e = *own->entry;
    const int16_t fields[] = {e.x, e.y, e.w, e.h, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight,
                              e.frameWidth, e.frameHeight, e.texture};
    const int16_t expected[] = {0, 0, 3, 2, 0, 0, 3, 2, 3, 2, int16_t(own->textureId)};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i << " pass " << pass;
    EXPECT_EQ(own->GetTexturePageEntry(), own->entry);
    const TexturePage* page = GR_Texture_Lookup(own->textureId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageWidth, 3);
    EXPECT_EQ(page->pageHeight, 2);

    // The game data's entry stays; without an image there is no texture.
    EXPECT_EQ(Background_Get(0)->entry, fromData);
    EXPECT_EQ(Background_Get(0)->textureId, -1);
    const CBackground* old = Background_Get(2);
    EXPECT_EQ(old->entry, nullptr);
    EXPECT_EQ(old->textureId, -1);
  }
}

TEST(BackgroundChunk, ARecordNamedByManySlotsIsNotMultiplied) {
  // Every slot names one record off the word grid (its frame table is copied)
  // with a table of T tiles: read as trusted, a few kilobytes copy N x T words.
  constexpr uint32_t N = 2048, T = 2048;
  ChunkBytes c;
  c.U32(N);
  for (uint32_t i = 0; i < N; ++i) c.U32(0);
  const uint32_t name = c.Here();
  c.Text("ts");  // three bytes: the record after it is off the grid
  const uint32_t record = c.Here();
  for (uint32_t v : {name, 0u, 0u, 0u, 0u, 2u}) c.U32(v);
  for (uint32_t v : {16u, 16u, 0u, 0u, 0u, 0u, 1u, 1u, T, 0u}) c.U32(v);  // one frame of T tiles
  c.I64(0);
  for (uint32_t t = 0; t < T; ++t) c.U32(t);
  for (uint32_t i = 0; i < N; ++i) c.Patch(4 + 4 * i, record);
  std::vector<uint8_t>& chunk = c.bytes();
  const int64_t before = MemoryManager::GetBytesInUse();
  ASSERT_TRUE(BGND_Load(chunk.data(), uint32_t(chunk.size()), chunk.data()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int32_t made = 0;
  for (int32_t i = 0; i < Background_Count(); ++i) made += Background_Exists(i) ? 1 : 0;
  ASSERT_TRUE(Background_Exists(0));
  EXPECT_EQ(Background_Get(0)->tileFrames[T - 1], T - 1);
  // The chunk pays for twice its own size of records and tables at most.
  EXPECT_LE(made, 2 * int64_t(chunk.size()) / int64_t(4 * T));
  EXPECT_LT(used, int64_t(64) * int64_t(chunk.size()));
  Background_ResetTable();
}

}  // namespace

#include "support/xlib_words_end.h"
