// The FONT chunk read from damaged data: records, glyph tables and names that
// many offsets name are not multiplied.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"

namespace {

TEST(FontChunk, RecordsAndNamesNamedManyTimesAreNotMultiplied) {
  // Every slot names one record with a table of G glyphs (G pointers per font
  // made), or every record names one long name (copied for each font): read as
  // trusted, a few kilobytes make N x G pointers or N copies of the name.
  using namespace gamedata;
  constexpr uint32_t N = 2048, G = 2048, kLongName = 64 * 1024;
  const struct {
    const char* name;
    bool shareRecord;
  } cases[] = {{"one record named by every slot", true}, {"one long name shared by every record", false}};
  const uint8_t version = g_GameHeader.formatVersion;
  g_GameHeader.formatVersion = VERSION_FONT_NEWER;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> block;
    auto u32 = [&](uint32_t v) {
      block.insert(block.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    auto at = [&](size_t offset, uint32_t v) { std::memcpy(&block[offset], &v, 4); };
    u32(N);
    for (uint32_t i = 0; i < N; ++i) u32(0);
    const uint32_t name = uint32_t(block.size());
    block.resize(block.size() + (k.shareRecord ? 8 : kLongName + 4), 'a');
    block.back() = 0;
    const uint32_t glyph = uint32_t(block.size());
    block.resize(block.size() + sizeof(CFontGlyph), 0);  // one glyph without kerning
    uint32_t shared = 0;
    for (uint32_t i = 0; i < N; ++i) {
      if (shared != 0) {
        at(4 + 4 * i, shared);
        continue;
      }
      const uint32_t record = uint32_t(block.size());
      const uint32_t glyphs = k.shareRecord ? G : 1;
      block.resize(block.size() + FONT_FIXED_SIZE, 0);
      at(record + FONT_NAME, name);
      at(record + FONT_GLYPH_COUNT, glyphs);
      for (uint32_t g = 0; g < glyphs; ++g) u32(glyph);
      at(4 + 4 * i, record);
      if (k.shareRecord) shared = record;
    }
    const int64_t before = MemoryManager::GetBytesInUse();
    FONT_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
    const int64_t used = MemoryManager::GetBytesInUse() - before;
    int64_t glyphs = 0, fonts = 0;
    for (int32_t i = 0; i < Font_Count(); ++i) {
      if (!Font_Exists(i)) continue;
      ++fonts;
      glyphs += Font_Get(i)->GlyphCount();
    }
    EXPECT_TRUE(Font_Exists(0));
    // Records are paid from twice the chunk, names from twice the block.
    EXPECT_LE(glyphs, 2 * int64_t(block.size()) / 4);
    if (!k.shareRecord) {
      EXPECT_LE(fonts, 2 * int64_t(block.size()) / kLongName);
    }
    EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
    Font_FreeAll();
  }
  g_GameHeader.formatVersion = version;
}

}  // namespace
